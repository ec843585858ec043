// Throughput of the robust sphere fit and of the patch and sphere extractions
// on scan sets of two million points.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <random>

#include "FeatPatch.h"
#include "FeatPointLevels.h"
#include "FeatSphere.h"
#include "FeatWorkingCopy.h"
#include "GeoSphere.h"
#include "MathStat.h"
#include "RobustSphereFit.h"
#include "ScanFrame.h"
#include "ScanLine.h"
#include "ScanPoint.h"
#include "ScanSet.h"
#include "ScanSurface.h"

// Counts heap allocations, so each benchmark reports how many it made per point.
namespace {
// Every global operator new in the process, on any thread, increments this counter; relaxed
// ordering is enough because only differences of totals are read.
std::atomic<long> allocations{0};
}  // namespace

__attribute__((noinline)) void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // Size 0 is raised to 1 so that each call returns a distinct non-null pointer, and a failed
    // malloc throws bad_alloc as a replaced operator new must.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Both the plain and the sized delete are replaced, so every delete reaches free, the counterpart
// of the malloc above.
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace KORV;

constexpr int kLines = 2000;
constexpr int kPointsPerLine = 1000;  // 2 000 000 points
// kPoints is a double so the per-point ratios below divide in floating point.
constexpr double kPoints = static_cast<double>(kLines) * kPointsPerLine;

// One surface of kLines frames; position(line, i) gives each point.
template <class F>
std::unique_ptr<_ScanSet<double>> makeScan(F&& position) {
    auto set = std::make_unique<_ScanSet<double>>(0);
    auto surface = std::make_unique<_ScanSurface<double>>(static_cast<unsigned>(kLines));
    for (int l = 0; l < kLines; ++l) {
        auto line = std::make_unique<_ScanLine<double>>(static_cast<unsigned>(kPointsPerLine));
        for (int i = 0; i < kPointsPerLine; ++i) {
            // The line's constructor, given the count, provides point objects, and only their
            // positions are set here.
            line->points[static_cast<std::size_t>(i)]->position = _GeoPoint<double>(position(l, i));
        }
        line->completed = true;
        auto frame = std::make_unique<_ScanFrame<double>>();
        // The line's ownership passes to the frame. The frame is released only after addFrame
        // returns, so if addFrame throws, the unique_ptr still frees it.
        frame->setScanLine(line.release());
        surface->addFrame(frame.get());
        frame.release();
    }
    surface->completed = 1;
    set->surfaces.push_back(surface.release());
    return set;
}

// A hemisphere of radius 20000 about (50000, -30000, 10000), noise 3.
std::unique_ptr<_ScanSet<double>> ballScan() {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 3.0);
    const double pi = std::acos(-1.0);
    return makeScan([&](int l, int i) {
        // The half-step offset keeps every line off the pole and the equator: l = 0 gives pi/8000
        // and l = 1999 gives 3999pi/8000, just below pi/2.
        const double theta = (l + 0.5) * 0.5 * pi / kLines;
        const double phi = i * 2.0 * pi / kPointsPerLine;
        // The generator is captured by reference, so the noise continues across points; the fixed
        // seed makes every build of the scan identical.
        const double r = 20000.0 + noise(random);
        return MathVector(50000.0 + r * std::sin(theta) * std::cos(phi),
                          -30000.0 + r * std::sin(theta) * std::sin(phi),
                          10000.0 + r * std::cos(theta));
    });
}

// A tilted plane, noise 2.
std::unique_ptr<_ScanSet<double>> planeScan() {
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 2.0);
    return makeScan([&](int l, int i) {
        const double x = 10.0 * i;
        const double y = 10.0 * l;
        // The grid spans x from 0 to 9990 and y from 0 to 19990, with z following the plane plus
        // noise.
        return MathVector(x, y, 0.05 * x - 0.02 * y + 300.0 + noise(random));
    });
}

// Items are iterations times 2,000,000. For example, 3 iterations that made 600 allocations give
// 1e-4 allocs per point.
void reportPoints(benchmark::State& state, long allocationCount) {
    state.SetItemsProcessed(
        static_cast<std::int64_t>(static_cast<double>(state.iterations()) * kPoints));
    state.counters["allocs/point"] = benchmark::Counter(
        static_cast<double>(allocationCount) / (static_cast<double>(state.iterations()) * kPoints));
}

// The fit alone, on a working copy made beforehand and re-levelled between
// runs.
void BM_RobustSphereFit(benchmark::State& state) {
    const auto scan = ballScan();
    const auto work = makeWorkingSet(*scan, 100);
    _GeoSphere<double> sphere(_GeoPoint<double>(), 0.0);
    long fitAllocations = 0;
    for (auto _ : state) {
        // Re-levelling and the new MathStat happen while timing is paused, and the allocation
        // count starts only after ResumeTiming, so neither appears in the figures.
        state.PauseTiming();
        resetLevels(*work, std::numeric_limits<int>::min(), 100);
        MathStat<double> stat;
        state.ResumeTiming();
        const long start = allocations.load();
        _robustFit(*work, sphere, stat, 1, 0.0);
        fitAllocations += allocations.load() - start;
        benchmark::DoNotOptimize(sphere);
    }
    reportPoints(state, fitAllocations);
    // This is the radius of the last fit, to compare against the 20000 the scan was built with.
    state.counters["radius"] = sphere.getRadius();
}
BENCHMARK(BM_RobustSphereFit)->Unit(benchmark::kMillisecond);

// The whole extraction: working copy, region, fits, result.
void BM_PatchMeasure(benchmark::State& state) {
    const auto scan = planeScan();
    _FeatPatch<double> nominal;
    // Here the count spans the whole loop, so it includes the allocations of every extraction and
    // of the results freed at each iteration's end.
    const long before = allocations.load();
    for (auto _ : state) {
        // The caller owns the result of measure; freeing it inside the loop puts its deletion in
        // the timed iteration.
        std::unique_ptr<_FeatCommon<double>> result(nominal.measure(*scan));
        benchmark::DoNotOptimize(result.get());
    }
    reportPoints(state, allocations.load() - before);
}
BENCHMARK(BM_PatchMeasure)->Unit(benchmark::kMillisecond);

void BM_SphereMeasure(benchmark::State& state) {
    const auto scan = ballScan();
    _FeatSphere<double> nominal;
    const long before = allocations.load();
    for (auto _ : state) {
        std::unique_ptr<_FeatCommon<double>> result(nominal.measure(*scan));
        benchmark::DoNotOptimize(result.get());
    }
    reportPoints(state, allocations.load() - before);
}
BENCHMARK(BM_SphereMeasure)->Unit(benchmark::kMillisecond);

}  // namespace
