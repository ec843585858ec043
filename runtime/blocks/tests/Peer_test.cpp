#include "Peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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
    const Reply reply = c.peer.ask([](TestBlock& block) { block.instruction = 0x200; }, FAILURES);
    task.join();
    EXPECT_TRUE(reply);
    EXPECT_EQ(reply.answer, 0);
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
