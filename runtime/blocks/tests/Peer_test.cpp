#include "Peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "win32_control.h"

namespace {

// The peer's codes of the exchange tests are below 0x200; the requester's above.
bool ours(std::int32_t code) {
    return code == 0 || code >= 0x200;
}
bool carries_status(std::int32_t code) {
    return code == 0x161;
}

// A block of the usual shape: the lock, an answer word, an instruction word.
struct TestBlock {
    CRITICAL_SECTION lock;
    std::int32_t result;
    std::int32_t instruction;
    std::int32_t argument;
};

std::int32_t& answer_word(TestBlock& block) {
    return block.result;
}

struct Report {
    std::string source;
    int line;
    std::string message;
};
std::vector<Report> reports;

std::int32_t record(const char* source, int line, const char* message) {
    reports.push_back(Report{source, line, message});
    return 3005;
}

// A block with its two events, as the host creates them, and the requester's side.
struct Channel {
    Channel() {
        win32ctl::reset();
        reports.clear();
        block = static_cast<TestBlock*>(win32ctl::createBlock("TestShare", sizeof(TestBlock)));
        peer.block = block;
        peer.request = win32ctl::createEvent("MNtoTS");
        peer.reply = win32ctl::createEvent("TStoMN");
        peer.report = &record;
    }
    ~Channel() { win32ctl::reset(); }

    TestBlock* block;
    Peer<TestBlock> peer;
};

const Failures FAILURES{"peer", "can't set MNtoTS", "error waiting on TStoMN"};

}  // namespace

TEST(Peer, AskWritesUnderTheLockAndReturnsTheAnswer) {
    Channel c;
    std::thread task([&c] {
        ASSERT_EQ(WaitForSingleObject(c.peer.request, 5000), WAIT_OBJECT_0);
        Locked<TestBlock> block(c.block);
        EXPECT_EQ(block->instruction, 0x42);
        EXPECT_EQ(block->argument, 7);
        block->result = block->argument * 2;
        SetEvent(c.peer.reply);
    });
    const Reply reply = c.peer.ask(
        [](TestBlock& block) {
            block.instruction = 0x42;
            block.argument = 7;
        },
        FAILURES);
    task.join();
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply.answer, 14);
    EXPECT_TRUE(reports.empty());
}

// The answer is the word as the peer left it after the reply event: written, left as
// the request left it (the event alone), or the request's own value written back.
TEST(Peer, AnswerIsTheWordAsThePeerLeftIt) {
    struct Case {
        const char* form;
        bool writes;
        std::int32_t written;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"written", true, 7, 7},
        {"event alone after an earlier refusal", false, 0, 3006},
        {"the request's own value echoed", true, -4, -4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.form);
        Channel c;
        c.block->result = 3006;  // an earlier exchange's answer
        std::thread task([&c, &k] {
            ASSERT_EQ(WaitForSingleObject(c.peer.request, 5000), WAIT_OBJECT_0);
            if (k.writes) {
                Locked<TestBlock>(c.block)->result = k.written;
            }
            SetEvent(c.peer.reply);
        });
        const Reply reply = c.peer.ask(
            [&k](TestBlock& block) {
                block.instruction = 0x200;
                if (k.written == -4) {
                    block.result = -4;  // a request that writes the word itself
                }
            },
            FAILURES);
        task.join();
        EXPECT_TRUE(reply);
        EXPECT_EQ(reply.answer, k.expected);
        EXPECT_TRUE(reports.empty());
    }
}

// An answer whose content names another request (an earlier answer signalled again) is
// not this request's: the wait goes on until the content matches.
TEST(Peer, AnswerWhoseContentNamesAnotherIsNoAnswer) {
    Channel c;
    std::thread task([&c] {
        ASSERT_EQ(WaitForSingleObject(c.peer.request, 5000), WAIT_OBJECT_0);
        SetEvent(c.peer.reply);  // the last answer once more: the argument is still 0
        const int taken = 1;
        while (win32ctl::counts("TStoMN").satisfied < taken) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        {
            Locked<TestBlock> block(c.block);
            block->argument = block->instruction;
            block->result = 5;
        }
        SetEvent(c.peer.reply);
    });
    const Reply reply = c.peer.ask_until(
        INFINITE, [](TestBlock& block) { block.instruction = 0x222; },
        [](const TestBlock& block) { return block.argument == 0x222; }, FAILURES);
    task.join();
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply.answer, 5);
}

// A bounded wait whose wakes bring no answer still ends within its limit.
TEST(Peer, WakesWithoutAnAnswerCountAgainstABoundedWait) {
    Channel c;
    std::atomic<bool> stop{false};
    std::thread task([&c, &stop] {
        while (!stop) {
            SetEvent(c.peer.reply);  // never an answer
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const Reply reply = c.peer.ask_until(
        200, [](TestBlock&) {}, [](const TestBlock&) { return false; }, FAILURES);
    stop = true;
    task.join();
    EXPECT_EQ(reply.status, Reply::Status::WaitFailed);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().message, "error waiting on TStoMN");
}

TEST(Peer, FailuresAreReportedAtTheCallersLine) {
    struct Case {
        win32ctl::Operation operation;
        const char* object;
        Reply::Status status;
        const char* message;
    };
    const Case cases[] = {
        {win32ctl::Operation::Set, "MNtoTS", Reply::Status::SetFailed, "can't set MNtoTS"},
        {win32ctl::Operation::Wait, "TStoMN", Reply::Status::WaitFailed, "error waiting on TStoMN"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        Channel c;
        win32ctl::failNext(k.operation, k.object);
        const int line = __LINE__ + 1;
        const Reply reply = c.peer.ask([](TestBlock& block) { block.instruction = 1; }, FAILURES);
        EXPECT_FALSE(reply);
        EXPECT_EQ(reply.status, k.status);
        EXPECT_EQ(reply.error, 3005);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].source, "peer");
        EXPECT_EQ(reports[0].line, line);
        EXPECT_EQ(reports[0].message, k.message);
    }
}

TEST(Peer, UnreportedFailureIsLeftToTheCaller) {
    Channel c;
    win32ctl::failNext(win32ctl::Operation::Set, "MNtoTS");
    const Reply reply = c.peer.ask([](TestBlock&) {}, Failures{"peer", nullptr, nullptr});
    EXPECT_EQ(reply.status, Reply::Status::SetFailed);
    EXPECT_EQ(reply.error, 0);
    EXPECT_TRUE(reports.empty());
}

TEST(Peer, BoundedWaitTimesOut) {
    Channel c;
    const Reply reply = c.peer.ask_within(
        20, [](TestBlock&) {}, FAILURES);
    EXPECT_EQ(reply.status, Reply::Status::WaitFailed);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "error waiting on TStoMN");
}

TEST(Peer, AnswerWritesTheWordAndSetsTheEventWithoutWaiting) {
    Channel c;
    EXPECT_EQ(c.peer.answer(17, "peer", "can't set MNtoTS"), 0);
    EXPECT_EQ(WaitForSingleObject(c.peer.request, 0), WAIT_OBJECT_0);
    EXPECT_EQ(c.peer.read([](const TestBlock& block) { return block.result; }), 17);
    win32ctl::failNext(win32ctl::Operation::Set, "MNtoTS");
    EXPECT_EQ(c.peer.answer(1, "peer", "can't set MNtoTS"), 3005);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "can't set MNtoTS");
}

TEST(Peer, AskWhileServedWaitsAsLongAsTheWorkTakes) {
    Channel c;
    c.block->result = 3006;  // an earlier exchange's answer
    std::atomic<int> looks{0};
    std::thread task([&c] {
        ASSERT_EQ(WaitForSingleObject(c.peer.request, 5000), WAIT_OBJECT_0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // several steps
        Locked<TestBlock>(c.block)->result = 21;
        SetEvent(c.peer.reply);
    });
    const Reply reply = c.peer.ask_while(
        [&looks] {
            ++looks;
            return true;
        },
        5, [](TestBlock& block) { block.instruction = 0x200; }, FAILURES);
    task.join();
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply.answer, 21);
    EXPECT_GT(looks.load(), 1);
    EXPECT_TRUE(reports.empty());
}

TEST(Peer, AskWhileServedEndsWhenThePeerHasGone) {
    Channel c;
    c.block->result = 3006;
    bool served = true;
    int looks = 0;
    const int line = __LINE__ + 1;
    const Reply reply = c.peer.ask_while(
        [&] {
            served = ++looks < 3;
            return served;
        },
        5, [](TestBlock&) {}, FAILURES);
    EXPECT_EQ(reply.status, Reply::Status::WaitFailed);
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(reply.error, 3005);
    ASSERT_EQ(reports.size(), 1u);  // once, after the last look
    EXPECT_EQ(reports[0].line, line);
    EXPECT_EQ(reports[0].message, "error waiting on TStoMN");
}

TEST(Peer, AskWhileServedTakesAReplySetJustBeforeThePeerEnded) {
    Channel c;
    bool first = true;
    const Reply reply = c.peer.ask_while(
        [&] {
            if (first) {
                first = false;
                return true;
            }
            // The peer answers and ends between the wait and the next look.
            Locked<TestBlock>(c.block)->result = 9;
            SetEvent(c.peer.reply);
            return false;
        },
        5, [](TestBlock&) {}, FAILURES);
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply.answer, 9);
    EXPECT_TRUE(reports.empty());
}

TEST(Peer, NoticeWhoseSetFailsUnreportedIsLeftToTheCaller) {
    Channel c;
    win32ctl::failNext(win32ctl::Operation::Set, "MNtoTS");
    EXPECT_EQ(c.peer.notify([](TestBlock& block) { block.instruction = 0xC70; }, "peer", nullptr),
              NOT_SENT);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(c.peer.read([](const TestBlock& block) { return block.instruction; }), 0xC70);
    EXPECT_EQ(WaitForSingleObject(c.peer.request, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Peer, AskSharedWaitsUntilTheAnswerIsItsOwn) {
    Channel c;
    c.block->result = 3009;  // left by an earlier exchange
    std::atomic<int> looks{0};
    std::thread task([&c] {
        ASSERT_EQ(WaitForSingleObject(c.peer.request, 5000), WAIT_OBJECT_0);
        SetEvent(c.peer.reply);  // another request's reply: ours is not done yet
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Locked<TestBlock>(c.block)->argument = 1;  // done, and the answer word untouched
        SetEvent(c.peer.reply);
    });
    const Reply reply = c.peer.ask_shared(
        5000,
        [](TestBlock& block) -> const char* {
            block.instruction = 0x640;
            block.argument = 0;
            return nullptr;
        },
        [&looks](const TestBlock& block) {
            ++looks;
            return block.argument != 0 ? std::optional<std::int32_t>(block.result) : std::nullopt;
        },
        FAILURES);
    task.join();
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply.answer, 0);  // the word was reset with the request
    EXPECT_EQ(looks.load(), 2);
    EXPECT_TRUE(reports.empty());
}

TEST(Peer, AskSharedRefusalIsReportedOutsideTheLockAtTheCallersLine) {
    Channel c;
    c.block->result = 3009;
    static TestBlock* block;
    static bool lockFree;
    block = c.block;
    lockFree = false;
    c.peer.report = [](const char* source, int line, const char* message) {
        // Another thread, since the lock lets its holder in again.
        std::thread([] {
            lockFree = TryEnterCriticalSection(&block->lock) != FALSE;
            if (lockFree) {
                LeaveCriticalSection(&block->lock);
            }
        }).join();
        return record(source, line, message);
    };
    const int line = __LINE__ + 1;
    const Reply reply = c.peer.ask_shared(
        5000, [](TestBlock&) -> const char* { return "queue overrun"; },
        [](const TestBlock&) { return std::optional<std::int32_t>(0); }, FAILURES);
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(reply.status, Reply::Status::Refused);
    EXPECT_EQ(reply.error, 3005);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].source, "peer");
    EXPECT_EQ(reports[0].line, line);
    EXPECT_EQ(reports[0].message, "queue overrun");
    EXPECT_EQ(c.block->result, 3009);  // nothing was sent
    EXPECT_EQ(win32ctl::counts("MNtoTS").sets, 0);
}

TEST(Peer, AskSharedWithoutReplyEventReturnsOnceSent) {
    Channel c;
    c.peer.reply = nullptr;
    const Reply reply = c.peer.ask_shared(
        5000, [](TestBlock&) -> const char* { return nullptr; },
        [](const TestBlock&) { return std::optional<std::int32_t>(7); }, FAILURES);
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply.answer, 0);
    EXPECT_EQ(WaitForSingleObject(c.peer.request, 0), WAIT_OBJECT_0);
}

TEST(await_any, GivesThePeerWhoseEventWasSetTheLowestFirst) {
    Channel c;
    // Three requesters of one block, as the database task serves them.
    const char* names[3][2] = {{"R0toTS", "TStoR0"}, {"R1toTS", "TStoR1"}, {"R2toTS", "TStoR2"}};
    Peer<TestBlock> requesters[3];
    for (int k = 0; k < 3; ++k) {
        requesters[k] = Peer<TestBlock>{c.block, win32ctl::createEvent(names[k][1]),
                                        win32ctl::createEvent(names[k][0]), &record};
    }
    SetEvent(requesters[2].reply);
    SetEvent(requesters[1].reply);
    EXPECT_EQ(await_any(requesters, 0), 1);
    EXPECT_EQ(await_any(requesters, 0), 2);
    EXPECT_EQ(await_any(requesters, 0), NO_PEER);
    win32ctl::failNext(win32ctl::Operation::Wait, "R0toTS");
    EXPECT_EQ(await_any(requesters, 0), WAIT_ERROR);
}

TEST(await_any, ServesARequesterThatBlocksOnItsReply) {
    Channel c;
    // The serving side of the channel: it sets TStoMN and waits for MNtoTS.
    const Peer<TestBlock> server{c.block, c.peer.reply, c.peer.request, &record};
    std::thread task([&server] {
        ASSERT_EQ(await_any(&server, 1, 5000), 0);
        const std::int32_t argument = server.read([](const TestBlock& b) { return b.argument; });
        server.answer(argument + 1, "server", "can't set TStoMN");
    });
    const Reply reply = c.peer.ask([](TestBlock& block) { block.argument = 41; }, FAILURES);
    task.join();
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply.answer, 42);
    EXPECT_TRUE(reports.empty());
}

// Sets the reply event once the requester took every set before (a peer's own work).
void set_when_taken(Channel& c) {
    while (win32ctl::counts("TStoMN").signalled) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SetEvent(c.peer.reply);
}

// The peer answers and writes its next instruction in one write, and sets the
// instruction's own event later: the answer is the word, the instruction is kept, and
// its late set is no further instruction (nor the answer of what follows).
TEST(Exchange, InstructionFoundWithTheAnswerIsKeptAndItsLateSetDropped) {
    for (const std::int32_t instruction : {0x110, 0x161}) {
        SCOPED_TRACE(instruction);
        Channel c;
        Exchange<TestBlock> exchange(c.peer, &ours, &carries_status);
        std::thread task([&c, instruction] {
            ASSERT_EQ(WaitForSingleObject(c.peer.request, 5000), WAIT_OBJECT_0);
            {
                Locked<TestBlock> block(c.block);
                block->result = 5;
                block->instruction = instruction;
            }
            SetEvent(c.peer.reply);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            SetEvent(c.peer.reply);  // the instruction's own set
        });
        const Reply reply = exchange.ask([](TestBlock& block) { block.instruction = 0x450; },
                                         FAILURES);
        EXPECT_TRUE(reply);
        // A status in the word is no answer.
        EXPECT_EQ(reply.answer, instruction == 0x161 ? 0 : 5);
        ASSERT_TRUE(exchange.kept());
        EXPECT_EQ(exchange.take().instruction, instruction);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));  // the late set is in
        EXPECT_EQ(exchange.answer([](TestBlock& block) { block.result = 0; }, "peer", nullptr),
                  0);
        task.join();
        EXPECT_EQ(exchange.next(Wait::Instruction, 0), Got::TimedOut);
        EXPECT_FALSE(exchange.kept());
    }
}

// While an instruction is awaited, a wake that shows the requester's own words is
// dropped, and the peer's instruction shown again, word for word, is its next one.
TEST(Exchange, InstructionWaitDropsOwnWordsAndServesARepeat) {
    Channel c;
    Exchange<TestBlock> exchange(c.peer, &ours, &carries_status);
    exchange.notify([](TestBlock& block) { block.instruction = 0x430; }, "peer", nullptr);
    SetEvent(c.peer.reply);  // a late reader's set after the notice
    EXPECT_EQ(exchange.next(Wait::Instruction, 0), Got::TimedOut);
    for (int k = 0; k < 2; ++k) {
        {
            Locked<TestBlock> block(c.block);
            block->instruction = 0x161;
            block->result = 0;
        }
        SetEvent(c.peer.reply);
        ASSERT_EQ(exchange.next(Wait::Instruction, 0), Got::Instruction) << k;
        EXPECT_EQ(exchange.take().instruction, 0x161);
        exchange.answer([](TestBlock& block) { block.result = 0; }, "peer", nullptr);
    }
    EXPECT_TRUE(reports.empty());
}

// An instruction the block shows when a request is about to go over it is answered
// first, whether its set came (and is taken) or not yet (and is owed).
TEST(Exchange, InstructionTheBlockShowsIsAnsweredBeforeARequestGoesOverIt) {
    for (const bool setCame : {true, false}) {
        SCOPED_TRACE(setCame);
        Channel c;
        Exchange<TestBlock> exchange(c.peer, &ours, &carries_status);
        static std::vector<std::int32_t> served;
        static Exchange<TestBlock>* serving;
        static bool late;
        served.clear();
        serving = &exchange;
        late = !setCame;
        exchange.serve = [](const TestBlock&) {
            served.push_back(serving->take().instruction);
            serving->answer([](TestBlock& block) { block.result = 0; }, "peer", nullptr);
            if (late) {
                SetEvent(serving->peer.reply);  // the instruction's own set, after its answer
            }
            return true;
        };
        {
            Locked<TestBlock> block(c.block);
            block->instruction = 0x161;
        }
        if (setCame) {
            SetEvent(c.peer.reply);
        }
        std::thread task([&c] {
            while (Locked<TestBlock>(c.block)->instruction != 0x450) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            set_when_taken(c);  // the request answered by the event alone
        });
        const Reply reply = exchange.ask([](TestBlock& block) { block.instruction = 0x450; },
                                         FAILURES, 5000);
        task.join();
        EXPECT_TRUE(reply);
        EXPECT_EQ(reply.answer, 0);
        EXPECT_EQ(served, (std::vector<std::int32_t>{0x161}));
    }
}

// A limit of the protocol: an instruction written with an answer and set once (both sets
// in one wake) owes a set that never comes, and the next wake that shows the block as
// the requester left it (here the next request's answer by the event alone) is dropped
// in its place.
TEST(Exchange, TwoSetsInOneWakeLeaveTheOwedSetToTheNextUnchangedWake) {
    Channel c;
    Exchange<TestBlock> exchange(c.peer, &ours, &carries_status);
    std::thread task([&c] {
        ASSERT_EQ(WaitForSingleObject(c.peer.request, 5000), WAIT_OBJECT_0);
        {
            Locked<TestBlock> block(c.block);
            block->result = 0;
            block->instruction = 0x110;
        }
        SetEvent(c.peer.reply);  // one set for the answer and the instruction
        while (Locked<TestBlock>(c.block)->instruction != 0x222) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        set_when_taken(c);  // the next request answered by the event alone
    });
    EXPECT_TRUE(exchange.ask([](TestBlock& block) { block.instruction = 0x450; }, FAILURES));
    ASSERT_TRUE(exchange.kept());
    exchange.take();
    exchange.answer([](TestBlock& block) { block.result = 0; }, "peer", nullptr);
    const Reply next =
        exchange.ask([](TestBlock& block) { block.instruction = 0x222; }, FAILURES, 300);
    task.join();
    EXPECT_EQ(next.status, Reply::Status::WaitFailed);
}

// A limit of the protocol: an instruction written word for word as the last one seen and
// not yet set when a request goes over the block cannot be seen; its set is taken as the
// request's answer by the event alone.
TEST(Exchange, RepeatNotYetSetWhenARequestGoesOverItIsTakenForItsAnswer) {
    Channel c;
    Exchange<TestBlock> exchange(c.peer, &ours, &carries_status);
    const auto stop = [&c] {
        Locked<TestBlock> block(c.block);
        block->instruction = 0x161;
        block->result = 0;
    };
    stop();
    SetEvent(c.peer.reply);
    ASSERT_EQ(exchange.next(Wait::Instruction, 0), Got::Instruction);
    exchange.take();
    exchange.answer([](TestBlock& block) { block.result = 0; }, "peer", nullptr);
    stop();  // the same stop again, its set still to come
    std::thread task([&c] {
        while (Locked<TestBlock>(c.block)->instruction != 0x450) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        SetEvent(c.peer.reply);  // the stop's set
    });
    const Reply reply =
        exchange.ask([](TestBlock& block) { block.instruction = 0x450; }, FAILURES, 5000);
    task.join();
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply.answer, 0);
    EXPECT_FALSE(exchange.kept());
}
