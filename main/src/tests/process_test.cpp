/*
 * Checks how the main task runs a model's phases and points. In cycle or FMS control mode it has
 * the fake driver acquire single or continuous points and forwards frames and the end of data to
 * the algorithm task. It reports to the master-communication task with notices and MAIN_DONE. Most
 * tests go through run_model: the master brings the machine on-line and asks for phase 0 of model
 * 5 with parameter 31. The algorithm takes the model and phase start before the test's own steps,
 * and PHASE_FINISHED and MODEL_FINISHED after them. run_codes strips start-up, shut-down and
 * request answers from the journals, and peers set with wakeAndRead read their block only after
 * waking.
 */
#include "process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "Cell.h"
#include "CellTask.h"
#include "win32_control.h"

using namespace cellpeers;
using namespace std::chrono_literals;

namespace {

using Codes = std::vector<std::int32_t>;

// Checked on the way back: model 5 shows up as "Model #5" in status lines and logs, and 31 must
// return as the parameter of PHASE_START and RECEIVE_DATA.
constexpr std::int32_t MODEL_NUMBER = 5;
constexpr std::int32_t PARAMETER = 31;

// A cell where the master-communication task brings the machine ON-LINE and runs
// phase 0 of the model, then does `master`; the algorithm task takes the model and the
// phase start, does `algorithm`, then takes PHASE_FINISHED and MODEL_FINISHED.
void run_model(Cell& cell, const std::function<void(MasterPeer&)>& master,
               const std::function<void(AlgorithmPeer&)>& algorithm) {
    // The master starts once the algorithm has its answer: a real algorithm task that
    // read that answer late would find the model's start in its place.
    std::atomic<bool> online{false};
    // The flag lives on run_model's stack and both peer threads hold it by reference; run_model
    // joins them before it returns.
    cell.ms.start([master, &online](MasterPeer& ms) {
        start_up(ms);
        ms.expect(SET_MACHINE_STATE);
        ms.answer(0);
        // Blocks the master until the algorithm has read its answer to the machine-state request.
        poll_until([&online] { return online.load(); });
        // The algorithm script below expects exactly this phase number and parameter.
        run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
        master(ms);
        shut_down(ms);
    });
    cell.al.start([algorithm, &online](AlgorithmPeer& al) {
        start_up(al);
        // Result 0 means the on-line request was accepted.
        EXPECT_EQ(set_machine_state(al, ON_LINE), 0);
        online = true;
        al.expect(MODEL_START);
        al.answer(0);
        const ALShare phase = al.expect(PHASE_START);
        EXPECT_EQ(phase.parameter, PARAMETER);
        al.answer(0);
        algorithm(al);
        // The finish names the same model and phase the master asked for.
        const ALShare finished = al.expect(PHASE_FINISHED);
        EXPECT_EQ(finished.model.number, MODEL_NUMBER);
        EXPECT_EQ(finished.phase.number, 0);
        al.answer(0);
        al.expect(MODEL_FINISHED);
        al.answer(0);
        shut_down(al);
    });
    cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
    cell.startMain();
    // Kept and checked only after joinPeers, so the peer threads are joined even when the main
    // task did not return.
    const bool returned = cell.waitMain();
    cell.joinPeers();
    // The journal text and the first error are only evaluated if peer failures were reported.
    EXPECT_EQ(cell.peerFailures(), "") << cell.journal.text() << "\n"
                                       << (cell.errors().empty() ? "" : cell.errors()[0]);
    // As the last statement it ends only this helper; the calling test goes on with its own
    // checks.
    ASSERT_TRUE(returned);
}

// The algorithm task's side of one single-frame point of a phase. Before it asks for
// the scan it lets the master-communication task take the notice of the frame, so
// that the notice is seen before the main task writes MSShare again.
void take_point(Cell& cell, AlgorithmPeer& al, std::int32_t point) {
    const ALShare data = al.expect(RECEIVE_DATA);
    EXPECT_EQ(data.point.number, point);
    EXPECT_EQ(data.parameter, PARAMETER);
    // Every set of MNtoMS makes one entry of the master's journal.
    const auto notices = static_cast<std::size_t>(win32ctl::counts(MN_TO_MS).sets) + 1;
    al.answer(0);
    // A false return means the notice never reached the master, and the script fails by throwing.
    if (!cell.journal.await("MS", notices)) {
        throw ScriptFailure("AL: no notice of the frame reached the master");
    }
    // False asks for a 2D frame; AcquisitionModeOverrides passes true only for SNGL_3D.
    take_single_frame(al, false);
}

// The algorithm task's side of a continuous point whose frames it ends itself.
void take_continuous_point(Cell& cell, AlgorithmPeer& al) {
    // Three frames are offered, but before frame 2 the hook leaves NO_MORE_DATA in the algorithm's
    // result word, which is how the algorithm ends the frames itself.
    cell.sensor.frames = 3;
    cell.sensor.beforeFrame = [&cell](int frame) {
        if (frame == 2) {
            leave_result(cell.al, NO_MORE_DATA);
        }
    };
    al.expect(RECEIVE_DATA);
    al.answer(0);
    // Returns once the main task has marked the point's data done; signalling the end of the point
    // is left to the caller.
    await_continuous_done(al);
}

// Keeps only the run's own codes, in journal order, so tests can compare whole sequences.
Codes run_codes(const Cell& cell, const std::string& peer) {
    Codes codes = cell.journal.codes(peer);
    Codes kept;
    for (std::int32_t code : codes) {
        // Leave out the start-up, the shut-down, the machine state and the answers to the
        // algorithm task's data requests.
        if (code != PING && code != MS_INITIALIZE && code != MS_TERMINATE &&
            code != INITIALIZATION_COMPLETE && code != AL_SHUTDOWN && code != SET_MACHINE_STATE &&
            code != AL_MACHINE_STATE && code != AL_REQUEST_SCAN &&
            code != AL_REQUEST_LOCATOR_DATA) {
            kept.push_back(code);
        }
    }
    return kept;
}

}  // namespace

TEST(run_phase, CycleRunsEveryPointInTheOrderOfThePhase) {
    Cell cell(MAIN_LIBRARY_PATH);
    // Stored order 3, 1, 2: the cycle must follow it rather than sort by number.
    cell.db.models = {
        one_phase_model(MODEL_NUMBER, CYCLE,
                        {{3, SNGL_2D, 0, 1}, {1, SNGL_2D, 0, 1}, {2, SNGL_2D, 0, 1}})};
    run_model(
        cell,
        [](MasterPeer& ms) {
            for (int k = 0; k < 3; ++k) {
                // One notice per point, each with result 0.
                const MSShare notice = ms.expect(SINGLE_ACQUISITION);
                EXPECT_EQ(notice.argument, SNGL_2D);
                EXPECT_EQ(notice.result, 0);
            }
            ms.expect(MAIN_DONE);
            ms.answer(0);
        },
        [&cell](AlgorithmPeer& al) {
            // Each take_point waits for its notice to reach the master before asking for the scan.
            take_point(cell, al, 3);
            take_point(cell, al, 1);
            take_point(cell, al, 2);
        });
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    EXPECT_EQ(run_codes(cell, "AL"), (Codes{MODEL_START, PHASE_START, RECEIVE_DATA, RECEIVE_DATA,
                                            RECEIVE_DATA, PHASE_FINISHED, MODEL_FINISHED}));
    EXPECT_EQ(run_codes(cell, "MS"),
              (Codes{SINGLE_ACQUISITION, SINGLE_ACQUISITION, SINGLE_ACQUISITION, MAIN_DONE}));
    // Each acquisition is recorded as a (model, point) pair, in the order run.
    EXPECT_EQ(cell.driver->acquisitions(),
              (std::vector<std::pair<int, int>>{
                  {MODEL_NUMBER, 3}, {MODEL_NUMBER, 1}, {MODEL_NUMBER, 2}}));
    // Points of a run are asked for with their active sensors, phase -3.
    const std::vector<Entry> db = cell.journal.of("DB");
    // The last entry is the shut-down's DB_TERMINATE, so the one before it is the run's query for
    // its last point, number 2, sent with requestor 1.
    const Entry& point = db[db.size() - 2];
    EXPECT_EQ(point.code, DB_GET_POINTS);
    EXPECT_EQ(point.words, (std::vector<std::int32_t>{ACTIVE_SENSOR_MODE, MODEL_NUMBER, -3, 2, 1}));
    const std::vector<std::string> status = cell.statusLines();
    ASSERT_EQ(status.size(), 1u);
    // Cycle mode writes one status line per phase, ending in \r\n.
    EXPECT_EQ(status[0], "MESSAGE : Model #5, Phase #0 being run in Cycle Mode\r\n");
}

TEST(run_phase, CycleOfOneContinuousPointRunsItUnderTheMaster) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{8, CONT_2D, 0, 1}})};
    run_model(
        cell,
        [&cell](MasterPeer& ms) {
            const MSShare running = ms.receive();  // the acquisition runs
            EXPECT_EQ(running.argument, CONT_2D);
            EXPECT_EQ(running.result, 0);
            // The algorithm task ends the frames; then the main task waits for the end.
            await_continuous_done(cell.al);
            // The master ends the point with MS_END and status 0; the next receive takes the main
            // task's answer to it.
            ms.post([](MSShare& block) {
                block.instruction = MS_END;
                block.result = 0;
            });
            ms.receive();
            // With status 0 the point counts as done, so MAIN_DONE follows.
            ms.expect(MAIN_DONE);
            ms.answer(0);
        },
        [&cell](AlgorithmPeer& al) {
            take_continuous_point(cell, al);
            al.signal();  // finished with the point
        });
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    EXPECT_EQ(cell.statusLines().size(), 1u);  // no mixed-mode message
    EXPECT_EQ(run_codes(cell, "MS").back(), MAIN_DONE);
    // Three sets of the sensor-to-algorithm event here, against two in the test below, where the
    // master stops before the second frame.
    EXPECT_EQ(win32ctl::counts(MN_SENSOR_TO_AL).sets, 3);
}

// Trace: point 1 is single and runs, point 2 is continuous and ends the phase, and point 3 is
// never asked for, hence only two RECEIVE_DATA.
TEST(run_phase, ContinuousPointAfterASingleOneEndsThePhaseWithTheMixedModeMessage) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {
        one_phase_model(MODEL_NUMBER, CYCLE,
                        {{1, SNGL_2D, 0, 1}, {2, CONT_2D, 0, 1}, {3, SNGL_2D, 0, 1}})};
    run_model(
        cell,
        [&cell](MasterPeer& ms) {
            ms.expect(SINGLE_ACQUISITION);
            ms.receive();  // the continuous acquisition runs
            await_continuous_done(cell.al);
            ms.post([](MSShare& block) {
                block.instruction = MS_END;
                block.result = 0;
            });
            ms.receive();
            ms.expect(MAIN_DONE);
            ms.answer(0);
        },
        [&cell](AlgorithmPeer& al) {
            take_point(cell, al, 1);
            take_continuous_point(cell, al);
            // No wait for the end of the point: the phase is left at once.
        });
    EXPECT_EQ(run_codes(cell, "AL"), (Codes{MODEL_START, PHASE_START, RECEIVE_DATA, RECEIVE_DATA,
                                            PHASE_FINISHED, MODEL_FINISHED}));
    const std::vector<std::string> status = cell.statusLines();
    ASSERT_EQ(status.size(), 2u);
    // The mixed-mode line comes second, after the cycle-mode line.
    EXPECT_EQ(status[1], "MESSAGE : Model #5, Phase #0 has illegal mix of acquisition_modes\r\n");
}

TEST(run_phase, MasterStopsTheFramesAndTheAlgorithmGetsNoMoreData) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{8, CONT_3D, 0, 1}})};
    cell.sensor.frames = 10;
    cell.sensor.beforeFrame = [&cell](int frame) {
        if (frame == 2) {
            // The hook runs on the sensor's side before frame 2, so the stop is already in MSShare
            // when that frame would be forwarded.
            cell.ms.post([](MSShare& block) { block.instruction = MS_STOP; });
        }
    };
    run_model(
        cell,
        [](MasterPeer& ms) {
            ms.receive();  // the acquisition runs
            const MSShare stopped = ms.receive();
            EXPECT_EQ(stopped.result, 0);
            ms.expect(MAIN_DONE);
            ms.answer(0);
        },
        [](AlgorithmPeer& al) {
            al.expect(RECEIVE_DATA);
            al.answer(0);
            const ALShare last = al.receive();
            // After one frame, the algorithm's last message carries NO_MORE_DATA with
            // continuous_done set.
            EXPECT_EQ(last.result, NO_MORE_DATA);
            EXPECT_EQ(last.continuous_done, 1);
            al.answer(0);
            al.signal();  // finished with the point
        });
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    // One frame and the stop: the master's stop before the second frame is seen at once.
    EXPECT_EQ(win32ctl::counts(MN_SENSOR_TO_AL).sets, 2);
    const Codes lr = cell.journal.codes("LR");
    // The stop reaches the locator as exactly one LR_CONTINUOUS_STOP.
    EXPECT_EQ(std::count(lr.begin(), lr.end(), LR_CONTINUOUS_STOP), 1);
}

TEST(run_phase, UnknownInstructionAfterTheFramesIsAnsweredAndItsStatusReturned) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{8, CONT_2D, 0, 1}})};
    run_model(
        cell,
        [&cell](MasterPeer& ms) {
            ms.receive();
            await_continuous_done(cell.al);
            ms.post([](MSShare& block) {
                // 0x177 is an instruction the loop does not know; result 12 is left in the word
                // with it.
                block.instruction = 0x177;
                block.result = 12;
            });
            const MSShare answer = ms.receive();
            // The answer replaces the posted 12 with 3005.
            EXPECT_EQ(answer.result, 3005);
            // The phase skips MAIN_DONE: the point run failed with the status.
        },
        [&cell](AlgorithmPeer& al) { take_continuous_point(cell, al); });
    // The instruction appears in the log as four hex digits.
    EXPECT_TRUE(cell.logged("(unknown instruction (0177) received from Main)"));
    EXPECT_EQ(run_codes(cell, "MS"), (Codes{MS_RUN_PHASE, 0x177}));  // two answers, no MAIN_DONE
}

TEST(run_phase, FmsRunsThePointsTheMasterNames) {
    Cell cell(MAIN_LIBRARY_PATH);
    // In FMS mode, points run only when the master names them with MS_RUN_POINT.
    cell.db.models = {one_phase_model(MODEL_NUMBER, FMS, {{1, SNGL_2D, 0, 1}, {2, SNGL_2D, 0, 1}})};
    const auto run_point = [](MasterPeer& ms, std::int32_t point, std::int32_t status) {
        ms.post([=](MSShare& block) {
            block.instruction = MS_RUN_POINT;
            block.point_number = point;
            block.parameter = PARAMETER;
            block.result = status;
        });
    };
    run_model(
        cell,
        [&run_point](MasterPeer& ms) {
            const MSShare accepted = ms.receive();
            // The phase is accepted with FMS_PHASE_ACCEPTED and result 0 before any point runs.
            EXPECT_EQ(accepted.argument, FMS_PHASE_ACCEPTED);
            EXPECT_EQ(accepted.result, 0);
            // Point 2 is named first and runs even though point 1 comes first in the phase.
            run_point(ms, 2, 0);
            ms.expect(SINGLE_ACQUISITION);
            ms.expect(MAIN_DONE);
            ms.answer(0);
            run_point(ms, 1, 7);  // a status: the point is not run
            // The refused point is still answered, with 0.
            EXPECT_EQ(ms.receive().result, 0);
            ms.post([](MSShare& block) {
                block.instruction = MS_END;
                block.result = 0;
            });
            ms.expect(MAIN_DONE);  // the phase's own
            ms.answer(0);
        },
        [&cell](AlgorithmPeer& al) { take_point(cell, al, 2); });
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    // Only point 2 reached the driver.
    EXPECT_EQ(cell.driver->acquisitions(), (std::vector<std::pair<int, int>>{{MODEL_NUMBER, 2}}));
    // Trace: the phase answer, point 2's notice, its MAIN_DONE, the answer to the refused
    // MS_RUN_POINT, then the phase's MAIN_DONE after MS_END.
    EXPECT_EQ(run_codes(cell, "MS"),
              (Codes{MS_RUN_PHASE, SINGLE_ACQUISITION, MAIN_DONE, MS_RUN_POINT, MAIN_DONE}));
}

TEST(run_phase, FmsEndWithAStatusIsLoggedAndThePhaseEnds) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, FMS, {{1, SNGL_2D, 0, 1}})};
    run_model(
        cell,
        [](MasterPeer& ms) {
            ms.receive();
            ms.post([](MSShare& block) {
                block.instruction = MS_END;
                // A nonzero status with MS_END ends the phase; it is logged, yet MAIN_DONE is
                // still sent.
                block.result = 44;
            });
            ms.expect(MAIN_DONE);
            ms.answer(0);
        },
        [](AlgorithmPeer&) {});
    EXPECT_TRUE(cell.logged("(error in run_FMS_mode processing Model #5, Phase #0)"));
    EXPECT_EQ(cell.objects.ms->result, 0);  // MS_END is taken with 0, without an event
}

TEST(run_phase, UnknownControlModeIsRefusedAndThePhaseFinished) {
    Cell cell(MAIN_LIBRARY_PATH);
    // 0xC00 is a control mode the run does not know.
    cell.db.models = {one_phase_model(MODEL_NUMBER, 0xC00, {{1, SNGL_2D, 0, 1}})};
    run_model(
        cell, [](MasterPeer& ms) { EXPECT_EQ(ms.receive().result, 3005); }, [](AlgorithmPeer&) {});
    // The mode is logged as four lowercase hex digits.
    EXPECT_TRUE(cell.logged("(unknown control mode (0c00) for model #5)"));
}

TEST(run_phase, RefusedMainDoneIsLoggedWithGeneralError) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{1, SNGL_2D, 0, 1}})};
    run_model(
        cell,
        [](MasterPeer& ms) {
            ms.expect(SINGLE_ACQUISITION);
            ms.expect(MAIN_DONE);
            ms.answer(3008);
        },
        [&cell](AlgorithmPeer& al) { take_point(cell, al, 1); });
    // A refused MAIN_DONE is logged as a General error, not as a Main error like the start-up
    // failures.
    EXPECT_TRUE(cell.logged(
        " ERROR - General error (did not successfully send MAIN_DONE to Master Comm task)"));
}

TEST(run_point, AcquisitionModeOverrides) {
    struct Case {
        std::int32_t instruction;
        std::int32_t stored;
        std::int32_t sent;
        std::int32_t rate;
    };
    // Trace: AL_ACQUIRE_CONTINUOUS turns SNGL_3D into CONT_3D and SNGL_2D into CONT_2D with rate
    // code 2, while a point already CONT_2D keeps rate 0. AL_ACQUIRE_SINGLE turns CONT_2D into
    // SNGL_2D and CONT_3D into SNGL_3D, and leaves SNGL_2D as it is.
    const Case cases[] = {
        {AL_ACQUIRE_CONTINUOUS, SNGL_3D, CONT_3D, 2}, {AL_ACQUIRE_CONTINUOUS, SNGL_2D, CONT_2D, 2},
        {AL_ACQUIRE_CONTINUOUS, CONT_2D, CONT_2D, 0}, {AL_ACQUIRE_SINGLE, CONT_2D, SNGL_2D, 0},
        {AL_ACQUIRE_SINGLE, CONT_3D, SNGL_3D, 0},     {AL_ACQUIRE_SINGLE, SNGL_2D, SNGL_2D, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{6, c.stored, 0, 1}})};
        // One frame, and before it the algorithm's result word is left at NO_MORE_DATA, so a
        // continuous point ends after that frame.
        cell.sensor.frames = 1;
        cell.sensor.beforeFrame = [&cell](int) { leave_result(cell.al, NO_MORE_DATA); };
        std::int32_t sent = 0;
        std::int32_t rate = -1;
        cell.al.start([&](AlgorithmPeer& al) {
            start_up(al);
            // The algorithm asks for the point itself, so no master phase is involved.
            const ALShare data = ask_for_point(al, c.instruction, MODEL_NUMBER, 6, PARAMETER);
            sent = data.point.acquisition_mode;
            rate = data.point.rate_code;
            // The mode the main task sent decides which side of the point the script plays.
            if (sent == SNGL_2D || sent == SNGL_3D) {
                take_single_frame(al, sent == SNGL_3D);
            } else {
                await_continuous_done(al);
                al.signal();
            }
            shut_down(al);
        });
        cell.ms.start([](MasterPeer& ms) { serve_until_terminated(ms); });
        cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
        cell.startMain();
        ASSERT_TRUE(cell.waitMain());
        cell.joinPeers();
        EXPECT_EQ(cell.peerFailures(), "");
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(run_codes(cell, "MS"), Codes{});  // no SINGLE_ACQUISITION notice
    }
}

// A point no entry has, and "every point" or "every model", are refused to the master
// before anything runs: the algorithm gets no RECEIVE_DATA, and the loop waits for no
// end of the point.
TEST(run_point, PointThatNoEntryHasIsRefusedBeforeAnythingRuns) {
    struct Case {
        const char* what;
        std::int32_t model;
        std::int32_t point;
        bool queried;
    };
    // INT32_MIN and INT32_MAX probe the ends of the number range. The NONE_OR_ALL rows name no
    // single entry and are refused without a run query.
    const Case cases[] = {
        {"a point the model lacks", MODEL_NUMBER, 99, true},
        {"the smallest point number", MODEL_NUMBER, INT32_MIN, true},
        {"every point", MODEL_NUMBER, NONE_OR_ALL, false},
        {"every model", NONE_OR_ALL, 6, false},
        {"a model the database does not have", INT32_MAX, 6, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{6, SNGL_2D, 0, 1}})};
        std::int32_t masterAnswer = 0;
        cell.al.start([&k](AlgorithmPeer& al) {
            start_up(al);
            // The request is posted as AL_ACQUIRE_SINGLE for the case's model and point.
            al.post([&k](ALShare& block) {
                block.instruction = AL_ACQUIRE_SINGLE;
                block.model_number = k.model;
                block.point_number = k.point;
                block.parameter = PARAMETER;
            });
            al.receive();  // the acknowledgement
            shut_down(al);
        });
        cell.ms.start([&](MasterPeer& ms) {
            start_up(ms);
            masterAnswer = ms.receive().result;  // answered whatever the origin
            shut_down(ms);
        });
        cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
        cell.startMain();
        ASSERT_TRUE(cell.waitMain());
        cell.joinPeers();
        EXPECT_EQ(cell.peerFailures(), "") << cell.journal.text();
        // 3005 reaches the master in every case.
        EXPECT_EQ(masterAnswer, 3005);
        EXPECT_TRUE(cell.logged("(did not receive valid point information)"));
        const Codes al = cell.journal.codes("AL");
        EXPECT_EQ(std::count(al.begin(), al.end(), RECEIVE_DATA), 0);
        const Codes db = cell.journal.codes("DB");
        // One point query at start-up, and the run's when it names a point.
        EXPECT_EQ(std::count(db.begin(), db.end(), DB_GET_POINTS), k.queried ? 2 : 1);
    }
}

TEST(run_phase, FmsPointRefusedByTheAlgorithmIsNotWaitedFor) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, FMS, {{1, SNGL_2D, 0, 1}})};
    run_model(
        cell,
        [](MasterPeer& ms) {
            ms.receive();  // the phase is accepted
            ms.post([](MSShare& block) {
                block.instruction = MS_RUN_POINT;
                block.point_number = 1;
                block.parameter = PARAMETER;
                block.result = 0;
            });
            // The refusal (3005) and MAIN_DONE come at once, so the block may already
            // hold MAIN_DONE when the refusal is looked at.
            while (ms.receive().instruction != MAIN_DONE) {
            }
            ms.answer(0);
            MSShare late;
            // If no second MAIN_DONE comes within 200 ms the script goes on. Otherwise it would be
            // taken by the expect for the phase's own MAIN_DONE below.
            ms.tryReceive(late, 200ms);  // the same MAIN_DONE seen twice
            ms.post([](MSShare& block) {
                block.instruction = MS_END;
                block.result = 0;
            });
            ms.expect(MAIN_DONE);  // the phase's own
            ms.answer(0);
        },
        [](AlgorithmPeer& al) {
            al.expect(RECEIVE_DATA);
            // The algorithm refuses RECEIVE_DATA with ALGORITHM_ERROR.
            al.answer(ALGORITHM_ERROR);
        });
    EXPECT_TRUE(cell.logged("(did not successfully send RECEIVE_DATA to algorithm)"));
    // The repeated MAIN_DONE must not be logged as an unknown instruction.
    EXPECT_FALSE(cell.logged("unknown instruction"));
}

TEST(run_phase, MastersStopDuringTheFramesEndsThePointWithoutMainDone) {
    struct Case {
        const char* what;
        std::int32_t status;      // sent with MS_STOP
        std::int32_t noMoreData;  // the algorithm's answer to NO_MORE_DATA
        const char* logged;       // null: nothing is logged
    };
    // First row: the stop carries 44, the algorithm accepts NO_MORE_DATA, nothing is logged, and
    // 44 fails the point. Second row: the stop carries 0, but the algorithm refuses NO_MORE_DATA,
    // which is logged and also fails it.
    const Case cases[] = {
        {"status", 44, 0, nullptr},  // the master's status 44 is the point's result
        {"refused", 0, ALGORITHM_ERROR, "(algorithm not ready for data)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{8, CONT_2D, 0, 1}})};
        cell.sensor.frames = 10;
        cell.sensor.beforeFrame = [&cell, &c](int frame) {
            if (frame == 2) {
                cell.ms.post([&c](MSShare& block) {
                    block.instruction = MS_STOP;
                    block.result = c.status;
                });
            }
        };
        run_model(
            cell,
            [](MasterPeer& ms) {
                ms.receive();                        // the acquisition runs
                EXPECT_EQ(ms.receive().result, 0);  // the stop is answered at once
            },
            [&c](AlgorithmPeer& al) {
                al.expect(RECEIVE_DATA);
                al.answer(0);
                EXPECT_EQ(al.receive().result, NO_MORE_DATA);
                // Together with the master's status, this answer decides whether the point fails.
                al.answer(c.noMoreData);
            });
        if (c.logged == nullptr) {
            EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
        } else {
            EXPECT_TRUE(cell.logged(c.logged));
        }
        EXPECT_EQ(run_codes(cell, "MS"), (Codes{MS_RUN_PHASE, MS_STOP}));  // no MAIN_DONE
    }
}

TEST(run_phase, MastersStopOfAPointWithoutSensorsSendsNoMoreDataToNoOne) {
    Cell cell(MAIN_LIBRARY_PATH);
    // The last point field 0 leaves the point without sensors.
    cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{8, CONT_2D, 0, 0}})};
    cell.sensor.frames = 10;
    cell.sensor.beforeFrame = [&cell](int frame) {
        if (frame == 2) {
            cell.ms.post([](MSShare& block) { block.instruction = MS_STOP; });
        }
    };
    run_model(
        cell,
        [](MasterPeer& ms) {
            ms.receive();
            ms.receive();
            ms.expect(MAIN_DONE);  // the status 0 came with the stop
            ms.answer(0);
        },
        [](AlgorithmPeer& al) {
            al.expect(RECEIVE_DATA);
            al.answer(0);
            await_continuous_done(al);
            al.signal();  // finished with the point
        });
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    // A single RECEIVE_DATA: with no sensor, no NO_MORE_DATA message follows the stop, unlike a
    // point with one sensor.
    EXPECT_EQ(run_codes(cell, "AL"),
              (Codes{MODEL_START, PHASE_START, RECEIVE_DATA, PHASE_FINISHED, MODEL_FINISHED}));
}

TEST(run_phase, FailedCyclePointSkipsTheRestOfThePhase) {
    Cell cell(MAIN_LIBRARY_PATH);
    // A continuous point with two sensors is refused: the single point after it is
    // never run, and MAIN_DONE is skipped.
    cell.db.models = {
        one_phase_model(MODEL_NUMBER, CYCLE, {{1, CONT_2D, 0, 2}, {2, SNGL_2D, 0, 1}})};
    run_model(
        cell, [](MasterPeer& ms) { EXPECT_EQ(ms.receive().result, 3005); },
        [](AlgorithmPeer& al) {
            al.expect(RECEIVE_DATA);
            al.answer(0);
        });
    EXPECT_TRUE(cell.logged("(too many continuous synchronous points)"));
    EXPECT_EQ(run_codes(cell, "AL"),
              (Codes{MODEL_START, PHASE_START, RECEIVE_DATA, PHASE_FINISHED, MODEL_FINISHED}));
    // Nothing reached the driver, not even the first point.
    EXPECT_TRUE(cell.driver->acquisitions().empty());
}

// The peers below are real tasks: they block on their event and read the block after
// they wake.

TEST(run_phase, FmsPointRefusalReachesTheMasterWithMainDoneHoweverLateItReads) {
    // Read delays of 0, 5 and 20 ms after the wake.
    for (const std::chrono::milliseconds delay : {0ms, 5ms, 20ms}) {
        SCOPED_TRACE(delay.count());
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, FMS, {{1, SNGL_2D, 0, 1}})};
        // The master reads its block only after the delay, by which time the main task may have
        // rewritten it.
        cell.ms.wakeAndRead([delay] { return delay; });
        std::int32_t carried = -1;
        run_model(
            cell,
            [&carried](MasterPeer& ms) {
                ms.receive();  // the phase is accepted
                ms.post([](MSShare& block) {
                    block.instruction = MS_RUN_POINT;
                    block.point_number = 1;
                    block.parameter = PARAMETER;
                    block.result = 0;
                });
                // The refusal and MAIN_DONE come at once: a late read sees MAIN_DONE only.
                carried = ms.expectUntil(MAIN_DONE).result;
                ms.answer(0);
                ms.quiet(100ms);  // the same MAIN_DONE seen twice
                ms.post([](MSShare& block) {
                    block.instruction = MS_END;
                    block.result = 0;
                });
                ms.expectUntil(MAIN_DONE);  // the phase's own
                ms.answer(0);
            },
            [](AlgorithmPeer& al) {
                al.expect(RECEIVE_DATA);
                al.answer(ALGORITHM_ERROR);
            });
        // The refusal's status 3005 must still be carried by the MAIN_DONE the master finally
        // reads.
        EXPECT_EQ(carried, 3005);
        EXPECT_TRUE(cell.logged("(did not successfully send RECEIVE_DATA to algorithm)"));
    }
}

TEST(run_phase, FmsPointStoppedByTheMasterWithAStatusIsFollowedByTheAlgorithmsFinished) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, FMS, {{8, CONT_2D, 0, 1}})};
    // Both peers read their blocks only after waking.
    cell.ms.wakeAndRead();
    cell.al.wakeAndRead();
    cell.sensor.frames = 10;
    cell.sensor.beforeFrame = [&cell](int frame) {
        if (frame == 2) {
            cell.ms.post([](MSShare& block) {
                block.instruction = MS_STOP;
                block.result = 44;
            });
        }
    };
    run_model(
        cell,
        [](MasterPeer& ms) {
            ms.receive();  // the phase is accepted
            ms.post([](MSShare& block) {
                block.instruction = MS_RUN_POINT;
                block.point_number = 8;
                block.parameter = PARAMETER;
                block.result = 0;
            });
            ms.expectUntil(MAIN_DONE);  // after the acquisition's answers
            ms.answer(0);
            ms.post([](MSShare& block) {
                block.instruction = MS_END;
                block.result = 0;
            });
            ms.expectUntil(MAIN_DONE);
            ms.answer(0);
        },
        [](AlgorithmPeer& al) {
            al.expect(RECEIVE_DATA);
            al.answer(0);
            // After the stop the algorithm gets NO_MORE_DATA; its journal counts that message as a
            // second RECEIVE_DATA, as the check below shows.
            EXPECT_EQ(al.receive().result, NO_MORE_DATA);
            al.answer(0);
            // The algorithm takes its time with the frames, then has finished.
            std::this_thread::sleep_for(50ms);
            // This signal ends the point, and PHASE_FINISHED must come after it.
            al.signal();
        });
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    EXPECT_EQ(run_codes(cell, "AL"), (Codes{MODEL_START, PHASE_START, RECEIVE_DATA, RECEIVE_DATA,
                                            PHASE_FINISHED, MODEL_FINISHED}));
}

TEST(run_phase, PhaseTheModelLacksIsRefusedLikeAFailedPhaseQuery) {
    struct Case {
        std::int32_t controlMode;
        std::int32_t phase;
    };
    // Phase 2, which the model lacks, and "every phase", which names none.
    for (const Case k : {Case{CYCLE, 2}, Case{FMS, 2}, Case{CYCLE, NONE_OR_ALL}}) {
        const std::int32_t controlMode = k.controlMode;
        SCOPED_TRACE(controlMode);
        SCOPED_TRACE(k.phase);
        Cell cell(MAIN_LIBRARY_PATH);
        TestModel model = one_phase_model(MODEL_NUMBER, controlMode, {{1, SNGL_2D, 0, 1}});
        model.number_of_phases = 3;  // the database has its phase 0 only
        cell.db.models = {model};
        cell.ms.wakeAndRead();
        MSShare refusal{};
        // The master first asks for the lacking phase and takes the refusal, then asks for phase
        // 0.
        cell.ms.start([&refusal, k](MasterPeer& ms) {
            start_up(ms);
            ms.expect(SET_MACHINE_STATE);
            ms.answer(0);
            run_phase(ms, MODEL_NUMBER, k.phase, PARAMETER);
            refusal = ms.receive();
            run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
            // After the refusal, asking for phase 0 gets an answer whose argument is MODEL_DONE.
            EXPECT_EQ(ms.receive().argument, MODEL_DONE);
            shut_down(ms);
        });
        cell.al.start([](AlgorithmPeer& al) {
            start_up(al);
            EXPECT_EQ(set_machine_state(al, ON_LINE), 0);
            // The algorithm sees the model start and finish but no phase at all.
            al.expect(MODEL_START);
            al.answer(0);
            al.expect(MODEL_FINISHED);
            al.answer(0);
            shut_down(al);
        });
        cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
        cell.startMain();
        ASSERT_TRUE(cell.waitMain());
        cell.joinPeers();
        EXPECT_EQ(cell.peerFailures(), "") << cell.journal.text();
        EXPECT_EQ(refusal.instruction, MS_RUN_PHASE);
        EXPECT_EQ(refusal.result, 3005);
        // A refused FMS phase is not reported as accepted.
        EXPECT_NE(refusal.argument, FMS_PHASE_ACCEPTED);
        EXPECT_TRUE(cell.logged("(did not receive valid phase information)"));
        EXPECT_EQ(run_codes(cell, "AL"), (Codes{MODEL_START, MODEL_FINISHED}));
        EXPECT_EQ(run_codes(cell, "MS"), (Codes{MS_RUN_PHASE, MS_RUN_PHASE}));  // no MAIN_DONE
    }
}

TEST(run_phase, ShutdownAskedDuringARunIsServedOnceTheRunHasEnded) {
    struct Case {
        const char* when;
        TestPoint point;
    };
    const Case cases[] = {
        {"with the end of the point, before PHASE_FINISHED", {1, SNGL_2D, 0, 1}},
        {"during the frames of a point the master stops", {8, CONT_2D, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {c.point})};
        cell.ms.wakeAndRead();
        cell.al.wakeAndRead();
        const bool continuous = c.point.acquisition_mode == CONT_2D;
        cell.sensor.frames = 10;
        // Before frame 2 the hook sends AL_SHUTDOWN on the algorithm's behalf, and before frame 3
        // it posts the master's stop, so both arrive while the point is running.
        cell.sensor.beforeFrame = [&cell](int frame) {
            if (frame == 2) {
                cell.al.send(AL_SHUTDOWN);
            } else if (frame == 3) {
                cell.ms.post([](MSShare& block) { block.instruction = MS_STOP; });
            }
        };
        std::atomic<bool> online{false};
        cell.ms.start([&online](MasterPeer& ms) {
            start_up(ms);
            ms.expect(SET_MACHINE_STATE);
            ms.answer(0);
            poll_until([&online] { return online.load(); });
            run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
            // Skips any notices until MAIN_DONE.
            expect_after_notices(ms, MAIN_DONE);
            ms.answer(0);
            // Reaching MS_TERMINATE shows the shutdown was served once the run had ended.
            ms.expectUntil(MS_TERMINATE);
            ms.answer(0);
        });
        cell.al.start([continuous, &online](AlgorithmPeer& al) {
            start_up(al);
            EXPECT_EQ(set_machine_state(al, ON_LINE), 0);
            online = true;
            start_phase(al);
            al.expect(RECEIVE_DATA);
            al.answer(0);
            if (continuous) {
                EXPECT_EQ(al.receive().result, NO_MORE_DATA);  // the master stopped the frames
                al.answer(0);
                // Waits until the main task has taken the block before signalling, so the signal
                // is not merged with the answer.
                al.awaitTaken();
                al.signal();  // finished with the point
            } else {
                al.awaitTaken();  // its answer is not one wake with its request
                al.send(AL_REQUEST_SCAN);
                al.receive();
                // One signal for both: its "finished" and the shutdown.
                al.send(AL_SHUTDOWN);
            }
            al.expect(PHASE_FINISHED);
            al.answer(0);
            al.expect(MODEL_FINISHED);
            al.answer(0);
            al.receive();  // the answer to the shutdown, once the run has ended
        });
        cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
        cell.startMain();
        ASSERT_TRUE(cell.waitMain());
        cell.joinPeers();
        EXPECT_EQ(cell.peerFailures(), "") << cell.journal.text();
        EXPECT_FALSE(cell.logged("unknown instruction")) << cell.errors().front();
        const Codes db = cell.journal.codes("DB");
        EXPECT_EQ(db.back(), DB_TERMINATE);  // the tasks were stopped
    }
}

TEST(run_phase, MasterStopsAStreamWhoseFramesHaveStopped) {
    // Zero frames or two; either way the sensor's stream has stopped before the master's stop
    // arrives.
    for (const int frames : {0, 2}) {
        SCOPED_TRACE(frames);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{8, CONT_2D, 0, 1}})};
        cell.ms.wakeAndRead();
        cell.sensor.frames = frames;
        MSShare stopped{};
        run_model(
            cell,
            [frames, &stopped](MasterPeer& ms) {
                EXPECT_EQ(ms.receive().argument, CONT_2D);  // the acquisition runs
                // Every frame the sensor had was forwarded; no more come.
                EXPECT_TRUE(
                    poll_until([frames] { return win32ctl::counts(MN_SENSOR_TO_AL).sets == frames; }));
                ms.post([](MSShare& block) {
                    block.instruction = MS_STOP;
                    block.result = 0;
                });
                // The stop is answered with 0 even though no frame is pending.
                stopped = ms.receive();
                ms.expectUntil(MAIN_DONE);
                ms.answer(0);
            },
            [](AlgorithmPeer& al) {
                al.expect(RECEIVE_DATA);
                al.answer(0);
                EXPECT_EQ(al.receive().result, NO_MORE_DATA);
                al.answer(0);
                al.awaitTaken();
                al.signal();  // finished with the point
            });
        EXPECT_EQ(stopped.instruction, MS_STOP);
        EXPECT_EQ(stopped.result, 0);
        EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
        // Trace: with 2 frames, the two forwarded frames plus the stop make 3 sets; with 0 frames
        // only the stop's single set remains.
        EXPECT_EQ(win32ctl::counts(MN_SENSOR_TO_AL).sets, frames + 1);  // and the stop
    }
}

TEST(run_phase, AlgorithmNotReadyInAMasterLedRunTakesTheMastersStopBeforeItFails) {
    for (const std::chrono::milliseconds delay : {0ms, 20ms}) {
        SCOPED_TRACE(delay.count());
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{8, CONT_2D, 0, 1}})};
        cell.ms.wakeAndRead([delay] { return delay; });
        cell.sensor.frames = 10;
        cell.sensor.beforeFrame = [&cell](int frame) {
            if (frame == 2) {
                // Before frame 2 the algorithm's result word is left at ALGORITHM_ERROR, so the
                // next frame is refused.
                leave_result(cell.al, ALGORITHM_ERROR);
            }
        };
        MSShare stopped{};
        run_model(
            cell,
            [&cell, &stopped](MasterPeer& ms) {
                ms.receive();  // the acquisition runs
                // The master waits until the main task has marked the data done, then sends its
                // stop.
                await_continuous_done(cell.al);
                ms.post([](MSShare& block) {
                    block.instruction = MS_STOP;
                    block.result = 0;
                });
                stopped = ms.receive();
                // The point failed: no MAIN_DONE.
            },
            [](AlgorithmPeer& al) {
                al.expect(RECEIVE_DATA);
                al.answer(0);
            });
        // The stop is still answered with 0 before the point fails.
        EXPECT_EQ(stopped.result, 0);
        EXPECT_TRUE(cell.logged("(algorithm not ready for data)"));
        // The master's stop is taken as a stop, not logged as an unknown instruction.
        EXPECT_FALSE(cell.logged("unknown instruction"));
        EXPECT_EQ(run_codes(cell, "MS"), (Codes{MS_RUN_PHASE, MS_STOP}));
    }
}
