// Repeated start / stop cycles of a continuous point that the master leads, with real
// peers: the master and algorithm tasks block on their events and read their blocks
// after they wake, the sensor signals a frame after every stop word, and the master
// stops each stream at another moment (before its first frame, between frames, after
// the last frame).

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Cell.h"
#include "CellTask.h"
#include "win32_control.h"

using namespace cellpeers;
using namespace std::chrono_literals;

namespace {

constexpr std::int32_t MODEL_NUMBER = 3;
constexpr std::int32_t POINT_NUMBER = 8;
constexpr int CYCLES = 20;
constexpr int FRAMES = 3;  // of each stream

// When the master stops cycle k: before any frame (0) or after `stop_after(k)` frames
// were forwarded (FRAMES: once the frames have stopped).
int stop_after(int cycle) {
    return cycle % (FRAMES + 1);
}

int forwarded() {
    return win32ctl::counts(MN_SENSOR_TO_AL).sets;
}

}  // namespace

TEST(StartStopCycles, EveryStopEndsItsOwnStreamWhenItComes) {
    Cell cell(MAIN_LIBRARY_PATH);
    TestModel model;
    model.number = MODEL_NUMBER;
    model.phase_points = {POINT_NUMBER};
    model.points = {{POINT_NUMBER, CONT_2D, 0, 1}};
    cell.db.models = {model};
    cell.ms.wakeAndRead(random_delay(10ms, 11));
    cell.al.wakeAndRead(random_delay(3ms, 12));
    cell.sensor.frames = FRAMES;
    cell.sensor.frameAfterStop = true;

    std::atomic<int> cycle{0};
    // The frame after the master's moment is held back until the stop word is written,
    // so it comes after it (as does the frame the sensor signals after every stop word).
    cell.sensor.beforeFrame = [&cell, &cycle](int frame) {
        if (frame == stop_after(cycle.load()) + 1) {
            poll_until([&cell] {
                return Locked<SRShare>(cell.objects.sr)->stop_word == NO_MORE_DATA;
            });
        }
    };

    // The master starts once the algorithm has its answer: a real algorithm task that
    // read that answer late would find the model's start in its place.
    std::atomic<bool> online{false};
    std::vector<int> frames_of(CYCLES, -1);
    std::vector<std::int32_t> stop_answers(CYCLES, -1);
    cell.ms.start([&](MasterPeer& ms) {
        start_up(ms);
        ms.expect(SET_MACHINE_STATE);
        ms.answer(0);
        poll_until([&online] { return online.load(); });
        for (int k = 0; k < CYCLES; ++k) {
            while (!ms.quiet(0ms)) {
                // a MAIN_DONE read late was seen twice
            }
            const int before = forwarded();
            cycle.store(k);
            run_phase(ms, MODEL_NUMBER, 0, 0);
            const MSShare running = ms.receive();
            if (running.instruction != MS_RUN_PHASE || running.argument != CONT_2D) {
                throw ScriptFailure("MS: the acquisition did not run in cycle " + std::to_string(k));
            }
            const int wanted = stop_after(k);
            if (wanted > 0 && !poll_until([&] { return forwarded() >= before + wanted; })) {
                throw ScriptFailure("MS: frames missing in cycle " + std::to_string(k));
            }
            ms.post([](MSShare& block) {
                block.instruction = MS_STOP;
                block.result = 0;
            });
            const MSShare stopped = ms.receive();
            stop_answers[k] = stopped.instruction == MS_STOP ? stopped.result : 0;
            if (stopped.instruction != MAIN_DONE) {
                ms.expectUntil(MAIN_DONE);
            }
            ms.answer(0);
            frames_of[k] = forwarded() - before - 1;  // less the stop's own signal
        }
        ms.expectUntil(MS_TERMINATE);
        ms.answer(0);
    });
    cell.al.start([&online](AlgorithmPeer& al) {
        start_up(al);
        EXPECT_EQ(set_machine_state(al, ON_LINE), 0);
        online = true;
        for (int k = 0; k < CYCLES; ++k) {
            start_phase(al);
            al.expect(RECEIVE_DATA);
            al.answer(0);
            if (al.receive().result != NO_MORE_DATA) {
                throw ScriptFailure("AL: no NO_MORE_DATA after the stop");
            }
            al.answer(0);
            al.awaitTaken();
            al.signal();  // finished with the point
            al.expect(PHASE_FINISHED);
            al.answer(0);
            al.expect(MODEL_FINISHED);
            al.answer(0);
        }
        shut_down(al);
    });
    cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
    cell.startMain();
    const bool returned = cell.waitMain();
    cell.joinPeers();
    ASSERT_EQ(cell.peerFailures(), "") << cell.journal.text() << "\n" << (cell.errors().empty() ? "" : cell.errors()[0]);
    ASSERT_TRUE(returned);
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    for (int k = 0; k < CYCLES; ++k) {
        SCOPED_TRACE(k);
        const int wanted = stop_after(k);
        EXPECT_EQ(stop_answers[k], 0);
        // The frames up to the stop; none signalled after a stop word.
        EXPECT_EQ(frames_of[k], wanted);
    }
}
