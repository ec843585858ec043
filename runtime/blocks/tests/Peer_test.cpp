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

// How a peer answers one request: with `result`, `delay` after it woke, and once more
// (its reply event set twice) when `twice`.
struct Answer {
    std::int32_t result;
    std::chrono::milliseconds delay;
    bool twice;
};

// A peer as a real task is: a thread that blocks on its request event and reads the
// block only after it wakes. It answers the requests with `answers` in turn and keeps
// the instructions it read.
class PlainPeer {
  public:
    PlainPeer(Channel& c, std::vector<Answer> answers)
        : thread_([this, &c, answers = std::move(answers)] {
              for (const Answer& a : answers) {
                  if (WaitForSingleObject(c.peer.request, 5000) != WAIT_OBJECT_0) {
                      return;
                  }
                  std::this_thread::sleep_for(a.delay);
                  {
                      Locked<TestBlock> block(c.block);
                      seen_.push_back(block->instruction);
                      block->result = a.result;
                  }
                  SetEvent(c.peer.reply);
                  if (a.twice) {
                      SetEvent(c.peer.reply);
                  }
              }
          }) {}
    ~PlainPeer() { join(); }
    void join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    // The instructions read; valid once joined.
    const std::vector<std::int32_t>& seen() const { return seen_; }

  private:
    std::vector<std::int32_t> seen_;
    std::thread thread_;
};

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

TEST(Peer, AnswerLeftByAnEarlierExchangeIsNeverReadAsTheAnswer) {
    Channel c;
    c.block->result = 3006;  // an earlier exchange's answer
    std::thread task([&c] {
        ASSERT_EQ(WaitForSingleObject(c.peer.request, 5000), WAIT_OBJECT_0);
        SetEvent(c.peer.reply);  // success: the task writes nothing
    });
    const Reply reply =
        c.peer.ask_signal([](TestBlock& block) { block.instruction = 0x200; }, FAILURES);
    task.join();
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply.answer, 0);
}

// A peer that signals again after its answer, before or after the next request has
// gone out: the wake that finds the word as the request left it is no answer; the
// extra signal is reported once and the request gets its own answer.
TEST(Peer, ExtraSignalAfterTheNextRequestIsNoAnswerAndIsReportedOnce) {
    struct Case {
        const char* name;
        int extraSets;  // sets of the reply event after the next request was read
        std::int32_t leftInTheWord;  // what the request itself leaves there
    };
    const Case cases[] = {
        {"one extra signal", 1, UNANSWERED},
        {"three extra signals", 3, UNANSWERED},
        {"a request that writes its own word", 1, -4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Channel c;
        std::thread task([&c, &k] {
            ASSERT_EQ(WaitForSingleObject(c.peer.request, 5000), WAIT_OBJECT_0);
            std::int32_t seen = 0;
            {
                Locked<TestBlock> block(c.block);
                seen = block->instruction;
                EXPECT_EQ(block->result, k.leftInTheWord);
            }
            // The late signals of an earlier answer, while this one is being worked on.
            for (int s = 0; s < k.extraSets; ++s) {
                const int taken = win32ctl::counts("TStoMN").satisfied;
                SetEvent(c.peer.reply);
                for (int t = 0; t < 5000 && win32ctl::counts("TStoMN").satisfied == taken; ++t) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            {
                Locked<TestBlock> block(c.block);
                block->result = seen + 1;
            }
            SetEvent(c.peer.reply);
        });
        const Reply reply = c.peer.ask(
            [&k](TestBlock& block) {
                block.instruction = 0x41;
                if (k.leftInTheWord != UNANSWERED) {
                    block.result = k.leftInTheWord;
                }
            },
            FAILURES);
        task.join();
        EXPECT_TRUE(reply);
        EXPECT_EQ(reply.answer, 0x42);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, EXTRA_ANSWER);
    }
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
    const Reply reply = c.peer.ask_within(200, [](TestBlock&) {}, FAILURES);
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

TEST(Peer, ReplyLeftSetByAnExtraAnswerNeverAnswersTheNextRequest) {
    using Ask = Reply (*)(const Peer<TestBlock>&, std::int32_t);
    struct Case {
        const char* name;
        Ask ask;
    };
    const Case cases[] = {
        {"ask",
         [](const Peer<TestBlock>& peer, std::int32_t code) {
             return peer.ask([code](TestBlock& block) { block.instruction = code; }, FAILURES);
         }},
        {"ask_shared",
         [](const Peer<TestBlock>& peer, std::int32_t code) {
             return peer.ask_shared(
                 5000,
                 [code](TestBlock& block) -> const char* {
                     block.instruction = code;
                     return nullptr;
                 },
                 [](const TestBlock& block) { return std::optional<std::int32_t>(block.result); },
                 FAILURES);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Channel c;
        // The first request is answered twice; the second is refused, a little later.
        PlainPeer peer(c, {{0, std::chrono::milliseconds(0), true},
                           {3007, std::chrono::milliseconds(20), false}});
        const Reply first = k.ask(c.peer, 0xA20);
        EXPECT_TRUE(first);
        EXPECT_EQ(first.answer, 0);
        // Both sets of the first answer are in before the next request.
        while (win32ctl::counts("TStoMN").sets < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const Reply second = k.ask(c.peer, 0xA21);
        peer.join();
        EXPECT_TRUE(second);
        EXPECT_EQ(second.answer, 3007);
        EXPECT_EQ(peer.seen(), (std::vector<std::int32_t>{0xA20, 0xA21}));
        // The extra answer is dropped and said once, when it was not one wake with the
        // first (two sets before the wait are one).
        ASSERT_LE(reports.size(), 1u);
        for (const Report& r : reports) {
            EXPECT_EQ(r.message, EXTRA_ANSWER);
        }
    }
}

// A reply left set before a request is seen like a wake that changed nothing: an extra
// answer is said and the request goes out; a late signal the requester is owed goes
// unsaid; an instruction of the peer's in the request's place ends the request unsent.
TEST(Peer, ReplyLeftSetBeforeARequestIsSeenAsAWakeThatChangedNothing) {
    struct Case {
        const char* name;
        Woke left;
        Reply::Status status;
        std::size_t reports;
        int requestSets;
    };
    const Case cases[] = {
        {"extra answer", Woke::Nothing, Reply::Status::Answered, 1, 1},
        {"late signal", Woke::Late, Reply::Status::Answered, 0, 1},
        {"instruction", Woke::Replaced, Reply::Status::Replaced, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Channel c;
        SetEvent(c.peer.reply);
        std::vector<bool> seen;
        std::optional<PlainPeer> peer;
        if (k.requestSets > 0) {
            peer.emplace(c, std::vector<Answer>{{7, std::chrono::milliseconds(0), false}});
        }
        const Reply reply = c.peer.exchange_seeing(
            Answers::Word, 2000, [](TestBlock& block) { block.instruction = 0xA20; },
            [&k, &seen](const TestBlock&, bool changed) {
                seen.push_back(changed);
                return changed ? Woke::Answered : k.left;
            },
            FAILURES);
        if (peer) {
            peer->join();
        }
        EXPECT_EQ(reply.status, k.status);
        EXPECT_EQ(reports.size(), k.reports);
        EXPECT_EQ(win32ctl::counts("MNtoTS").sets, k.requestSets);
        ASSERT_FALSE(seen.empty());
        EXPECT_FALSE(seen.front());  // the left set, with the word as the request left it
        if (k.requestSets > 0) {
            EXPECT_EQ(reply.answer, 7);
        }
    }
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
