// End-to-end cases of the exchange with the algorithm, master and locator tasks: one row
// per fault mended, each saying what happened before. The peers answer in the forms the
// protocol allows: the result word written, the event alone (the word as the request left
// it), or the request's own value written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Cell.h"
#include "CellTask.h"

using namespace cellpeers;
using namespace std::chrono_literals;

namespace {

using Codes = std::vector<std::int32_t>;

constexpr std::int32_t MODEL_NUMBER = 5;
constexpr std::int32_t PARAMETER = 31;

// The algorithm brings the machine ON-LINE, then the master runs `master` and the
// algorithm `algorithm` (the algorithm ends with its shut-down); the locator runs
// `locator`, by default answering everything with 0. The master answers its
// SET_MACHINE_STATE with `online`.
void run_cell(Cell& cell, const std::function<void(MasterPeer&)>& master,
              const std::function<void(AlgorithmPeer&)>& algorithm,
              const std::function<void(LocatorPeer&)>& locator = {},
              const std::function<void(MasterPeer&)>& online = {}) {
    std::atomic<bool> ready{false};
    cell.ms.start([&](MasterPeer& ms) {
        start_up(ms);
        ms.expect(SET_MACHINE_STATE);
        if (online) {
            online(ms);
        } else {
            ms.answer(0);
        }
        poll_until([&ready] { return ready.load(); });
        master(ms);
    });
    cell.al.start([&](AlgorithmPeer& al) {
        start_up(al);
        EXPECT_EQ(set_machine_state(al, ON_LINE), 0);
        ready = true;
        algorithm(al);
        shut_down(al);
    });
    cell.lr.start([&locator](LocatorPeer& lr) {
        if (locator) {
            locator(lr);
        } else {
            serve_until_terminated(lr);
        }
    });
    cell.startMain();
    const bool returned = cell.waitMain();
    cell.joinPeers();
    EXPECT_EQ(cell.peerFailures(), "") << cell.journal.text();
    ASSERT_TRUE(returned);
}

// The master's side after the phase went out: answers every request with 0, reads
// notices, until its termination.
void serve_to_the_end(MasterPeer& ms) {
    for (;;) {
        const MSShare block = ms.receive();
        if (block.instruction == SINGLE_ACQUISITION) {
            take_notice(ms);
            continue;
        }
        ms.answer(0);
        if (block.instruction == MS_TERMINATE) {
            return;
        }
    }
}

void post_stop(MasterPeer& ms) {
    ms.post([](MSShare& block) {
        block.instruction = MS_STOP;
        block.result = 0;  // the status
    });
}

// An FMS phase of one stream the master stops; the algorithm answers the NO_MORE_DATA
// of the stop handshake with `answer` (given the block it read).
void stop_handshake(const std::function<void(AlgorithmPeer&, const ALShare&)>& answer) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, FMS, {{1, CONT_2D, 0, 1}})};
    cell.sensor.frames = 2;  // then the stream waits for the master's stop
    std::int32_t seen = 0;
    run_cell(
        cell,
        [](MasterPeer& ms) {
            run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
            EXPECT_EQ(ms.receive().argument, FMS_PHASE_ACCEPTED);
            send_run_point(ms, 1, PARAMETER);
            EXPECT_EQ(ms.receive().argument, CONT_2D);  // the stream runs
            post_stop(ms);
            EXPECT_EQ(ms.receive().result, 0);  // the stop's answer
            expect_after_notices(ms, MAIN_DONE);
            ms.answer(0);
            end_fms_phase(ms);
            serve_to_the_end(ms);
        },
        [&](AlgorithmPeer& al) {
            start_phase(al);
            al.expect(RECEIVE_DATA);
            al.answer(0);
            const ALShare stop = al.receive();
            seen = stop.result;
            answer(al, stop);
            al.signal();  // finished with the point
            al.expectUntil(PHASE_FINISHED);
            al.answer(0);
            al.expect(MODEL_FINISHED);
            al.answer(0);
        });
    EXPECT_EQ(seen, NO_MORE_DATA);
    EXPECT_EQ(cell.loggedCount("(algorithm not ready for data)"), 1);
    EXPECT_FALSE(cell.logged("error waiting"));
}

// Before: the echoed -4 and the event alone were never taken ("extra answer dropped"),
// and the main task waited on ALtoMN for ever.
void stop_answered_by_echoed_no_more_data() {
    stop_handshake([](AlgorithmPeer& al, const ALShare& block) { al.answer(block.result); });
}
void stop_answered_by_the_event_alone() {
    stop_handshake([](AlgorithmPeer& al, const ALShare&) { al.signal(); });
}

// Before: PHASE_START answered by the event alone hung the main task on ALtoMN, and so
// did every request so answered.
void every_request_answered_by_the_event_alone() {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{1, SNGL_3D, 0, 1}})};
    run_cell(
        cell,
        [](MasterPeer& ms) {
            run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
            expect_after_notices(ms, MAIN_DONE);
            ms.signal();
            ms.expectUntil(MS_TERMINATE);
            ms.signal();
        },
        [](AlgorithmPeer& al) {
            for (const std::int32_t request : {MODEL_START, PHASE_START, RECEIVE_DATA}) {
                al.expect(request);
                al.signal();
            }
            al.awaitTaken();
            take_single_frame(al, true);
            for (const std::int32_t request : {PHASE_FINISHED, MODEL_FINISHED}) {
                al.expectUntil(request);
                al.signal();
            }
        },
        [](LocatorPeer& lr) {
            start_up(lr);
            for (;;) {
                const LRShare block = lr.receive();
                lr.signal();
                if (block.instruction == LR_TERMINATE) {
                    return;
                }
            }
        },
        [](MasterPeer& ms) { ms.signal(); });
    EXPECT_EQ(cell.journal.codes("SR"), (Codes{PING, SR_SINGLE_SCAN, SR_TERMINATE}));
    EXPECT_EQ(cell.journal.codes("LR"), (Codes{PING, LR_INITIALIZE, LR_SINGLE_FRAME, LR_TERMINATE}));
    EXPECT_EQ(cell.errors(), std::vector<std::string>{});
}

// Before: every request left INT32_MIN in the result word, and the peers read it there.
void no_value_of_ours_in_an_answer_word() {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{1, SNGL_3D, 0, 1}})};
    // The result word of every request each peer read.
    std::vector<std::int32_t> master;
    std::vector<std::int32_t> words;
    std::vector<std::int32_t> locator;
    run_cell(
        cell,
        [&master](MasterPeer& ms) {
            run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
            master.push_back(expect_after_notices(ms, MAIN_DONE).result);
            ms.answer(0);
            master.push_back(ms.expectUntil(MS_TERMINATE).result);
            ms.answer(0);
        },
        [&words](AlgorithmPeer& al) {
            for (const std::int32_t request : {MODEL_START, PHASE_START, RECEIVE_DATA}) {
                words.push_back(al.expect(request).result);
                al.answer(0);
            }
            take_single_frame(al, true);
            for (const std::int32_t request : {PHASE_FINISHED, MODEL_FINISHED}) {
                words.push_back(al.expectUntil(request).result);
                al.answer(0);
            }
        },
        [&locator](LocatorPeer& lr) {
            start_up(lr);
            for (;;) {
                const LRShare block = lr.receive();
                locator.push_back(block.result);
                lr.answer(0);
                if (block.instruction == LR_TERMINATE) {
                    return;
                }
            }
        },
        [&master](MasterPeer& ms) {
            master.insert(master.begin(), ms.read().result);  // SET_MACHINE_STATE
            ms.answer(0);
        });
    // Each word holds what its peer itself wrote last: 0.
    EXPECT_EQ(master, (Codes{0, 0, 0}));      // SET_MACHINE_STATE, MAIN_DONE, MS_TERMINATE
    EXPECT_EQ(words, (Codes{0, 0, 0, 0, 0}));  // MODEL_START to MODEL_FINISHED
    EXPECT_EQ(locator, (Codes{0, 0}));         // LR_SINGLE_FRAME, LR_TERMINATE
}

// The master stops a stream, reads the answer 0 and sends MS_STOP again at once, word
// for word, just before MAIN_DONE: the second stop is answered first (0), then MAIN_DONE
// gets its own answer. Before: MAIN_DONE was written over the kept stop ("instruction
// 161 written over by 450"), which was answered later under MAIN_DONE's code (FMS) or
// as "unknown instruction (0161) sent from Master Comm task" (cycle).
void stop_sent_again_before_main_done(std::int32_t mode) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, mode, {{1, CONT_2D, 0, 1}})};
    cell.sensor.frames = 2;
    std::atomic<bool> again{false};
    std::int32_t second = -1;
    run_cell(
        cell,
        [&](MasterPeer& ms) {
            run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
            if (mode == FMS) {
                EXPECT_EQ(ms.receive().argument, FMS_PHASE_ACCEPTED);
                send_run_point(ms, 1, PARAMETER);
            }
            EXPECT_EQ(ms.receive().argument, CONT_2D);
            post_stop(ms);
            EXPECT_EQ(ms.receive().result, 0);
            post_stop(ms);
            again = true;
            const MSShare answer = ms.expect(MS_STOP);
            second = answer.result;
            ms.expect(MAIN_DONE);
            ms.answer(0);
            if (mode == FMS) {
                end_fms_phase(ms);
            }
            serve_to_the_end(ms);
        },
        [&again](AlgorithmPeer& al) {
            start_phase(al);
            al.expect(RECEIVE_DATA);
            al.answer(0);
            EXPECT_EQ(al.receive().result, NO_MORE_DATA);
            poll_until([&again] { return again.load(); });  // the second stop came
            al.answer(0);
            al.signal();
            al.expectUntil(PHASE_FINISHED);
            al.answer(0);
            al.expect(MODEL_FINISHED);
            al.answer(0);
        });
    EXPECT_EQ(second, 0);
    EXPECT_EQ(cell.errors(), std::vector<std::string>{});
}
void second_stop_just_before_main_done() {
    stop_sent_again_before_main_done(FMS);
}
// An earlier fault that stays mended: MS_STOP sent twice is served twice.
void stop_sent_twice_is_served_twice() {
    stop_sent_again_before_main_done(CYCLE);
}

// A master that reads late wakes on the notice's set, finds MAIN_DONE and answers it,
// then wakes on MAIN_DONE's own set and answers it again. Before: "extra answer
// dropped" was logged as an ERROR.
void main_done_answered_again_on_its_own_set() {
    for (const std::int32_t mode : {CYCLE, FMS}) {
        SCOPED_TRACE(mode);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, mode, {{1, SNGL_2D, 0, 1}})};
        std::atomic<bool> phaseSent{false};
        bool first = true;
        cell.ms.wakeAndRead([&] {
            // The first wake after the point was asked for reads once MAIN_DONE is there.
            if (phaseSent && first) {
                first = false;
                poll_until([&cell] { return cell.ms.read().instruction == MAIN_DONE; });
            }
            return 0ms;
        });
        cell.al.wakeAndRead();
        std::atomic<bool> answered{false};
        int answers = 0;
        run_cell(
            cell,
            [&](MasterPeer& ms) {
                run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
                if (mode == FMS) {
                    EXPECT_EQ(ms.receive().argument, FMS_PHASE_ACCEPTED);
                    phaseSent = true;
                    send_run_point(ms, 1, PARAMETER);
                } else {
                    phaseSent = true;
                }
                MSShare block = expect_after_notices(ms, MAIN_DONE);
                while (block.instruction == MAIN_DONE && answers < 2) {
                    ms.answer(0);
                    ++answers;
                    if (answers < 2 && !ms.tryReceive(block, 2s)) {
                        break;
                    }
                }
                answered = true;
                if (mode == FMS) {
                    end_fms_phase(ms);
                }
                serve_to_the_end(ms);
            },
            [&answered](AlgorithmPeer& al) {
                start_phase(al);
                al.expect(RECEIVE_DATA);
                al.answer(0);
                take_single_frame(al, false);
                poll_until([&answered] { return answered.load(); });
                al.expectUntil(PHASE_FINISHED);
                al.answer(0);
                al.expect(MODEL_FINISHED);
                al.answer(0);
            });
        EXPECT_EQ(answers, 2);
        EXPECT_EQ(cell.errors(), std::vector<std::string>{});
    }
}

// An earlier fault that stays mended: the algorithm answers PHASE_START and asks for
// OFF-LINE in one write, and sets the instruction's own event `late`, once the main task
// served it and sent RECEIVE_DATA. That set is no answer of RECEIVE_DATA: the refusal
// 3007 is, and reaches the master as 3005; no notice, no scan for the refused point.
void late_set_of_an_instruction_served_from_another_wake() {
    for (const std::chrono::milliseconds late : {3ms, 10ms}) {
        SCOPED_TRACE(late.count());
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {one_phase_model(MODEL_NUMBER, CYCLE, {{1, SNGL_2D, 0, 1}})};
        cell.ms.wakeAndRead();
        cell.al.wakeAndRead();
        MSShare state{};
        MSShare refusal{};
        Codes read;  // what the master read after the refusal
        run_cell(
            cell,
            [&](MasterPeer& ms) {
                run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
                state = ms.expect(SET_MACHINE_STATE);
                ms.answer(0);
                refusal = ms.receive();  // an answer: nothing goes back
                for (;;) {
                    const MSShare block = ms.receive();
                    read.push_back(block.instruction);
                    if (block.instruction == MS_TERMINATE) {
                        ms.answer(0);
                        return;
                    }
                }
            },
            [late](AlgorithmPeer& al) {
                al.expectUntil(MODEL_START);
                al.answer(0);
                al.expectUntil(PHASE_START);
                al.post([](ALShare& block) {
                    block.result = 0;  // PHASE_START's answer
                    block.instruction = AL_MACHINE_STATE;
                    block.machine_state = OFF_LINE;
                });
                std::this_thread::sleep_for(late);
                al.signal();  // the instruction's own set
                // The answer, perhaps one wake with the RECEIVE_DATA that follows it.
                const ALShare answered = al.receive();
                EXPECT_EQ(answered.result, 0);
                if (answered.instruction != RECEIVE_DATA) {
                    al.expectUntil(RECEIVE_DATA);
                }
                al.answer(3007);
                al.expectUntil(PHASE_FINISHED);
                al.answer(0);
                al.expectUntil(MODEL_FINISHED);
                al.answer(0);
            });
        EXPECT_EQ(state.argument, OFF_LINE);
        EXPECT_EQ(refusal.result, 3005);  // RECEIVE_DATA refused
        EXPECT_EQ(read, Codes{MS_TERMINATE});   // no notice, no MAIN_DONE after a failed point
        EXPECT_TRUE(cell.logged("(did not successfully send RECEIVE_DATA to algorithm)"));
        EXPECT_TRUE(cell.driver->acquisitions().empty());
        EXPECT_EQ(cell.errors().size(), 1u);
    }
}

// An earlier fault that stays mended: a master that reads late and sets its event after
// each notice it read, while the main task waits for its next instruction, gets nothing
// for it: the wake shows the main task's own notice and is dropped, neither served nor
// answered nor logged.
void set_after_a_notice_while_an_instruction_is_awaited() {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {one_phase_model(MODEL_NUMBER, FMS, {{1, SNGL_2D, 0, 1}, {2, SNGL_2D, 0, 1}})};
    cell.ms.wakeAndRead(random_delay(3ms, 11));
    cell.ms.acknowledgeNotices(true);
    cell.al.wakeAndRead();
    run_cell(
        cell,
        [](MasterPeer& ms) {
            run_phase(ms, MODEL_NUMBER, 0, PARAMETER);
            EXPECT_EQ(ms.receive().argument, FMS_PHASE_ACCEPTED);
            for (const std::int32_t point : {1, 2}) {
                ms.awaitTaken();
                send_run_point(ms, point, PARAMETER);
                expect_after_notices(ms, MAIN_DONE);
                ms.answer(0);
            }
            end_fms_phase(ms);
            serve_to_the_end(ms);
        },
        [](AlgorithmPeer& al) {
            start_phase(al);
            for (int k = 0; k < 2; ++k) {
                al.expectUntil(RECEIVE_DATA);
                al.answer(0);
                al.awaitTaken();
                al.send(AL_REQUEST_SCAN);
                al.receive();
                al.signal();
            }
            al.expectUntil(PHASE_FINISHED);
            al.answer(0);
            al.expect(MODEL_FINISHED);
            al.answer(0);
        });
    EXPECT_EQ(cell.driver->acquisitions().size(), 2u);
    EXPECT_EQ(cell.errors(), std::vector<std::string>{});
}

struct Row {
    const char* name;
    void (*run)();
};

const Row ROWS[] = {
    {"StopAnsweredByEchoedNoMoreData", &stop_answered_by_echoed_no_more_data},
    {"StopAnsweredByTheEventAlone", &stop_answered_by_the_event_alone},
    {"EveryRequestAnsweredByTheEventAlone", &every_request_answered_by_the_event_alone},
    {"NoValueOfOursInAnAnswerWord", &no_value_of_ours_in_an_answer_word},
    {"SecondStopJustBeforeMainDone", &second_stop_just_before_main_done},
    {"MainDoneAnsweredAgainOnItsOwnSet", &main_done_answered_again_on_its_own_set},
    {"LateSetOfAnInstructionServedFromAnotherWake",
     &late_set_of_an_instruction_served_from_another_wake},
    {"SetAfterANoticeWhileAnInstructionIsAwaited",
     &set_after_a_notice_while_an_instruction_is_awaited},
    {"StopSentTwiceIsServedTwice", &stop_sent_twice_is_served_twice},
};

class AnswerForms : public testing::TestWithParam<Row> {};

}  // namespace

TEST_P(AnswerForms, EndToEnd) {
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerForms, testing::ValuesIn(ROWS),
                         [](const testing::TestParamInfo<Row>& row) { return row.param.name; });
