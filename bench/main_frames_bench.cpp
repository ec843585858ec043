// The main task's frame loop in a continuous acquisition: per frame one wait on
// FrameNotification, one set of MNSENSORtoAL, one locked read of ALShare and a 0 ms
// poll of MStoMN. A whole cell runs per iteration (libmain and its peers, see
// testing/cellpeers). The frames are handed over by a sensor side of the benchmark's
// own that neither sleeps nor spins: it sets FrameNotification and blocks until the
// main task has forwarded the frame on MNSENSORtoAL, then sets the next one. The time
// taken is that of the frames only, from the first frame to the last forward.
//
// BM_ContinuousFrames gives the time per frame of the main task and the hand-over
// together; BM_FrameHandOverAlone the same two events passed between two threads
// with nothing in between, so the main task's own cost per frame is the difference.
// A frame allocates nothing: every allocation of the process (any thread) during the
// frames fails the benchmark.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AllocationCounter.h"
#include "Cell.h"
#include "CellTask.h"
#include "win32_control.h"

using namespace cellpeers;
using korvtest::AllocationCounter;

namespace {

constexpr std::int32_t MODEL_NUMBER = 1;
constexpr std::int32_t POINT_NUMBER = 2;
constexpr DWORD FRAME_WAIT_MS = 5000;

// Hands `frames` frames to the main task once its acquisition runs; the algorithm
// task's end of the frames is left before the last one. Gives false when the main
// task did not forward a frame in time.
struct FrameSource {
    bool run(Cell& cell, int frames) {
        HANDLE frame = OpenEvent(EVENT_ALL_ACCESS, FALSE, FRAME_NOTIFICATION);
        HANDLE forwarded = OpenEvent(EVENT_ALL_ACCESS, FALSE, MN_SENSOR_TO_AL);
        // The running mark is written once the start went through: then the loop waits.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (cell.lr.read().instruction != LR_CONTINUOUS_RUNNING) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        bool through = true;
        AllocationCounter::resetLargest();
        const auto start = std::chrono::steady_clock::now();
        for (int k = 1; k <= frames && through; ++k) {
            if (k == frames) {
                leave_result(cell.al, NO_MORE_DATA);
            }
            SetEvent(frame);
            through = WaitForSingleObject(forwarded, FRAME_WAIT_MS) == WAIT_OBJECT_0;
        }
        elapsed = std::chrono::steady_clock::now() - start;
        allocated = AllocationCounter::largest() != 0;
        CloseHandle(frame);
        CloseHandle(forwarded);
        return through;
    }

    std::chrono::duration<double> elapsed{0};
    bool allocated = false;
};

void BM_ContinuousFrames(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Cell cell(MAIN_LIBRARY_PATH);
        TestModel model;
        model.number = MODEL_NUMBER;
        model.points = {{POINT_NUMBER, CONT_2D, 0, 1}};
        cell.db.models = {model};
        cell.sensor.frames = 0;  // the frames come from the source below
        cell.al.start([](AlgorithmPeer& al) {
            start_up(al);
            ask_for_point(al, AL_ACQUIRE_CONTINUOUS, MODEL_NUMBER, POINT_NUMBER, 0);
            await_continuous_done(al);
            al.signal();
            shut_down(al);
        });
        cell.ms.start([](MasterPeer& ms) { serve_until_terminated(ms); });
        cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
        cell.startMain();
        FrameSource source;
        const bool through = source.run(cell, frames);
        if (!cell.waitMain() || !through) {
            state.SkipWithError("the acquisition did not run through");
            break;
        }
        cell.joinPeers();
        if (source.allocated) {
            state.SkipWithError("a frame allocated");
            break;
        }
        state.SetIterationTime(source.elapsed.count());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["s_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations() * frames),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// The two events of a frame between two threads, with nothing else done.
void BM_FrameHandOverAlone(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    win32ctl::reset();
    HANDLE frame = win32ctl::createEvent(FRAME_NOTIFICATION);
    HANDLE forwarded = win32ctl::createEvent(MN_SENSOR_TO_AL);
    std::atomic<bool> stop{false};
    std::thread forwarder([&] {
        while (WaitForSingleObject(frame, INFINITE) == WAIT_OBJECT_0 && !stop.load()) {
            SetEvent(forwarded);
        }
    });
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < frames; ++k) {
            SetEvent(frame);
            WaitForSingleObject(forwarded, INFINITE);
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    stop = true;
    SetEvent(frame);
    forwarder.join();
    win32ctl::reset();
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["s_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations() * frames),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

}  // namespace

BENCHMARK(BM_ContinuousFrames)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameHandOverAlone)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
