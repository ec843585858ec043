// End to end: each tool as built, run as a process on a generated scan file of
// four sections and more than four million retained points. Reports the
// points per second of the whole run (read, measure, report) and the peak
// resident memory of the process per point.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScanFileBuilder.h"
#include "SyntheticScans.h"
#include "TemporaryFile.h"

extern char** environ;

namespace {

using korvtest::ScanFileBuilder;

constexpr int kSections = 4;

struct ScanFile {
    std::string path;
    std::size_t points = 0;  // retained by the reader
};

struct ScanFiles {
    korvtest::TemporaryDirectory dir;
    ScanFile patches;
    ScanFile balls;
};

// Four patches of 1024 x 1024 points, 10 apart, tilted a little, +-3 noise.
ScanFile makePatches(const std::string& path) {
    ScanFileBuilder builder;
    ScanFile file{path, 0};
    for (int s = 0; s < kSections; ++s) {
        korvtest::PlanePatch patch;
        patch.z0 = 1000.0 * s;
        patch.slopeX = 0.01 * s;
        patch.slopeY = -0.005 * s;
        patch.numLines = 1024;
        patch.pointsPerLine = 1024;
        patch.spacing = 10.0;
        patch.noise = 3.0;
        patch.seed = 100 + s;
        korvtest::ScanFileSection section = korvtest::planeSection("patch", patch);
        file.points += korvtest::retainedRecords(section).size();
        builder.section(std::move(section));
    }
    korvtest::writeFile(path, builder.bytes());
    return file;
}

// Four balls of radius 20000 seen from above on a 1160 x 1160 grid; the grid
// points off the ball are dropped by the reader (about 21 percent).
ScanFile makeBalls(const std::string& path) {
    ScanFileBuilder builder;
    ScanFile file{path, 0};
    for (int s = 0; s < kSections; ++s) {
        korvtest::BallCap cap;
        cap.centreX = 50000.0 * s;
        cap.centreY = 20000.0 * (s % 2);
        cap.radius = 20000.0;
        cap.numLines = 1160;
        cap.pointsPerLine = 1160;
        cap.spacing = 40000.0 / 1160;
        cap.coverage = 1.0;
        cap.noise = 2.0;
        cap.seed = 200 + s;
        korvtest::ScanFileSection section = korvtest::ballSection("ball", cap);
        file.points += korvtest::retainedRecords(section).size();
        builder.section(std::move(section));
    }
    korvtest::writeFile(path, builder.bytes());
    return file;
}

// Made on first use; the folder goes at exit.
const ScanFiles& scanFiles() {
    static ScanFiles files;
    static const bool made = [] {
        files.patches = makePatches(files.dir.path() + "/patches.scan");
        files.balls = makeBalls(files.dir.path() + "/balls.scan");
        return true;
    }();
    (void)made;
    return files;
}

struct RunResult {
    double seconds = 0.0;
    long peakKilobytes = 0;
    int status = -1;
};

// One run of the tool; console output goes to /dev/null.
RunResult runTool(const std::string& tool, const std::string& scan, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>(tool.c_str()), const_cast<char*>(scan.c_str()),
                               const_cast<char*>(log.c_str()), nullptr};
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + tool);
    }
    int wstatus = 0;
    rusage usage{};
    wait4(pid, &wstatus, 0, &usage);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakKilobytes = usage.ru_maxrss;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return result;
}

void runEndToEnd(benchmark::State& state, const char* tool, bool balls) {
    const ScanFiles& files = scanFiles();
    const ScanFile& scan = balls ? files.balls : files.patches;
    const std::string log = files.dir.path() + "/bench.log";
    double seconds = 0.0;
    long peak = 0;
    for (auto _ : state) {
        const RunResult r = runTool(tool, scan.path, log);
        if (r.status != 0) {
            state.SkipWithError("the tool failed");
            break;
        }
        state.SetIterationTime(r.seconds);
        seconds += r.seconds;
        peak = std::max(peak, r.peakKilobytes);
    }
    const double points = static_cast<double>(scan.points);
    state.counters["points"] = points;
    state.counters["points_per_second"] =
        seconds > 0 ? points * static_cast<double>(state.iterations()) / seconds : 0;
    state.counters["peak_bytes_per_point"] = 1024.0 * static_cast<double>(peak) / points;
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}

void BM_Tiltcheck(benchmark::State& state) {
    runEndToEnd(state, TILTCHECK_PATH, false);
}
void BM_Spancheck(benchmark::State& state) {
    runEndToEnd(state, SPANCHECK_PATH, false);
}
void BM_Flatcheck(benchmark::State& state) {
    runEndToEnd(state, FLATCHECK_PATH, false);
}
void BM_Ballcheck(benchmark::State& state) {
    runEndToEnd(state, BALLCHECK_PATH, true);
}

BENCHMARK(BM_Tiltcheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Spancheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Flatcheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ballcheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
