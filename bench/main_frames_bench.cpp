// The main task's frame loop in a continuous acquisition: per frame one wait on
// FrameNotification, one set of MNSENSORtoAL, one locked read of ALShare and a 0 ms
// poll of MStoMN. A whole cell runs per iteration (libmain and its peers, see
// testing/cellpeers); the time taken is that of the frames only, from the first frame
// the sensor side sets to the stop, including the sensor side's wait for each forward.

#include <benchmark/benchmark.h>

#include "Cell.h"
#include "CellTask.h"

using namespace cellpeers;

namespace {

constexpr std::int32_t MODEL_NUMBER = 1;
constexpr std::int32_t POINT_NUMBER = 2;

void BM_ContinuousFrames(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Cell cell(MAIN_LIBRARY_PATH);
        TestModel model;
        model.number = MODEL_NUMBER;
        model.points = {{POINT_NUMBER, CONT_2D, 0, 1}};
        cell.db.models = {model};
        cell.sensor.frames = frames;
        cell.sensor.beforeFrame = [&cell, frames](int frame) {
            if (frame == frames) {
                leave_result(cell.al, NO_MORE_DATA);
            }
        };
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
        if (!cell.waitMain() || cell.sensor.framesSent() != frames) {
            state.SkipWithError("the acquisition did not run through");
            break;
        }
        cell.joinPeers();
        state.SetIterationTime(std::chrono::duration<double>(cell.sensor.streamTime()).count());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

}  // namespace

BENCHMARK(BM_ContinuousFrames)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
