#pragma once

// The per-point arithmetic of the plane fit's walks over a run of scan point
// pointers, on vector registers where the processor has AVX2. Each lane does
// the IEEE operations of the scalar expression it stands for, in the same
// order and without contraction, so every result is the scalar one bit for
// bit; the vector forms only do four points at a time.

#include <cstddef>

#include "MathVector.h"
#include "PointMoments.h"
#include "ScanPoint.h"

namespace KORV {
namespace feat_kernels {

using PointRun = const _ScanPoint<double>* const*;

// moments.add(position) for every non-null point of points[0, n), in order.
void addPositions(PointRun points, std::size_t n, PointMoments& moments);

// The same point by point, for scan points of any coordinate type; the sums
// are kept in a local over the run, where no store can alias them.
template <class Point>
void addPositionsInOrder(const Point* const* points, std::size_t n, PointMoments& moments) {
    PointMoments sums = moments;
    for (std::size_t i = 0; i < n; ++i) {
        if (points[i] != nullptr) {
            sums.add(points[i]->position.coordinates());
        }
    }
    moments = sums;
}

// For every point of points[0, n): its distance from the plane through
// `location` with the unit normal `normal`, as the float of
// pointDistance(p, projectOntoPlane(p, plane)); for a null pointer, that of
// the origin (the callers skip it).
void planeDistances(PointRun points, std::size_t n, const MathVector& location,
                    const MathVector& normal, float* distances);

// The two forms, for the tests that hold them against each other.
namespace detail {
bool haveVectorForms();
void addPositionsScalar(PointRun points, std::size_t n, PointMoments& moments);
void addPositionsVector(PointRun points, std::size_t n, PointMoments& moments);
void planeDistancesScalar(PointRun points, std::size_t n, const MathVector& location,
                          const MathVector& normal, float* distances);
void planeDistancesVector(PointRun points, std::size_t n, const MathVector& location,
                          const MathVector& normal, float* distances);
}  // namespace detail

}  // namespace feat_kernels
}  // namespace KORV
