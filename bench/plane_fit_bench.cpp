// Throughput of the robust plane fit on a working copy of 2 million points.
//
//   plane_fit_bench [--benchmark_filter=...]
//
// Points per second are reported as items_per_second. Before every timed fit
// the levels and deviations are reset (untimed), so each run starts from a
// fresh working copy.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "FeatScanPoint.h"
#include "GeoPlane.h"
#include "MathStat.h"
#include "RobustPlaneFit.h"
#include "ScanFrame.h"
#include "ScanLine.h"
#include "ScanSet.h"
#include "ScanSurface.h"

namespace {

using namespace KORV;

constexpr int kFrames = 2000;
constexpr int kPointsPerFrame = 1000;  // 2 million points
constexpr int kLevel = 100;

// Deterministic noise in [-1, 1).
class Noise {
  public:
    double next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0;
    }

  private:
    std::uint64_t state_ = 99;
};

// A tilted plane far from the origin with +-5 of noise; every outlierEvery-th
// point lies 120 above it (none when 0), within the band of the first pass.
std::unique_ptr<_ScanSet<double>> makeWork(int outlierEvery) {
    Noise noise;
    auto set = std::make_unique<_ScanSet<double>>(0);
    auto surface = std::make_unique<_ScanSurface<double>>(kFrames);
    std::int64_t index = 0;
    for (int f = 0; f < kFrames; ++f) {
        auto line = std::make_unique<_ScanLine<double>>(0u);
        line->points.reserve(kPointsPerFrame);
        for (int i = 0; i < kPointsPerFrame; ++i, ++index) {
            const double x = 1e6 + i * 20.0;
            const double y = 5e5 + f * 25.0;
            double z = 3e5 + 0.05 * x - 0.02 * y + 5.0 * noise.next();
            if (outlierEvery > 0 && index % outlierEvery == 0) {
                z += 120.0;
            }
            _ScanPoint<double> scanned;
            scanned.position = _GeoPoint<double>(MathVector(x, y, z));
            auto point = std::make_unique<_FeatScanPoint<double>>(scanned);
            point->level = kLevel;
            line->points.push_back(point.release());
        }
        auto frame = std::make_unique<_ScanFrame<double>>();
        frame->setScanLine(line.release());
        surface->addFrame(frame.get());
        frame.release();
    }
    surface->completed = 1;
    set->surfaces.push_back(surface.release());
    return set;
}

void resetPoints(const _ScanSet<double>& set) {
    for (const _ScanSurface<double>* surface : set.surfaces) {
        for (const _ScanFrame<double>* frame : surface->frames) {
            for (_ScanPoint<double>* p : frame->scanLine->points) {
                auto* point = static_cast<_FeatScanPoint<double>*>(p);
                point->level = kLevel;
                point->deviation = 0.0f;
            }
        }
    }
}

void fitBenchmark(benchmark::State& state, int outlierEvery) {
    const auto work = makeWork(outlierEvery);
    std::int64_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPoints(*work);
        _GeoPlane<double> plane(_GeoPoint<double>(), MathVector(0, 0, 1));
        MathStat<double> stat;
        state.ResumeTiming();
        _robustPlaneFit(*work, plane, stat, kLevel, 50.0);
        benchmark::DoNotOptimize(stat);
        points += static_cast<std::int64_t>(kFrames) * kPointsPerFrame;
        state.counters["fitted"] = stat.SampleSize;
    }
    state.SetItemsProcessed(points);
}

// One accepted pass.
void BM_PlaneFitClean(benchmark::State& state) {
    fitBenchmark(state, 0);
}
// One point in ten off the plane: the first pass demotes them, the second is
// accepted, and the final reset raises them again.
void BM_PlaneFitOutliers(benchmark::State& state) {
    fitBenchmark(state, 10);
}

BENCHMARK(BM_PlaneFitClean)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaneFitOutliers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
