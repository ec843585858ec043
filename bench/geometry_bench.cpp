// Per-point geometry as the fits and the region marking use it.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "GeoCylinderOpenVol.h"
#include "GeoOperations.h"
#include "GeoPlaneBoxVol.h"
#include "GeoSphereVol.h"

// Counts heap allocations, so each benchmark reports how many it made per point.
namespace {
// The operator new below increments this counter, and perPoint reads it around each pass.
std::atomic<long> allocations{0};
}  // namespace

__attribute__((noinline)) void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // Size 0 is raised to 1 so that each call returns a distinct pointer; a failed malloc throws
    // bad_alloc.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using KORV::MathVector;
using Point = KORV::_GeoPoint<double>;
using Line = KORV::_GeoLine<double>;
using Plane = KORV::_GeoPlane<double>;

// A scan-like cloud: 64k points on a tilted grid far from the origin.
const std::vector<Point>& cloud() {
    // The static is built once, on the first call: 65536 points with x from 100000 to 105100, y
    // from -30000 to -24900 and z from 674.5 to 776.5.
    static const std::vector<Point> points = [] {
        std::vector<Point> v;
        for (int i = 0; i < 256; ++i) {
            for (int j = 0; j < 256; ++j) {
                v.emplace_back(
                    MathVector(1e5 + 20.0 * i, -3e4 + 20.0 * j, 700.0 + 0.3 * i - 0.1 * j));
            }
        }
        return v;
    }();
    return points;
}

// Runs f over every point of the cloud; reports points per second and the
// heap allocations made per point.
template <class F>
void perPoint(benchmark::State& state, F f) {
    // The cloud is fetched before the loop, so the allocations that build it fall outside every
    // measured pass.
    const std::vector<Point>& points = cloud();
    long made = 0;
    for (auto _ : state) {
        const long before = allocations.load(std::memory_order_relaxed);
        double sum = 0;
        for (const Point& p : points) {
            // The results are summed and handed to DoNotOptimize, so the work of f cannot be
            // discarded.
            sum += f(p);
        }
        benchmark::DoNotOptimize(sum);
        made += allocations.load(std::memory_order_relaxed) - before;
    }
    const double visited =
        static_cast<double>(state.iterations()) * static_cast<double>(points.size());
    state.SetItemsProcessed(static_cast<int64_t>(visited));
    // Allocations made by a pass are divided by the points visited, iterations times 65536.
    state.counters["allocs/point"] = static_cast<double>(made) / visited;
}

// kCenter lies near the middle of the grid. kTilt is 20 times (-0.015, 0.005, 1), the normal of
// the grid's plane z = 700 + 0.015(x - 1e5) - 0.005(y + 3e4).
const Point kCenter(MathVector(1.025e5, -2.75e4, 700));
const MathVector kTilt(-0.3, 0.1, 20);

void BM_CylinderContains(benchmark::State& state) {
    const KORV::_GeoCylinderOpenVol<double> vol(
        KORV::_GeoCylinderOpen<double>(Line(kCenter, MathVector(0.1, -0.2, 1)), 1500));
    // Binding to the base reference times contains as called through the _GeoBoundingVol
    // interface, not on the concrete type.
    const KORV::_GeoBoundingVol<double>& volume = vol;
    // Returning 1 or 0 makes the sum the count of points inside the volume.
    perPoint(state, [&](const Point& p) { return volume.contains(p) ? 1.0 : 0.0; });
}
BENCHMARK(BM_CylinderContains);

void BM_SlabContains(benchmark::State& state) {
    const KORV::_GeoPlaneBoxVol<double> vol(Plane(kCenter, kTilt), 50);
    const KORV::_GeoBoundingVol<double>& volume = vol;
    perPoint(state, [&](const Point& p) { return volume.contains(p) ? 1.0 : 0.0; });
}
BENCHMARK(BM_SlabContains);

void BM_SphereContains(benchmark::State& state) {
    const KORV::_GeoSphereVol<double> vol(KORV::_GeoSphere<double>(kCenter, 2000));
    const KORV::_GeoBoundingVol<double>& volume = vol;
    perPoint(state, [&](const Point& p) { return volume.contains(p) ? 1.0 : 0.0; });
}
BENCHMARK(BM_SphereContains);

void BM_ProjectOntoPlaneDistance(benchmark::State& state) {
    const Plane plane(kCenter, kTilt);
    perPoint(state, [&](const Point& p) {
        // Each point's distance to its own projection is its distance from the plane.
        return KORV::pointDistance(p, KORV::projectOntoPlane(p, plane));
    });
}
BENCHMARK(BM_ProjectOntoPlaneDistance);

void BM_IntersectLinePlane(benchmark::State& state) {
    const Plane plane(kCenter, kTilt);
    const MathVector d(0.01, 0.02, 1);
    perPoint(state, [&](const Point& p) {
        // The line through each point runs nearly parallel to the normal; index 2 takes the z
        // component of the intersection.
        return KORV::intersectLinePlane(p, d, plane.getLocation(), plane.getNormal())[2];
    });
}
BENCHMARK(BM_IntersectLinePlane);

}  // namespace
