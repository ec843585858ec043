/*
 * Runs the main task's instruction loop in a Cell against three scripted peers (algorithm, master
 * and locator), each script on its own thread. Each test goes through `run`, which starts the
 * peers and the main task, waits for the main task to return, joins the peers and checks that no
 * script failed. The test then inspects what the main task logged and the per-peer journals of
 * instruction codes. The tests cover refusals answered with 3005, machine-state requests forwarded
 * to the master only when the state changes, and the order in which models and phases are started
 * and finished. They also cover failures that end the loop; those runs pass `shutDown` false
 * because no shut-down follows.
 */
#include "InstructionLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include "Cell.h"
#include "CellTask.h"

using namespace cellpeers;
using namespace std::chrono_literals;

namespace {

using Codes = std::vector<std::int32_t>;

// Builds a CYCLE model with no phase points, so running any of its phases acquires nothing. The
// algorithm then sees only PHASE_START and PHASE_FINISHED, and the master only MAIN_DONE.
TestModel model_with_phases(std::int32_t number, std::int32_t phases) {
    TestModel model;
    model.number = number;
    model.number_of_phases = phases;
    model.control_mode = CYCLE;
    model.phase_points = {};  // an empty phase: PHASE_START, MAIN_DONE, PHASE_FINISHED
    return model;
}

// Starts the cell with the scripts given; the locator only takes part in the start-up
// and, unless the loop ends without it, the shut-down.
void run(Cell& cell, std::function<void(AlgorithmPeer&)> algorithm,
         std::function<void(MasterPeer&)> master, bool shutDown = true) {
    // All three scripts are started before the main task. The locator must run even in a test that
    // never names it, since it takes part in the start-up.
    cell.al.start(std::move(algorithm));
    cell.ms.start(std::move(master));
    // When the loop ends on a failure there is no shut-down to serve. A locator serving until
    // terminated would then wait for a termination that never comes, so it only does the start-up.
    if (shutDown) {
        cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
    } else {
        cell.lr.start([](LocatorPeer& lr) { start_up(lr); });
    }
    cell.startMain();
    // An ASSERT in a void helper returns from `run` only, not from the test. If the main task does
    // not return, the peers are not joined here.
    ASSERT_TRUE(cell.waitMain());
    cell.joinPeers();
    // An empty string means every peer script ran to its end without a mismatch. Any failed expect
    // inside a script shows up here.
    EXPECT_EQ(cell.peerFailures(), "");
}

// `std::count` gives a `ptrdiff_t`; it is narrowed to compare directly against the `int32_t`
// expectations below.
std::int32_t count(const Codes& codes, std::int32_t code) {
    return static_cast<std::int32_t>(std::count(codes.begin(), codes.end(), code));
}

// The algorithm task's part of an empty phase.
void take_empty_phase(AlgorithmPeer& al) {
    // Both instructions are answered with 0. `expect` checks the next instruction in turn, so a
    // PHASE_FINISHED arriving before PHASE_START fails the script.
    al.expect(PHASE_START);
    al.answer(0);
    al.expect(PHASE_FINISHED);
    al.answer(0);
}

}  // namespace

TEST(instruction_loop, RunPhaseBeforeAnyMachineStateIsRefused) {
    Cell cell(MAIN_LIBRARY_PATH);
    run(
        cell,
        [](AlgorithmPeer& al) {
            start_up(al);
            // The pause lets the master's phase request reach the main task and be refused before
            // the algorithm shuts the cell down.
            std::this_thread::sleep_for(100ms);
            shut_down(al);
        },
        [](MasterPeer& ms) {
            start_up(ms);
            run_phase(ms, 1, 0, 0);
            EXPECT_EQ(ms.receive().result, 3005);
            shut_down(ms);  // the loop went on
        });
    EXPECT_TRUE(cell.logged("main:"));
    EXPECT_TRUE(cell.logged("(machine state is not ON-LINE)"));
}

// A request for the state the cell already holds is acknowledged without going to the master. The
// master script therefore expects only two SET_MACHINE_STATE instructions: ON_LINE, then OFF_LINE.
TEST(instruction_loop, MachineStateAlreadyHeldIsNotSentAgain) {
    Cell cell(MAIN_LIBRARY_PATH);
    std::int32_t second = 0;
    run(
        cell,
        [&second](AlgorithmPeer& al) {
            start_up(al);
            EXPECT_EQ(set_machine_state(al, ON_LINE), 0);
            // The result word is preset to 77. Because the repeated ON_LINE is not answered,
            // `set_machine_state` returns that untouched 77.
            leave_result(al, 77);
            second = set_machine_state(al, ON_LINE);
            EXPECT_EQ(set_machine_state(al, OFF_LINE), 0);
            shut_down(al);
        },
        [](MasterPeer& ms) {
            start_up(ms);
            EXPECT_EQ(ms.expect(SET_MACHINE_STATE).argument, ON_LINE);
            ms.answer(0);
            EXPECT_EQ(ms.expect(SET_MACHINE_STATE).argument, OFF_LINE);
            ms.answer(0);
            shut_down(ms);
        });
    EXPECT_EQ(second, 77);  // the result word was left alone
    // The streamed `front()` is evaluated only when the expectation fails, that is, only when
    // `errors()` is not empty.
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
}

TEST(instruction_loop, RefusedOrUnknownMachineStateIsAnswered3005) {
    Cell cell(MAIN_LIBRARY_PATH);
    run(
        cell,
        [](AlgorithmPeer& al) {
            start_up(al);
            // From the initial state the master answers the OFF_LINE request with 3008, and the
            // algorithm gets 3005. The unknown state 1002 never reaches the master: it is logged
            // in hex as 03ea and also answered 3005.
            EXPECT_EQ(set_machine_state(al, OFF_LINE), 3005);
            EXPECT_EQ(set_machine_state(al, 1002), 3005);
            shut_down(al);
        },
        [](MasterPeer& ms) {
            start_up(ms);
            // Only one SET_MACHINE_STATE reaches the master, which confirms that the unknown state
            // was refused by the main task alone.
            ms.expect(SET_MACHINE_STATE);
            ms.answer(3008);
            shut_down(ms);
        });
    EXPECT_TRUE(cell.logged("(master communication task did not go ON-LINE)"));
    EXPECT_TRUE(cell.logged("(unknown instruction (03ea) sent from Master Comm task)"));
}

TEST(instruction_loop, UnknownInstructionsAreAnswered3005AndTheLoopGoesOn) {
    Cell cell(MAIN_LIBRARY_PATH);
    run(
        cell,
        [](AlgorithmPeer& al) {
            start_up(al);
            // 0x120 and 0x150 are codes the loop does not serve. The log shows them as four hex
            // digits, and each sender gets 3005.
            al.send(0x120);
            EXPECT_EQ(al.receive().result, 3005);
            // The pause keeps the algorithm's shut-down from overtaking the master's unknown
            // instruction.
            std::this_thread::sleep_for(100ms);
            shut_down(al);
        },
        [](MasterPeer& ms) {
            start_up(ms);
            ms.send(0x150);
            EXPECT_EQ(ms.receive().result, 3005);
            shut_down(ms);
        });
    EXPECT_TRUE(cell.logged("(unknown instruction (0120) sent from Application task)"));
    EXPECT_TRUE(cell.logged("(unknown instruction (0150) sent from Master Comm task)"));
}

// Phase 1 starts the model once, and phases 1 and 2 each run as an empty phase. Phase 0 finishes
// the model, and the master receives MODEL_DONE with result 0 in the same exchange.
TEST(instruction_loop, ThreePhaseModelIsStartedOnceAndFinishedByPhaseZero) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with_phases(6, 3)};
    cell.db.models[0].other_phases = {1, 2};
    run(
        cell,
        [](AlgorithmPeer& al) {
            start_up(al);
            set_machine_state(al, ON_LINE);
            const ALShare start = al.expect(MODEL_START);
            EXPECT_EQ(start.model.number, 6);
            EXPECT_EQ(start.model.number_of_phases, 3);
            al.answer(0);
            take_empty_phase(al);
            take_empty_phase(al);
            EXPECT_EQ(al.expect(MODEL_FINISHED).model_number, 6);
            al.answer(0);
            shut_down(al);
        },
        [](MasterPeer& ms) {
            start_up(ms);
            ms.expect(SET_MACHINE_STATE);
            ms.answer(0);
            for (std::int32_t phase : {1, 2}) {
                run_phase(ms, 6, phase, 0);
                ms.expect(MAIN_DONE);  // no answer to the phase instruction itself
                ms.answer(0);
            }
            run_phase(ms, 6, 0, 0);
            // `receive` rather than `expect`: the final phase's outcome comes back in the argument
            // and result words of the master's own request.
            const MSShare done = ms.receive();
            EXPECT_EQ(done.argument, MODEL_DONE);
            EXPECT_EQ(done.result, 0);
            shut_down(ms);
        });
    const Codes al = cell.journal.codes("AL");
    EXPECT_EQ(count(al, MODEL_START), 1);
    EXPECT_EQ(count(al, PHASE_START), 2);
    EXPECT_EQ(count(al, MODEL_FINISHED), 1);
    // Phase 2 and phase 0 reuse the started model, so they query the database no further.
    EXPECT_EQ(count(cell.journal.codes("DB"), DB_GET_MODELS), 2);  // start-up and the one start
}

// For a two-phase model, asking phase 0 first goes straight from MODEL_START to MODEL_FINISHED
// without running any phase.
TEST(instruction_loop, MultiphaseModelAskedWithPhaseZeroFirstIsFinishedAtOnce) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with_phases(6, 2)};
    run(
        cell,
        [](AlgorithmPeer& al) {
            start_up(al);
            set_machine_state(al, ON_LINE);
            al.expect(MODEL_START);
            al.answer(0);
            al.expect(MODEL_FINISHED);
            al.answer(0);
            shut_down(al);
        },
        [](MasterPeer& ms) {
            start_up(ms);
            ms.expect(SET_MACHINE_STATE);
            ms.answer(0);
            run_phase(ms, 6, 0, 0);
            EXPECT_EQ(ms.receive().argument, MODEL_DONE);
            shut_down(ms);
        });
    EXPECT_EQ(count(cell.journal.codes("AL"), PHASE_START), 0);
}

// A one-phase model is started by phase 1, then refused because phase 0 was expected. The loop
// ends, so neither peer shuts down.
TEST(instruction_loop, OnePhaseModelAskedWithAnotherPhaseEndsTheLoop) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with_phases(5, 1)};
    run(
        cell,
        [](AlgorithmPeer& al) {
            start_up(al);
            set_machine_state(al, ON_LINE);
            al.expect(MODEL_START);
            al.answer(0);
            // The algorithm checks that nothing further is sent to it once the loop has ended.
            EXPECT_TRUE(al.quiet(200ms));
        },
        [](MasterPeer& ms) {
            start_up(ms);
            ms.expect(SET_MACHINE_STATE);
            ms.answer(0);
            run_phase(ms, 5, 1, 0);
            EXPECT_EQ(ms.receive().result, 3005);
        },
        false);
    EXPECT_TRUE(cell.logged("(Did not receive Phase 0 for Model #5)"));
    EXPECT_EQ(cell.journal.codes("DB").back(), DB_GET_MODELS);  // no stop_tasks
}

TEST(instruction_loop, FailedModelStartAnswersTheMasterAndEndsTheLoop) {
    struct Case {
        const char* what;
        std::int32_t dbStatus;
        std::int32_t algorithmResult;
        const char* message;
    };
    // Each case gives the status the database returns to DB_GET_MODELS, the algorithm's answer to
    // MODEL_START, and the message expected in the log. Example: dbStatus 0 sets `started` true,
    // and the algorithm answers MODEL_START with 3010. The master then gets 3005 and the loop ends
    // with exactly one error logged.
    const Case cases[] = {
        {"algorithm", 0, 3010, "(did not successfully send MODEL_START to algorithm)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {model_with_phases(5, 1)};
        cell.db.statusOf[DB_GET_MODELS] = c.dbStatus;
        const bool started = c.dbStatus == 0;
        run(
            cell,
            [&c, started](AlgorithmPeer& al) {
                start_up(al);
                set_machine_state(al, ON_LINE);
                if (started) {
                    al.expect(MODEL_START);
                    al.answer(c.algorithmResult);
                }
            },
            [](MasterPeer& ms) {
                start_up(ms);
                ms.expect(SET_MACHINE_STATE);
                ms.answer(0);
                run_phase(ms, 5, 0, 0);
                EXPECT_EQ(ms.receive().result, 3005);
            },
            false);
        EXPECT_TRUE(cell.logged(c.message));
        EXPECT_EQ(cell.errors().size(), 1u);
        // The model query is the last database instruction, so nothing else was sent to the
        // database after the failure.
        EXPECT_EQ(cell.journal.codes("DB").back(), DB_GET_MODELS);
    }
}

// MODEL_FINISHED answered 3010 after a full phase ends the loop. MAIN_DONE has already gone to the
// master by then, so the master script stops there.
TEST(instruction_loop, RefusedModelFinishedEndsTheLoopWithGeneralError) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with_phases(5, 1)};
    run(
        cell,
        [](AlgorithmPeer& al) {
            start_up(al);
            set_machine_state(al, ON_LINE);
            al.expect(MODEL_START);
            al.answer(0);
            take_empty_phase(al);
            al.expect(MODEL_FINISHED);
            al.answer(3010);
        },
        [](MasterPeer& ms) {
            start_up(ms);
            ms.expect(SET_MACHINE_STATE);
            ms.answer(0);
            run_phase(ms, 5, 0, 0);
            ms.expect(MAIN_DONE);
            ms.answer(0);
        },
        false);
    EXPECT_TRUE(cell.logged(
        " ERROR - General error (did not successfully send MODEL_FINISHED to algorithm)"));
    // The phase query is the last database instruction seen; the refused finish sent no further
    // instruction to the database.
    EXPECT_EQ(cell.journal.codes("DB").back(), DB_GET_PHASES);
}

TEST(instruction_loop, FailedPointRunIsNotFollowedByAWaitForItsEnd) {
    Cell cell(MAIN_LIBRARY_PATH);
    TestModel model = model_with_phases(5, 1);
    // The point's fields appear to give its number (2) and its SNGL_2D mode; the remaining two
    // values are passed unchanged.
    model.points = {{2, SNGL_2D, 0, 1}};
    cell.db.models = {model};
    cell.db.statusOf[DB_GET_POINTS] = 3003;  // at start-up not read; in the run a failure
    // The master's notice is not awaited by the main task, so the shut-down waits until
    // the master has taken it: the next exchange with the master resets its answer word.
    std::promise<void> taken;
    std::future<void> takenByMaster = taken.get_future();
    run(
        cell,
        [&takenByMaster](AlgorithmPeer& al) {
            start_up(al);
            al.post([](ALShare& block) {
                block.instruction = AL_ACQUIRE_SINGLE;
                block.model_number = 5;
                block.point_number = 2;
            });
            al.receive();  // the acknowledgement; no RECEIVE_DATA follows
            // The wait is bounded at five seconds, so a master that never takes the notice delays
            // the shut-down but does not hang the test.
            takenByMaster.wait_for(std::chrono::seconds(5));
            shut_down(al);  // served at once: the loop is back at its wait
        },
        [&taken](MasterPeer& ms) {
            start_up(ms);
            EXPECT_EQ(ms.receive().result, 3005);  // answered whatever the origin
            taken.set_value();
            shut_down(ms);
        });
    EXPECT_TRUE(cell.logged("(did not receive valid point information)"));
    EXPECT_EQ(count(cell.journal.codes("AL"), RECEIVE_DATA), 0);
}

// After the acknowledgement the algorithm overwrites `point_number` with 99. RECEIVE_DATA must
// still carry the point it asked for, so the main task has to keep the request it read before
// acknowledging.
TEST(instruction_loop, PointAskedForIsTheOneRunEvenWhenTheBlockIsReusedAtOnce) {
    Cell cell(MAIN_LIBRARY_PATH);
    TestModel model = model_with_phases(5, 1);
    for (std::int32_t point = 1; point <= 5; ++point) {
        model.points.push_back({point, SNGL_2D, 0, 1});
    }
    // Point 99 exists in the model, so a main task that read the overwritten word would run a
    // valid point. That read would then show up as 99 in `received` instead of failing elsewhere.
    model.points.push_back({99, SNGL_2D, 0, 1});
    cell.db.models = {model};
    std::vector<std::int32_t> received;
    run(
        cell,
        [&received](AlgorithmPeer& al) {
            start_up(al);
            for (std::int32_t point = 1; point <= 5; ++point) {
                al.post([point](ALShare& block) {
                    block.instruction = AL_ACQUIRE_SINGLE;
                    block.model_number = 5;
                    block.point_number = point;
                    // `parameter` varies with the point, so each request differs in more than its
                    // point number.
                    block.parameter = point;
                });
                al.receive();  // the acknowledgement: the block is the algorithm task's again
                al.write([](ALShare& block) { block.point_number = 99; });
                received.push_back(al.expect(RECEIVE_DATA).point.number);
                al.answer(0);
                take_single_frame(al, false);
            }
            shut_down(al);
        },
        [](MasterPeer& ms) { serve_until_terminated(ms); });
    EXPECT_EQ(received, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
}

// A model the database refuses or does not have, and "every model", are refused with
// 3005 before anything runs, and the loop goes on: the next phase runs and the cell
// still shuts down.
TEST(instruction_loop, RefusedModelIsAnsweredAndTheLoopGoesOn) {
    // `queried` tells whether the refused number is looked up in the database at all. NONE_OR_ALL
    // is refused without a query.
    struct Case {
        const char* what;
        std::int32_t model;
        std::int32_t dbStatus;
        bool queried;
    };
    const Case cases[] = {
        {"a model the database does not have", 8, 0, true},
        {"the largest number", INT32_MAX, 0, true},
        {"every model", NONE_OR_ALL, 0, false},
        {"a query the database refuses", 5, 3006, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {model_with_phases(5, 1), model_with_phases(6, 1)};
        if (k.dbStatus != 0) {
            cell.db.statusOf[DB_GET_MODELS] = k.dbStatus;
        }
        // `online` holds the master back until the algorithm has its machine-state answer.
        // `served` holds the algorithm's shut-down back until the master has its answers.
        std::atomic<bool> online{false};
        std::atomic<bool> served{false};  // the master has what it asked for
        std::int32_t refusal = 0;
        run(
            cell,
            [&online, &served, &k](AlgorithmPeer& al) {
                start_up(al);
                set_machine_state(al, ON_LINE);
                online = true;
                // When the database refuses every DB_GET_MODELS, model 6 cannot start either, so
                // the algorithm only waits.
                if (k.dbStatus == 0) {
                    // The next phase, of model 6, runs.
                    EXPECT_EQ(al.expect(MODEL_START).model.number, 6);
                    al.answer(0);
                    take_empty_phase(al);
                    al.expect(MODEL_FINISHED);
                    al.answer(0);
                }
                poll_until([&served] { return served.load(); });
                shut_down(al);
            },
            [&online, &served, &refusal, &k](MasterPeer& ms) {
                start_up(ms);
                ms.expect(SET_MACHINE_STATE);
                ms.answer(0);
                poll_until([&online] { return online.load(); });
                run_phase(ms, k.model, 0, 0);
                refusal = ms.receive().result;
                if (k.dbStatus == 0) {
                    run_phase(ms, 6, 0, 0);
                    ms.expect(MAIN_DONE);
                    ms.answer(0);
                }
                served = true;
                shut_down(ms);
            });
        EXPECT_EQ(refusal, 3005);
        EXPECT_TRUE(cell.logged("(unable to query database)"));
        const Codes db = cell.journal.codes("DB");
        // Example counts: a missing model 8 gives 1 + 1 + 1 = 3; "every model" gives 0 + 1 + 1 =
        // 2; a refusing database gives 1 + 1 + 0 = 2.
        EXPECT_EQ(count(db, DB_GET_MODELS), (k.queried ? 1 : 0) + 1 /* start-up */ +
                                                (k.dbStatus == 0 ? 1 : 0));
        // Exactly one termination shows that the cell still shut down after the refusal.
        EXPECT_EQ(count(db, DB_TERMINATE), 1);
        const Codes al = cell.journal.codes("AL");
        EXPECT_EQ(count(al, MODEL_START), k.dbStatus == 0 ? 1 : 0);
    }
}

TEST(instruction_loop, MachineStateRefusedByTheMasterKeepsTheOldState) {
    Cell cell(MAIN_LIBRARY_PATH);
    run(
        cell,
        [](AlgorithmPeer& al) {
            start_up(al);
            EXPECT_EQ(set_machine_state(al, ON_LINE), 0);
            // The master answers OFF_LINE with 3008, so the request is refused and the held state
            // stays ON_LINE.
            EXPECT_EQ(set_machine_state(al, OFF_LINE), 3005);
            // Still ON-LINE: asked again, nothing goes to the master.
            al.post([](ALShare& block) {
                block.instruction = AL_MACHINE_STATE;
                block.machine_state = ON_LINE;
                // The result word is preset to 77. An unchanged state goes to no one, so this
                // value comes back as the acknowledgement.
                block.result = 77;
            });
            EXPECT_EQ(al.receive().result, 77);  // acknowledged without an answer
            shut_down(al);
        },
        [](MasterPeer& ms) {
            start_up(ms);
            EXPECT_EQ(ms.expect(SET_MACHINE_STATE).argument, ON_LINE);
            ms.answer(0);
            EXPECT_EQ(ms.expect(SET_MACHINE_STATE).argument, OFF_LINE);
            ms.answer(3008);
            shut_down(ms);
        });
    // Only the first two requests reached the master; the third, for the state already held, did
    // not.
    EXPECT_EQ(count(cell.journal.codes("MS"), SET_MACHINE_STATE), 2);
}

TEST(instruction_loop, InstructionSentWithTheAnswerBeforeTheMainTaskWaitsIsServed) {
    // The master answers MAIN_DONE and asks for the next run once the main task took the
    // answer's set: the main task may read the block after the instruction was written,
    // and its own set then comes later. (Before, the master sent both at once: two sets
    // in one wake, which the protocol cannot tell from one; see main/src/README.md.)
    constexpr int RUNS = 100;
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with_phases(6, 1)};
    // Both peers are set to wake and then read their block, rather than reading it at once.
    cell.ms.wakeAndRead();
    cell.al.wakeAndRead();
    // The master starts once the algorithm has its answer: a real algorithm task that
    // read that answer late would find the model's start in its place.
    std::atomic<bool> online{false};
    run(
        cell,
        [&online](AlgorithmPeer& al) {
            start_up(al);
            set_machine_state(al, ON_LINE);
            online = true;
            for (int k = 0; k < RUNS; ++k) {
                al.expect(MODEL_START);
                al.answer(0);
                take_empty_phase(al);
                al.expect(MODEL_FINISHED);
                al.answer(0);
            }
            shut_down(al);
        },
        [&online](MasterPeer& ms) {
            start_up(ms);
            ms.expect(SET_MACHINE_STATE);
            ms.answer(0);
            poll_until([&online] { return online.load(); });
            run_phase(ms, 6, 0, 0);
            for (int k = 0; k < RUNS; ++k) {
                // `expectUntil` skips other wakes until MAIN_DONE shows up in the block.
                ms.expectUntil(MAIN_DONE);
                ms.answer(0);
                if (k + 1 < RUNS) {
                    // The next phase is asked only once the main task has taken the answer, so the
                    // answer and the instruction come with separate sets.
                    ms.awaitTaken();
                    run_phase(ms, 6, 0, 0);
                }
            }
            // The master ends by answering the termination itself instead of calling `shut_down`.
            ms.expectUntil(MS_TERMINATE);
            ms.answer(0);
        });
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    // Each of the hundred runs finished its model exactly once.
    EXPECT_EQ(count(cell.journal.codes("AL"), MODEL_FINISHED), RUNS);
}
