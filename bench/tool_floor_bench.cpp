// The four tools against the lean floor programs (bench/floor), each run as a
// process on a generated file of 4 million records in 8 sections of 500 lines
// of 1000 points, 3 percent of them below quality 100: tilted planes with
// integer noise for tiltcheck, spancheck and flatcheck, ball caps for
// ballcheck; and on a small file of the same kind, 3 sections of 20 lines of
// 20 points, where what a run costs whatever its file is shows. The files are flushed to the disk first, and one untimed pair runs
// before the timed ones. Every iteration runs the floor and then the tool, side
// by side; the counters give the median wall times, their ratio, and the peak
// resident bytes per record of the tool and of the floor (getrusage of the
// child).
// The argument "pinned" pins the child to core 0 (1) or leaves it on all
// cores (0); "small" runs on the small file (1) instead of the large (0).
//
//   build/default/bench/tool_floor_bench --benchmark_filter=Flat
//
// With KORV_BENCH_DIR set, the files (planes.scan, balls.scan and the small
// planes-small.scan, balls-small.scan) are written
// into that folder and kept, for profiling the tools by hand. With
// KORV_BENCH_TOOLS set, the tools are run from that folder instead of this
// build (to set another build's tools beside the same floors). With
// KORV_BENCH_BEFORE set, the tools of that folder (an earlier build) run too,
// in every iteration after the floor, before and after the tool by turns, so
// both are timed on the same load: before_ms and before_ratio beside tool_ms
// and ratio, and tool_per_before, the tool's median over the earlier one's
// (cpu_per_before: the same of their processor time, user and system).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "SyntheticScans.h"
#include "TemporaryFile.h"

namespace {

// Records in each large file (SyntheticScans.h) and in each small one.
constexpr double kRecords = 8.0 * 500 * 1000;
constexpr double kSmallRecords = 3.0 * 20 * 20;

void flushToDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        throw std::runtime_error("cannot flush " + path);
    }
    ::close(fd);
}

struct Files {
    korvtest::TemporaryDirectory dir;
    std::string planes;
    std::string balls;
    std::string smallPlanes;
    std::string smallBalls;
};

// Made on first use; the folder goes at exit.
const Files& files() {
    static Files f;
    static const bool made = [] {
        const char* keep = std::getenv("KORV_BENCH_DIR");
        const std::string folder = keep != nullptr && *keep != '\0' ? keep : f.dir.path();
        f.planes = folder + "/planes.scan";
        f.balls = folder + "/balls.scan";
        f.smallPlanes = folder + "/planes-small.scan";
        f.smallBalls = folder + "/balls-small.scan";
        korvtest::writeFile(f.planes, korvtest::benchmarkPlaneFile());
        korvtest::writeFile(f.balls, korvtest::benchmarkBallFile());
        korvtest::writeFile(f.smallPlanes, korvtest::smallPlaneFile());
        korvtest::writeFile(f.smallBalls, korvtest::smallBallFile());
        // On the disk before the first run, so that no run shares the machine
        // with their write-back.
        for (const std::string* path : {&f.planes, &f.balls, &f.smallPlanes, &f.smallBalls}) {
            flushToDisk(*path);
        }
        return true;
    }();
    (void)made;
    return f;
}

struct Run {
    double seconds = 0.0;
    double cpuSeconds = 0.0;  // user and system time of the child
    double peakBytes = 0.0;
};

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
}

// One run of `argv` as a child process, its output to /dev/null, pinned to
// core 0 when asked.
Run runChild(const std::vector<std::string>& args, bool pinned) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        if (pinned) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(0, &one);
            sched_setaffinity(0, sizeof one, &one);
        }
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakBytes = 1024.0 * static_cast<double>(usage.ru_maxrss);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(args[0] + " failed");
    }
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The tool of the name of `builtPath` in the folder that the variable
// `folderVariable` names; `builtPath` when it is not set.
std::string toolPath(const char* builtPath, const char* folderVariable = "KORV_BENCH_TOOLS") {
    const char* folder = std::getenv(folderVariable);
    if (folder == nullptr || *folder == '\0') {
        return builtPath;
    }
    const std::string path = builtPath;
    return std::string(folder) + path.substr(path.find_last_of('/'));
}

bool withBefore() {
    const char* folder = std::getenv("KORV_BENCH_BEFORE");
    return folder != nullptr && *folder != '\0';
}

void sideBySide(benchmark::State& state, const char* builtTool, const char* floorProgram,
                bool balls) {
    const Files& f = files();
    const std::string tool = toolPath(builtTool);
    const bool before = withBefore();
    const std::string beforeTool = toolPath(builtTool, "KORV_BENCH_BEFORE");
    const bool pinned = state.range(0) != 0;
    const bool small = state.range(1) != 0;
    const std::string& scan =
        small ? (balls ? f.smallBalls : f.smallPlanes) : (balls ? f.balls : f.planes);
    const double records = small ? kSmallRecords : kRecords;
    const std::string log = f.dir.path() + "/tool.log";
    std::vector<double> floorTimes, toolTimes, beforeTimes, toolCpu, beforeCpu;
    double floorPeak = 0.0, toolPeak = 0.0;
    try {
        // One untimed pair first: the timed ones all follow a run of both.
        runChild({floorProgram, scan}, pinned);
        if (before) {
            runChild({beforeTool, scan, log}, pinned);
        }
        runChild({tool, scan, log}, pinned);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    bool beforeFirst = true;  // the earlier tool and this one take turns to run first
    for (auto _ : state) {
        try {
            const Run floorRun = runChild({floorProgram, scan}, pinned);
            auto runBefore = [&] {
                const Run beforeRun = runChild({beforeTool, scan, log}, pinned);
                beforeTimes.push_back(beforeRun.seconds);
                beforeCpu.push_back(beforeRun.cpuSeconds);
            };
            if (before && beforeFirst) {
                runBefore();
            }
            const Run toolRun = runChild({tool, scan, log}, pinned);
            if (before && !beforeFirst) {
                runBefore();
            }
            toolCpu.push_back(toolRun.cpuSeconds);
            beforeFirst = !beforeFirst;
            floorTimes.push_back(floorRun.seconds);
            toolTimes.push_back(toolRun.seconds);
            floorPeak = std::max(floorPeak, floorRun.peakBytes);
            toolPeak = std::max(toolPeak, toolRun.peakBytes);
            state.SetIterationTime(toolRun.seconds);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    const double floorMedian = median(floorTimes);
    const double toolMedian = median(toolTimes);
    state.counters["floor_ms"] = 1000.0 * floorMedian;
    state.counters["tool_ms"] = 1000.0 * toolMedian;
    state.counters["tool_cpu_ms"] = 1000.0 * median(toolCpu);
    state.counters["ratio"] = toolMedian / floorMedian;
    state.counters["tool_B_per_rec"] = toolPeak / records;
    state.counters["floor_B_per_rec"] = floorPeak / records;
    if (before) {
        const double beforeMedian = median(beforeTimes);
        state.counters["before_ms"] = 1000.0 * beforeMedian;
        state.counters["before_ratio"] = beforeMedian / floorMedian;
        state.counters["tool_per_before"] = toolMedian / beforeMedian;
        state.counters["cpu_per_before"] = median(toolCpu) / median(beforeCpu);
    }
}

void BM_Tiltcheck(benchmark::State& state) {
    sideBySide(state, TILTCHECK_PATH, PLANE_FLOOR_PATH, false);
}
void BM_Spancheck(benchmark::State& state) {
    sideBySide(state, SPANCHECK_PATH, PLANE_FLOOR_PATH, false);
}
void BM_Flatcheck(benchmark::State& state) {
    sideBySide(state, FLATCHECK_PATH, PLANE_FLOOR_PATH, false);
}
void BM_Ballcheck(benchmark::State& state) {
    sideBySide(state, BALLCHECK_PATH, BALL_FLOOR_PATH, true);
}

// Median of 7 side-by-side runs on the large file, of 41 on the small one;
// arguments: pinned (0 all cores, 1 core 0) and small (0 large file, 1 small).
#define KORV_SIDE_BY_SIDE(f)                                                                \
    BENCHMARK(f)                                                                            \
        ->ArgNames({"pinned", "small"})                                                     \
        ->Args({0, 0})                                                                      \
        ->Args({1, 0})                                                                      \
        ->UseManualTime()                                                                   \
        ->Iterations(7)                                                                     \
        ->Unit(benchmark::kMillisecond);                                                    \
    BENCHMARK(f)                                                                            \
        ->ArgNames({"pinned", "small"})                                                     \
        ->Args({0, 1})                                                                      \
        ->Args({1, 1})                                                                      \
        ->UseManualTime()                                                                   \
        ->Iterations(41)                                                                    \
        ->Unit(benchmark::kMillisecond)
KORV_SIDE_BY_SIDE(BM_Tiltcheck);
KORV_SIDE_BY_SIDE(BM_Spancheck);
KORV_SIDE_BY_SIDE(BM_Flatcheck);
KORV_SIDE_BY_SIDE(BM_Ballcheck);

}  // namespace
