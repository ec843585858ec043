// The main task with peers that act as independent tasks do: they read their block
// after they wake, send an instruction at any moment of a run, read notices late and
// ask for streams back to back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <thread>

#include "Cell.h"
#include "CellTask.h"
#include "process.h"
#include "win32_control.h"

using namespace cellpeers;
using namespace std::chrono_literals;

namespace {

using Codes = std::vector<std::int32_t>;

constexpr std::int32_t MODEL_NUMBER = 5;
constexpr std::int32_t PARAMETER = 31;

// The master's part once the phase went out: answers every request with 0 and takes
// every notice (take_notice), until its termination; keeps what it read. A wake that
// shows the request it answered last (`answered`, at first the one answered before),
// its answer 0 still in the result word, is the set of a word it read already: the
// master read later than the next word.
void serve_master(MasterPeer& ms, std::vector<MSShare>* seen = nullptr,
                  std::int32_t answered = 0) {
    for (;;) {
        const MSShare block = ms.receive();
        if (block.instruction == answered && block.result == 0) {
            continue;
        }
        if (seen != nullptr) {
            seen->push_back(block);
        }
        if (block.instruction == SINGLE_ACQUISITION) {
            take_notice(ms);
            continue;
        }
        answered = block.instruction;
        ms.answer(0);
        if (block.instruction == MS_TERMINATE) {
            return;
        }
    }
}

// The master answers MAIN_DONE and asks for phase 0 of `model` in one write, with one
// set: as the main task sees it when it reads the block after the answer's set.
void answer_and_run_phase(MasterPeer& ms, std::int32_t model) {
    ms.post([model](MSShare& block) {
        block.result = 0;  // MAIN_DONE's answer
        block.instruction = MS_RUN_PHASE;
        block.model_number = model;
        block.phase_number = 0;
        block.parameter = PARAMETER;
    });
}

// A cell where the algorithm task brings the machine ON-LINE, then the master runs
// `master` and the algorithm `algorithm` (each after the start-up and the machine
// state, each ending with its shut-down); the locator answers everything with 0.
void run_cell(Cell& cell, const std::function<void(MasterPeer&)>& master,
              const std::function<void(AlgorithmPeer&)>& algorithm) {
    std::atomic<bool> online{false};
    cell.ms.start([master, &online](MasterPeer& ms) {
        start_up(ms);
        ms.expect(SET_MACHINE_STATE);
        ms.answer(0);
        poll_until([&online] { return online.load(); });
        master(ms);
    });
    cell.al.start([algorithm, &online](AlgorithmPeer& al) {
        start_up(al);
        EXPECT_EQ(set_machine_state(al, ON_LINE), 0);
        online = true;
        algorithm(al);
        shut_down(al);
    });
    cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
    cell.startMain();
    const bool returned = cell.waitMain();
    cell.joinPeers();
    EXPECT_EQ(cell.peerFailures(), "") << cell.journal.text();
    ASSERT_TRUE(returned);
}

// The algorithm's side of a model of one single-frame phase whose points it takes in
// turn; gives the point numbers it was sent.
Codes take_phase(AlgorithmPeer& al, std::size_t points) {
    start_phase(al);
    Codes numbers;
    for (std::size_t k = 0; k < points; ++k) {
        numbers.push_back(al.expect(RECEIVE_DATA).point.number);
        al.answer(0);
        take_single_frame(al, false);
    }
    al.expect(PHASE_FINISHED);
    al.answer(0);
    al.expect(MODEL_FINISHED);
    al.answer(0);
    return numbers;
}

}  // namespace

// A database answer that names another entry (the last point's answer signalled once
// more when the next query comes, or right after it) is no answer of the query: the
// wait goes on and the query gets its own point. (The algorithm's answer set twice was
// tested here too; a task sets one answer's event once.)
TEST(LatePeers, DatabaseAnswerThatNamesAnotherEntryIsNoAnswer) {
    // The database signals each point's answer once more when the next query comes.
    for (const FakeDatabase::Extra extra :
         {FakeDatabase::Extra::AfterNext, FakeDatabase::Extra::Before}) {
        SCOPED_TRACE(extra == FakeDatabase::Extra::AfterNext ? "database after" : "database before");
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE,
                                   {{1, SNGL_2D, 0, 1}, {2, SNGL_2D, 0, 1}, {3, SNGL_2D, 0, 1}})};
        cell.db.answersTwice[DB_GET_POINTS] = extra;
        Codes numbers;
        run_cell(
            cell,
            [](MasterPeer& ms) {
                run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
                serve_master(ms);
            },
            [&numbers](AlgorithmPeer& al) { numbers = take_phase(al, 3); });
        EXPECT_EQ(numbers, (Codes{1, 2, 3}));
        EXPECT_EQ(cell.errors(), std::vector<std::string>{});
    }
}

namespace {

// The algorithm's side of a stream as a real task reads it: it blocks on MNSENSORtoAL
// and reads the block `late` after each wake; a wake that finds the done flag set is
// the end of the stream. It ends the frames itself (NO_MORE_DATA) after `wanted`.
// Gives the frames it counted.
int read_stream(AlgorithmPeer& al, HANDLE frames, std::chrono::milliseconds late, int wanted) {
    int counted = 0;
    for (;;) {
        if (WaitForSingleObject(frames, 5000) != WAIT_OBJECT_0) {
            throw ScriptFailure("AL: the stream neither sent a frame nor ended");
        }
        std::this_thread::sleep_for(late);
        if (al.read().continuous_done == 1) {
            return counted;
        }
        if (++counted == wanted) {
            leave_result(al, NO_MORE_DATA);
        }
    }
}

}  // namespace

// Streams the algorithm asks for back to back, read late: the last signal of one
// stream never ends the next, and each stream is ended by its own frames.
TEST(LatePeers, SignalLeftByOneStreamNeverEndsTheNext) {
    constexpr int STREAMS = 4;
    for (const std::chrono::milliseconds late : {1ms, 3ms}) {
        SCOPED_TRACE(late.count());
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{8, CONT_2D, 0, 1}})};
        // Frames come at a pace, as a sensor's do, a little slower than the reader reads.
        cell.sensor.frames = 200;
        cell.sensor.beforeFrame = [](int) { std::this_thread::sleep_for(5ms); };
        std::vector<int> counted;
        int doneWhenHanded = 0;  // streams whose point came with the done flag still set
        int leftSet = 0;         // streams whose point came with a frame signal left set
        cell.al.start([&, late](AlgorithmPeer& al) {
            const HANDLE frames = OpenEvent(EVENT_ALL_ACCESS, FALSE, MN_SENSOR_TO_AL);
            start_up(al);
            for (int s = 0; s < STREAMS; ++s) {
                al.post([](ALShare& block) {
                    block.instruction = AL_ACQUIRE_CONTINUOUS;
                    block.model_number = MODEL_NUMBER;
                    block.point_number = 8;
                    block.parameter = PARAMETER;
                });
                al.receive();  // the acknowledgement
                // The stream's state as the point is handed over: no frame can have
                // come yet, so nothing of the last stream may be left.
                doneWhenHanded += al.expect(RECEIVE_DATA).continuous_done;
                leftSet += WaitForSingleObject(frames, 0) == WAIT_OBJECT_0 ? 1 : 0;
                al.answer(0);
                counted.push_back(read_stream(al, frames, late, 2));
                al.signal();  // finished with the point
            }
            CloseHandle(frames);
            shut_down(al);
        });
        cell.ms.start([](MasterPeer& ms) {
            start_up(ms);
            serve_master(ms);
        });
        cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
        cell.startMain();
        ASSERT_TRUE(cell.waitMain());
        cell.joinPeers();
        EXPECT_EQ(cell.peerFailures(), "") << cell.journal.text();
        // Each stream ran until the algorithm ended it: its two frames, and the third
        // that brought the main task the end, when the reader woke for it in time.
        ASSERT_EQ(counted.size(), static_cast<std::size_t>(STREAMS));
        for (int frames : counted) {
            EXPECT_GE(frames, 2);
        }
        EXPECT_EQ(cell.sensor.streamsEnded(), STREAMS);
        EXPECT_EQ(doneWhenHanded, 0);
        EXPECT_EQ(leftSet, 0);
    }
}

// A master that reads its block late after each wake and answers no notice is served
// to the end of the phase: it reads notices in order, then MAIN_DONE, which it answers;
// a notice written over before it read it is the Part's protocol, but none is ever taken
// for an answer or an instruction. A master that acknowledges each notice it reads
// anyway is served the same, its acknowledgements dropped and said at most once.
TEST(LatePeers, MasterThatReadsNoticesLateIsServedWhetherOrNotItAcknowledgesThem) {
    for (const bool acknowledge : {false, true}) {
        for (const std::chrono::milliseconds late : {0ms, 8ms, 40ms}) {
            SCOPED_TRACE(std::to_string(late.count()) + " ms" +
                         (acknowledge ? ", acknowledged" : ""));
            Cell cell(MAIN_LIBRARY_PATH);
            cell.db.models = {one_phase_model(
                MODEL_NUMBER, CYCLE, {{1, SNGL_2D, 0, 1}, {2, SNGL_3D, 0, 1}, {3, SNGL_2D, 0, 1}})};
            cell.ms.wakeAndRead([late] { return late; });
            cell.ms.acknowledgeNotices(acknowledge);
            cell.al.wakeAndRead();  // the points go as fast as the tasks can
            Codes read;
            Codes modes;
            run_cell(
                cell,
                [&read, &modes](MasterPeer& ms) {
                    run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
                    std::int32_t last = 0;
                    for (;;) {
                        const MSShare block = ms.receive();
                        if (block.instruction == SINGLE_ACQUISITION) {
                            read.push_back(block.instruction);
                            modes.push_back(block.argument);
                            take_notice(ms);
                        } else if (block.instruction != last) {
                            // A request read again by the set of a word it replaced is
                            // answered once.
                            read.push_back(block.instruction);
                            last = block.instruction;
                            ms.answer(0);
                        }
                        if (block.instruction == MS_TERMINATE) {
                            return;
                        }
                    }
                },
                [](AlgorithmPeer& al) {
                    start_phase(al);
                    for (bool locator : {false, true, false}) {
                        al.expect(RECEIVE_DATA);
                        al.answer(0);
                        al.awaitTaken();  // its answer is not one wake with its request
                        take_single_frame(al, locator);
                    }
                    al.expect(PHASE_FINISHED);
                    al.answer(0);
                    al.expect(MODEL_FINISHED);
                    al.answer(0);
                });
            ASSERT_GE(read.size(), 2u);
            if (acknowledge) {
                // A set of a notice that comes once MAIN_DONE is written is MAIN_DONE's
                // answer by the event alone: the master may then find MS_TERMINATE in
                // MAIN_DONE's place (a limit of the protocol, main/src/README.md).
                EXPECT_EQ(read.back(), MS_TERMINATE);
            } else {
                EXPECT_EQ(Codes(read.end() - 2, read.end()), (Codes{MAIN_DONE, MS_TERMINATE}));
            }
            EXPECT_LE(read.size(), 8u);  // each notice read once or twice, MAIN_DONE, MS_TERMINATE
            // The notices read are the phase's, in its order, some perhaps written over,
            // one perhaps read twice (again by the set of the word that replaced it).
            modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
            const Codes all = {SNGL_2D, SNGL_3D, SNGL_2D};
            auto next = all.begin();
            for (const std::int32_t mode : modes) {
                next = std::find(next, all.end(), mode);
                ASSERT_NE(next, all.end()) << "a notice read out of order";
                ++next;
            }
            EXPECT_FALSE(cell.logged("unknown instruction"));
            EXPECT_FALSE(cell.logged("error waiting"));
            EXPECT_FALSE(cell.logged("extra answer dropped"));
            EXPECT_EQ(cell.driver->acquisitions().size(), 3u);
        }
    }
}

namespace {

// The moments of an FMS point at which the algorithm sends AL_MACHINE_STATE: over
// RECEIVE_DATA before it read it, right after its answer, before its scan request,
// before its "finished".
enum class Moment { OverTheUnreadRequest, AfterTheAnswer, BeforeTheScanRequest, BeforeFinished };

// The algorithm sends AL_MACHINE_STATE `state` and gives the answer: the first wake
// after it, whatever the instruction word shows then (the main task's next request may
// already be there). It leaves the result word alone: it may hold an answer of its own
// that the main task has not read yet.
ALShare ask_machine_state(AlgorithmPeer& al, std::int32_t state) {
    al.post([state](ALShare& block) {
        block.instruction = AL_MACHINE_STATE;
        block.machine_state = state;
    });
    return al.receive();
}

}  // namespace

// An instruction the algorithm sends at any moment of a run is served, never dropped:
// AL_MACHINE_STATE reaches the master and is answered, and the point runs to its end.
TEST(LatePeers, MachineStateSentDuringARunReachesTheMaster) {
    const Moment moments[] = {Moment::OverTheUnreadRequest, Moment::AfterTheAnswer,
                              Moment::BeforeTheScanRequest, Moment::BeforeFinished};
    for (const Moment moment : moments) {
        SCOPED_TRACE(static_cast<int>(moment));
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, FMS, {{1, SNGL_2D, 0, 1}})};
        cell.al.wakeAndRead();
        std::vector<std::int32_t> states;  // what SET_MACHINE_STATE brought the master
        int mainDone = 0;
        run_cell(
            cell,
            [&](MasterPeer& ms) {
                run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
                EXPECT_EQ(ms.receive().argument, FMS_PHASE_ACCEPTED);
                send_run_point(ms, 1, PARAMETER);
                for (;;) {
                    const MSShare block = ms.receive();
                    if (block.instruction == SET_MACHINE_STATE) {
                        states.push_back(block.argument);
                    }
                    if (block.instruction == SINGLE_ACQUISITION) {
                        continue;  // a notice is read, not answered
                    }
                    ms.answer(0);
                    if (block.instruction == MAIN_DONE && ++mainDone == 1) {
                        ms.awaitTaken();
                        ms.post([](MSShare& b) {
                            b.instruction = MS_END;
                            b.result = 0;
                        });
                    }
                    if (block.instruction == MS_TERMINATE) {
                        return;
                    }
                }
            },
            [moment, &cell](AlgorithmPeer& al) {
                start_phase(al);
                if (moment == Moment::OverTheUnreadRequest) {
                    // Written over RECEIVE_DATA before the algorithm woke for it: its wait
                    // for the answer takes the request's set, as a real task's does. The
                    // main task cannot tell this from an answer that came with the
                    // instruction: it serves the instruction and takes the request as
                    // answered by the word (0), so the point runs.
                    poll_until([&al] { return al.read().instruction == RECEIVE_DATA; });
                    ask_machine_state(al, OFF_LINE);
                    EXPECT_EQ(al.receive().result, 0);  // the main task's answer
                    poll_until([&cell] { return cell.journal.codes("SR").back() == SR_SINGLE_SCAN; });
                } else if (moment == Moment::AfterTheAnswer) {
                    al.expect(RECEIVE_DATA);
                    al.answer(0);
                    al.awaitTaken();
                    EXPECT_EQ(ask_machine_state(al, OFF_LINE).result, 0);
                } else {
                    al.expect(RECEIVE_DATA);
                    al.answer(0);
                    al.awaitTaken();
                }
                if (moment == Moment::BeforeTheScanRequest) {
                    EXPECT_EQ(ask_machine_state(al, OFF_LINE).result, 0);
                }
                al.send(AL_REQUEST_SCAN);
                al.receive();
                if (moment == Moment::BeforeFinished) {
                    al.awaitTaken();
                    EXPECT_EQ(ask_machine_state(al, OFF_LINE).result, 0);
                }
                al.awaitTaken();
                al.signal();  // finished with the point
                al.expectUntil(PHASE_FINISHED);
                al.answer(0);
                al.expect(MODEL_FINISHED);
                al.answer(0);
            });
        EXPECT_EQ(states, (Codes{OFF_LINE}));
        EXPECT_EQ(mainDone, 2);
        EXPECT_FALSE(cell.logged("error waiting")) << cell.errors().front();
        EXPECT_FALSE(cell.logged("out of sequence"));
    }
}

// A data request sent right after the answer to RECEIVE_DATA, one wake with it, is
// served by the frame that waits for it.
TEST(LatePeers, DataRequestThatCameWithTheAnswerIsServed) {
    for (const bool locator : {false, true}) {
        SCOPED_TRACE(locator);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {
            one_phase_model(MODEL_NUMBER, CYCLE, {{1, locator ? SNGL_3D : SNGL_2D, 0, 1}})};
        cell.al.wakeAndRead();
        run_cell(
            cell,
            [](MasterPeer& ms) {
                run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
                serve_master(ms);
            },
            [locator](AlgorithmPeer& al) {
                start_phase(al);
                al.expect(RECEIVE_DATA);
                // The answer, and the first request at once after it: one wake for both
                // when the main task wakes late.
                al.answer(0);
                al.send(locator ? AL_REQUEST_LOCATOR_DATA : AL_REQUEST_SCAN);
                al.receive();
                if (locator) {
                    al.send(AL_REQUEST_SCAN);
                    al.receive();
                }
                al.awaitTaken();
                al.signal();
                al.expectUntil(PHASE_FINISHED);
                al.answer(0);
                al.expect(MODEL_FINISHED);
                al.answer(0);
            });
        EXPECT_FALSE(cell.logged("out of sequence"));
        EXPECT_FALSE(cell.logged("error waiting"));
    }
}

// The master answers MAIN_DONE, then sends its next instruction; it is refused and the
// master sends it again, word for word. The second is a new instruction and is answered
// too, never taken for a late signal of the first. (Before, the answer and the
// instruction came in one write with one set: two sets in one wake, which the protocol
// cannot tell from one; see main/src/README.md.)
TEST(LatePeers, InstructionSentAgainWordForWordAfterItsRefusalIsServed) {
    constexpr std::int32_t MISSING = 9;
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{1, SNGL_2D, 0, 1}})};
    cell.ms.wakeAndRead();
    cell.al.wakeAndRead();
    std::vector<std::int32_t> refusals;
    std::atomic<bool> masterDone{false};
    run_cell(
        cell,
        [&](MasterPeer& ms) {
            run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
            expect_after_notices(ms, MAIN_DONE);
            ms.answer(0);
            for (int k = 0; k < 2; ++k) {
                ms.awaitTaken();
                run_phase(ms, MISSING, 0, PARAMETER);
                // A master that read MAIN_DONE in the notice's wake is woken once more by
                // MAIN_DONE's own set: the block then shows its own words (the answer 0).
                MSShare block = ms.expectUntil(MS_RUN_PHASE);
                while (k == 0 && block.result == 0) {
                    block = ms.expectUntil(MS_RUN_PHASE);
                }
                refusals.push_back(block.result);
            }
            masterDone = true;
            serve_master(ms);
        },
        [&masterDone](AlgorithmPeer& al) {
            take_phase(al, 1);
            poll_until([&masterDone] { return masterDone.load(); });
        });
    EXPECT_EQ(refusals, (Codes{3005, 3005}));
    EXPECT_FALSE(cell.logged("error waiting"));
}

// The algorithm signals that it finished with its point and asks for the next one at
// once, one wake for both when the main task wakes late: the next point runs, and the
// request is never refused as an instruction sent during the run.
TEST(LatePeers, PointAskedForRightAfterTheLastFinishedRuns) {
    for (const std::int32_t instruction : {AL_ACQUIRE_SINGLE, AL_ACQUIRE_CONTINUOUS}) {
        SCOPED_TRACE(instruction);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{1, SNGL_2D, 0, 1}})};
        cell.sensor.frames = 200;
        cell.sensor.beforeFrame = [](int) { std::this_thread::sleep_for(1ms); };
        cell.al.wakeAndRead();
        Codes points;
        run_cell(
            cell, [](MasterPeer& ms) { serve_master(ms); },
            [&points, instruction](AlgorithmPeer& al) {
                const auto ask = [instruction](ALShare& block) {
                    block.instruction = instruction;
                    block.model_number = MODEL_NUMBER;
                    block.point_number = 1;
                    block.parameter = PARAMETER;
                };
                al.post(ask);
                for (int k = 0; k < 2; ++k) {
                    points.push_back(receive_data(al).point.number);
                    al.answer(0);
                    if (instruction == AL_ACQUIRE_CONTINUOUS) {
                        al.awaitTaken();
                        leave_result(al, NO_MORE_DATA);
                        await_continuous_done(al);
                    } else {
                        al.send(AL_REQUEST_SCAN);
                        al.receive();
                    }
                    al.signal();  // finished
                    if (k == 0) {
                        al.post(ask);  // at once: no wait for the main task to take it
                    }
                }
                al.awaitTaken();
            });
        EXPECT_EQ(points, (Codes{1, 1}));
        EXPECT_FALSE(cell.logged("unknown instruction"));
        EXPECT_FALSE(cell.logged("error waiting"));
    }
}

// The algorithm answers MODEL_FINISHED and asks for a point at once: the phase is over,
// so the point runs; it is not refused as an instruction sent during the run.
TEST(LatePeers, PointAskedForRightAfterModelFinishedRuns) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{1, SNGL_2D, 0, 1}})};
    cell.al.wakeAndRead();
    std::int32_t asked = 0;
    run_cell(
        cell,
        [](MasterPeer& ms) {
            run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
            serve_master(ms);
        },
        [&asked](AlgorithmPeer& al) {
            start_phase(al);
            al.expect(RECEIVE_DATA);
            al.answer(0);
            take_single_frame(al, false);
            al.expectUntil(PHASE_FINISHED);
            al.answer(0);
            al.expect(MODEL_FINISHED);
            // The answer and the request with one set, as when the main task wakes late.
            al.post([](ALShare& block) {
                block.result = 0;
                block.instruction = AL_ACQUIRE_SINGLE;
                block.model_number = MODEL_NUMBER;
                block.point_number = 1;
                block.parameter = PARAMETER;
            });
            asked = receive_data(al).point.number;
            al.answer(0);
            take_single_frame(al, false);
            al.awaitTaken();
        });
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(cell.logged("unknown instruction"));
}

// The master answers MAIN_DONE and writes its next MS_RUN_PHASE, and the main task
// reads both after the answer's set; the instruction's own set comes late (the master
// was held between its write and its set). That set is no extra answer, whether it
// comes during the run it asked for or only once the run's MAIN_DONE went out.
TEST(LatePeers, LateSignalOfAnInstructionReadWithTheAnswerIsNoExtraAnswer) {
    enum class Late { DuringTheRun, AfterTheNextRequest };
    for (const Late late : {Late::DuringTheRun, Late::AfterTheNextRequest}) {
        SCOPED_TRACE(late == Late::DuringTheRun ? "during the run" : "after the next request");
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {})};
        cell.ms.wakeAndRead();
        cell.al.wakeAndRead();
        std::atomic<bool> secondStarted{false};
        std::atomic<bool> lateSent{false};
        std::vector<MSShare> seen;
        run_cell(
            cell,
            [&](MasterPeer& ms) {
                run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
                expect_after_notices(ms, MAIN_DONE);
                answer_and_run_phase(ms, MODEL_NUMBER);
                if (late == Late::DuringTheRun) {
                    poll_until([&secondStarted] { return secondStarted.load(); });
                } else {
                    poll_until([&ms] {
                        const MSShare block = ms.read();
                        return block.instruction == MAIN_DONE;
                    });
                }
                ms.signal();  // MS_RUN_PHASE's own set
                lateSent = true;
                expect_after_notices(ms, MAIN_DONE);
                ms.answer(0);
                serve_master(ms, &seen);
            },
            [&](AlgorithmPeer& al) {
                take_phase(al, 0);
                al.expect(MODEL_START);
                al.answer(0);
                al.expect(PHASE_START);
                secondStarted = true;
                if (late == Late::DuringTheRun) {
                    poll_until([&lateSent] { return lateSent.load(); });
                }
                al.answer(0);
                al.expect(PHASE_FINISHED);
                al.answer(0);
                al.expect(MODEL_FINISHED);
                al.answer(0);
            });
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front().instruction, MS_TERMINATE);
        const Codes codes = cell.journal.codes("AL");
        EXPECT_EQ(std::count(codes.begin(), codes.end(), MODEL_FINISHED), 2);
        EXPECT_EQ(cell.errors(), std::vector<std::string>{});
    }
}

