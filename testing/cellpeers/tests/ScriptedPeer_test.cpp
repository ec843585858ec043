/*
 * Tests the two ways a ScriptedPeer takes signals, with the test thread acting as the main task
 * for one algorithm peer. It covers what a real peer reads after its delay versus the snapshot an
 * observed peer takes at the set. It checks how sets made before a real peer's wait merge, and
 * that a real peer holds back its second set until the first is taken. It also checks that seeded
 * random delays repeat.
 */
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <set>

#include "CellHost.h"
#include "CellObjects.h"
#include "win32_control.h"

using namespace cellpeers;
using namespace std::chrono_literals;

namespace {

// The test thread plays the main task towards one algorithm peer.
struct AlgorithmChannel {
    // The host is built first, because the peer's constructor opens the events by name.
    cellhost::CellHost host;
    CellObjects objects;
    Journal journal;
    AlgorithmPeer al{"AL", objects.al, MN_TO_AL, AL_TO_MN, journal};
    HANDLE to_al = OpenEvent(EVENT_ALL_ACCESS, FALSE, MN_TO_AL);
    HANDLE from_al = OpenEvent(EVENT_ALL_ACCESS, FALSE, AL_TO_MN);

    ~AlgorithmChannel() {
        // Joining first lets the script finish before the handles close.
        al.join();
        CloseHandle(to_al);
        CloseHandle(from_al);
    }
    void write(std::int32_t instruction) {
        Locked<ALShare>(objects.al)->instruction = instruction;
    }
    void send(std::int32_t instruction) {
        write(instruction);
        SetEvent(to_al);
    }
    bool replied(std::chrono::milliseconds wait) {
        return WaitForSingleObject(from_al, static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
    }
};

}  // namespace

TEST(ScriptedPeer, ARealPeerReadsTheBlockAfterItWokeAndAnObservedOneAsItWasSet) {
    struct Case {
        bool real;
        std::int32_t seen;
    };
    // The observed peer keeps the block as it stood at the set, so it sees MODEL_START. The real
    // peer reads 100 ms after waking, by which time PHASE_START has been written.
    for (const Case& c : {Case{false, MODEL_START}, Case{true, PHASE_START}}) {
        SCOPED_TRACE(c.real);
        AlgorithmChannel channel;
        if (c.real) {
            channel.al.wakeAndRead([] { return 100ms; });
        }
        std::int32_t seen = 0;
        channel.al.start([&seen](AlgorithmPeer& al) { seen = al.receive().instruction; });
        // The peer blocks on its event before anything is sent.
        ASSERT_TRUE(!c.real || poll_until([] { return win32ctl::counts(MN_TO_AL).waits > 0; }));
        channel.send(MODEL_START);
        // Only the block changes and no event is set, so the observed peer records nothing for
        // this write.
        channel.write(PHASE_START);  // after the set, before the peer reads
        channel.al.join();
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(channel.al.failures(), std::vector<std::string>{});
        // Each mode journals what it read: the real peer in wake(), the observed one in take().
        EXPECT_EQ(channel.journal.codes("AL"), std::vector<std::int32_t>{c.seen});
    }
}

TEST(ScriptedPeer, TwoSetsBeforeARealPeerWaitsAreOneWake) {
    struct Case {
        bool real;
        int wakes;
    };
    // The observed peer queues each set separately and wakes twice. For the real peer, the
    // auto-reset event holds both sets as one signalled state, giving one wake followed by a 200
    // ms timeout.
    for (const Case& c : {Case{false, 2}, Case{true, 1}}) {
        SCOPED_TRACE(c.real);
        AlgorithmChannel channel;
        if (c.real) {
            channel.al.wakeAndRead();
        }
        // Both sets go out before the script starts, so the real peer's first wait finds them
        // already merged.
        channel.send(MODEL_START);
        channel.send(PHASE_START);
        int wakes = 0;
        channel.al.start([&wakes](AlgorithmPeer& al) {
            ALShare block;
            while (al.tryReceive(block, 200ms)) {
                ++wakes;
            }
        });
        channel.al.join();
        EXPECT_EQ(wakes, c.wakes);
    }
}

// A real task's answer waits until the main task took its last set: two of its sets
// never become one wake.
TEST(ScriptedPeer, ARealPeerSetsOnlyOnceItsLastSetWasTaken) {
    AlgorithmChannel channel;
    channel.al.wakeAndRead();
    channel.al.start([](AlgorithmPeer& al) {
        al.receive();
        // The answer's post waits until AL_TO_MN is no longer signalled. The test does not wait on
        // from_al until after the 50 ms check, so send() must hold back meanwhile.
        al.answer(7);
        al.send(AL_REQUEST_SCAN);
    });
    channel.send(MODEL_START);
    ASSERT_TRUE(poll_until([] { return win32ctl::counts(AL_TO_MN).sets == 1; }));
    std::this_thread::sleep_for(50ms);
    // The first set has not been taken for 50 ms, so the count stays at 1.
    EXPECT_EQ(win32ctl::counts(AL_TO_MN).sets, 1);  // the second waits for the first
    // The first wait takes the answer and clears the event. The peer then sets the second, which
    // the next wait takes.
    EXPECT_TRUE(channel.replied(PEER_WAIT));
    EXPECT_TRUE(channel.replied(PEER_WAIT));
    channel.al.join();
    EXPECT_EQ(win32ctl::counts(AL_TO_MN).sets, 2);
}

TEST(ScriptedPeer, RandomDelaysStayInTheirRangeAndRepeatWithTheirSeed) {
    auto first = random_delay(20ms, 7);
    // Each function has its own engine, so two made with the same seed draw the same sequence
    // independently.
    auto again = random_delay(20ms, 7);
    std::set<long> seen;
    for (int k = 0; k < 200; ++k) {
        const std::chrono::milliseconds delay = first();
        EXPECT_EQ(delay, again());
        EXPECT_GE(delay.count(), 0);
        EXPECT_LE(delay.count(), 20);
        seen.insert(delay.count());
    }
    // 200 draws over 21 possible values should hit more than 10 of them.
    EXPECT_GT(seen.size(), 10u);  // spread over the range, not one value
}
