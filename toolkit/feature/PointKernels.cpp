/*
 * Computes the two per-point kernels of the plane fit, moment sums and plane distances, over a run
 * of scan point pointers. The public addPositions and planeDistances ask haveVectorForms on each
 * call, and that answer is worked out once per process, to pick the AVX2 form or the scalar one.
 * The scalar forms go point by point through addPositionsInOrder and planeDistance. The vector
 * forms keep each lane's operations in the scalar order, and the distance kernel hands its last
 * zero to three points to the scalar form. Builds without the x86 macro route the vector names
 * straight to the scalar forms.
 */
#include "PointKernels.h"

#include <cmath>
#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Defined only for x86 targets; everywhere else the vector entry points further down are plain
// forwards to the scalar forms.
#define KORV_POINT_KERNELS_AVX2 1
#endif

namespace KORV {
namespace feat_kernels {

namespace {

// loadPosition and the distance kernel read x and y with one 16-byte load and z at c + 2, so the
// three coordinates must sit next to each other in that order.
static_assert(offsetof(MathVector, y) == sizeof(double) &&
                  offsetof(MathVector, z) == 2 * sizeof(double),
              "the kernels load x, y, z as consecutive doubles");

// Null points read from here, so the kernels can always load three doubles without a branch.
const double kOrigin[3] = {0.0, 0.0, 0.0};

// The coordinates of a point, or the origin for a null pointer.
inline const double* coordinatesOf(const _ScanPoint<double>* point) {
    return point != nullptr ? &point->position.coordinates().x : kOrigin;
}

// pointDistance(p, projectOntoPlane(p, plane)), operation for operation.
inline double planeDistance(const double* p, const MathVector& L, const MathVector& N) {
    // s is the signed offset of p along N. Each dx is written as p - (p - N s), not as N s, so it
    // rounds exactly as the projection does. Example: p = (0, 0, 3), L = 0, N = (0, 0, 1) gives s
    // = 3 and a distance of 3.
    const double s = (p[0] - L.x) * N.x + (p[1] - L.y) * N.y + (p[2] - L.z) * N.z;
    const double dx = p[0] - (p[0] - N.x * s);
    const double dy = p[1] - (p[1] - N.y * s);
    const double dz = p[2] - (p[2] - N.z * s);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

#ifdef KORV_POINT_KERNELS_AVX2

// __builtin_cpu_init runs first so that the feature query is set up even if this runs before
// static constructors.
bool processorHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

// (x, y, z, 0) of a point.
__attribute__((target("avx2"))) inline __m256d loadPosition(const double* c) {
    // The low half holds x and y. _mm_load_sd zeroes the upper lane, so the high half becomes (z,
    // 0).
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(c)), _mm_load_sd(c + 2), 1);
}

#endif

}  // namespace

namespace detail {

bool haveVectorForms() {
#ifdef KORV_POINT_KERNELS_AVX2
    // A function-local static, so the processor is checked once, and its initialisation is
    // thread-safe under C++11.
    static const bool have = processorHasAvx2();
    return have;
#else
    return false;
#endif
}

void addPositionsScalar(PointRun points, std::size_t n, PointMoments& moments) {
    addPositionsInOrder(points, n, moments);
}

void planeDistancesScalar(PointRun points, std::size_t n, const MathVector& location,
                          const MathVector& normal, float* distances) {
    const MathVector L = location;
    const MathVector N = normal;
    for (std::size_t i = 0; i < n; ++i) {
        distances[i] = static_cast<float>(planeDistance(coordinatesOf(points[i]), L, N));
    }
}

#ifdef KORV_POINT_KERNELS_AVX2

// The three sums of PointMoments in three registers, lane 3 unused (0):
// (sx, sy, sz), (sxx, syy, szz) and (sxy, sxz, syz).
__attribute__((target("avx2"))) void addPositionsVector(PointRun points, std::size_t n,
                                                        PointMoments& moments) {
    std::size_t i = 0;
    // An empty moments takes its first non-null point through add(), which sets the origin. A run
    // of only nulls leaves moments untouched.
    if (moments.n == 0) {
        // The first point sets the origin.
        while (i < n && points[i] == nullptr) {
            ++i;
        }
        if (i == n) {
            return;
        }
        moments.add(points[i++]->position.coordinates());
    }
    // Lane 3 is 0 in the origin and in each load, so it stays 0 in every sum.
    const __m256d origin =
        _mm256_setr_pd(moments.origin.x, moments.origin.y, moments.origin.z, 0.0);
    __m256d first = _mm256_setr_pd(moments.sx, moments.sy, moments.sz, 0.0);
    __m256d squares = _mm256_setr_pd(moments.sxx, moments.syy, moments.szz, 0.0);
    __m256d products = _mm256_setr_pd(moments.sxy, moments.sxz, moments.syz, 0.0);
    std::size_t count = moments.n;
    for (; i < n; ++i) {
        if (points[i] == nullptr) {
            continue;
        }
        const __m256d v = _mm256_sub_pd(loadPosition(coordinatesOf(points[i])), origin);
        first = _mm256_add_pd(first, v);
        squares = _mm256_add_pd(squares, _mm256_mul_pd(v, v));
        // (x, x, y) * (y, z, z)
        const __m256d a = _mm256_permute4x64_pd(v, 0xD0);
        const __m256d b = _mm256_permute4x64_pd(v, 0xE9);
        products = _mm256_add_pd(products, _mm256_mul_pd(a, b));
        ++count;
    }
    // _mm256_store_pd needs 32-byte aligned targets.
    alignas(32) double f[4], s[4], p[4];
    _mm256_store_pd(f, first);
    _mm256_store_pd(s, squares);
    _mm256_store_pd(p, products);
    moments.n = count;
    moments.sx = f[0];
    moments.sy = f[1];
    moments.sz = f[2];
    moments.sxx = s[0];
    moments.syy = s[1];
    moments.szz = s[2];
    moments.sxy = p[0];
    moments.sxz = p[1];
    moments.syz = p[2];
}

// Four points a step: x, y and z of the four in one register each.
__attribute__((target("avx2"))) void planeDistancesVector(PointRun points, std::size_t n,
                                                          const MathVector& location,
                                                          const MathVector& normal,
                                                          float* distances) {
    const __m256d lx = _mm256_set1_pd(location.x);
    const __m256d ly = _mm256_set1_pd(location.y);
    const __m256d lz = _mm256_set1_pd(location.z);
    const __m256d nx = _mm256_set1_pd(normal.x);
    const __m256d ny = _mm256_set1_pd(normal.y);
    const __m256d nz = _mm256_set1_pd(normal.z);
    std::size_t i = 0;
    // Whole groups of four only. A run of 7 does i = 0..3 here and sends points 4..6 to the scalar
    // form at the end.
    for (; i + 4 <= n; i += 4) {
        const double* c0 = coordinatesOf(points[i]);
        const double* c1 = coordinatesOf(points[i + 1]);
        const double* c2 = coordinatesOf(points[i + 2]);
        const double* c3 = coordinatesOf(points[i + 3]);
        // (x0, y0, x2, y2) and (x1, y1, x3, y3)
        const __m256d even =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(c0)), _mm_loadu_pd(c2), 1);
        const __m256d odd =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(c1)), _mm_loadu_pd(c3), 1);
        // Interleaving the even and odd pairs gives (x0, x1, x2, x3) and (y0, y1, y2, y3).
        const __m256d x = _mm256_unpacklo_pd(even, odd);
        const __m256d y = _mm256_unpackhi_pd(even, odd);
        const __m256d z = _mm256_insertf128_pd(
            _mm256_castpd128_pd256(_mm_unpacklo_pd(_mm_load_sd(c0 + 2), _mm_load_sd(c1 + 2))),
            _mm_unpacklo_pd(_mm_load_sd(c2 + 2), _mm_load_sd(c3 + 2)), 1);

        // The terms are summed x and y first, then z, with separate multiplies and adds and no
        // fused operations, as planeDistance does.
        const __m256d s = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(x, lx), nx),
                                                      _mm256_mul_pd(_mm256_sub_pd(y, ly), ny)),
                                        _mm256_mul_pd(_mm256_sub_pd(z, lz), nz));
        const __m256d dx = _mm256_sub_pd(x, _mm256_sub_pd(x, _mm256_mul_pd(nx, s)));
        const __m256d dy = _mm256_sub_pd(y, _mm256_sub_pd(y, _mm256_mul_pd(ny, s)));
        const __m256d dz = _mm256_sub_pd(z, _mm256_sub_pd(z, _mm256_mul_pd(nz, s)));
        const __m256d squared = _mm256_add_pd(
            _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz));
        // Each lane is narrowed double to float as static_cast does. The store is unaligned
        // because distances + i carries no alignment.
        _mm_storeu_ps(distances + i, _mm256_cvtpd_ps(_mm256_sqrt_pd(squared)));
    }
    planeDistancesScalar(points + i, n - i, location, normal, distances + i);
}

#else

void addPositionsVector(PointRun points, std::size_t n, PointMoments& moments) {
    addPositionsScalar(points, n, moments);
}

void planeDistancesVector(PointRun points, std::size_t n, const MathVector& location,
                          const MathVector& normal, float* distances) {
    planeDistancesScalar(points, n, location, normal, distances);
}

#endif

}  // namespace detail

void addPositions(PointRun points, std::size_t n, PointMoments& moments) {
    if (detail::haveVectorForms()) {
        detail::addPositionsVector(points, n, moments);
    } else {
        detail::addPositionsScalar(points, n, moments);
    }
}

void planeDistances(PointRun points, std::size_t n, const MathVector& location,
                    const MathVector& normal, float* distances) {
    if (detail::haveVectorForms()) {
        detail::planeDistancesVector(points, n, location, normal, distances);
    } else {
        detail::planeDistancesScalar(points, n, location, normal, distances);
    }
}

}  // namespace feat_kernels
}  // namespace KORV
