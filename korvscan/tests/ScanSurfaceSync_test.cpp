/*
 * Tests the wait/signal contract of the surface synchronisation object with real threads. The
 * helpers append and waitForFrame copy the surface's producer and reader steps around a shared
 * frame counter. finishesInTime and eventually bound every blocking step, and finishesInTime keeps
 * signalling a stuck thread so that a failing test ends. The cases cover an early signal, an
 * append between a reader's test and its wait, one signal for many waiters, separate objects, and
 * a long producer run.
 */
#include "ScanSurfaceSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "ScanSurfaceSyncGuard.h"
#include "ScanSyncTesting.h"

namespace {

using namespace std::chrono_literals;
using KORV::ScanSurfaceReadSyncGuard;
using KORV::ScanSurfaceSyncCreator;
using KORV::ScanSurfaceSyncInterface;
using KORV::scanSurfaceSyncState;
using KORV::ScanSurfaceWriteSyncGuard;

constexpr auto kWatchdog = 10s;

std::unique_ptr<ScanSurfaceSyncInterface> makeSync() {
    return std::unique_ptr<ScanSurfaceSyncInterface>(ScanSurfaceSyncCreator(nullptr));
}

// Runs `work` on its own thread. Returns whether it finished within the
// watchdog time; if it did not, `release` is called until it does, so a failing
// test ends instead of hanging.
bool finishesInTime(const std::function<void()>& work, const std::function<void()>& release) {
    // The future becomes ready when work returns or throws, so the watchdog can time the work
    // without joining it first.
    std::packaged_task<void()> task(work);
    auto done = task.get_future();
    std::thread thread(std::move(task));
    const bool inTime = done.wait_for(kWatchdog) == std::future_status::ready;
    // This runs only when the work overran. release is repeated because one signal may arrive
    // before the thread is back in its wait.
    while (done.wait_for(10ms) != std::future_status::ready) {
        release();
    }
    // Joined before returning because work holds references into the caller's frame.
    thread.join();
    return inTime;
}

// Spins until `condition` holds or the watchdog time is over.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// An append as the surface makes it: under the write guard, then the signal.
void append(ScanSurfaceSyncInterface* sync, std::atomic<unsigned>& frames) {
    // The count changes only under the write guard, and signal() is called while that guard is
    // still held.
    ScanSurfaceWriteSyncGuard guard(sync);
    frames.fetch_add(1, std::memory_order_relaxed);
    sync->signal();
}

// A reader's wait for frame i as the surface makes it: test under the read
// guard, wait outside it, test again.
void waitForFrame(ScanSurfaceSyncInterface* sync, const std::atomic<unsigned>& frames, unsigned i) {
    for (;;) {
        {
            ScanSurfaceReadSyncGuard guard(sync);
            if (frames.load(std::memory_order_relaxed) > i) {
                return;
            }
        }
        // The read guard is left before waiting: signal() is called with the write guard held, so
        // waiting inside a read guard would block the producer and never be woken. A return
        // without a new frame just loops back to the test.
        sync->wait();
    }
}

}  // namespace

TEST(ScanSurfaceSyncCreator, NewObjectHasSeenNothing) {
    auto sync = makeSync();
    ASSERT_NE(sync, nullptr);
    const auto state = scanSurfaceSyncState(sync.get());
    EXPECT_EQ(state.waiters, 0u);
    EXPECT_EQ(state.signals, 0u);
    EXPECT_EQ(state.wakeups, 0u);
    EXPECT_EQ(state.destructions, 0u);
    EXPECT_FALSE(state.destroying);
}

TEST(wait, BlocksUntilSignalledFromAnotherThread) {
    auto sync = makeSync();
    // No waiter exists and no guard was held, so this signal comes before the later wait starts
    // and must not end it.
    sync->signal();  // before the waiter exists: must not end its wait
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        sync->wait();
        returned = true;
    });
    // The waiter count shows the thread is blocked in wait(), not merely not yet started.
    ASSERT_TRUE(eventually([&] { return scanSurfaceSyncState(sync.get()).waiters == 1; }));
    EXPECT_FALSE(returned);
    sync->signal();
    EXPECT_TRUE(eventually([&] { return returned.load(); }));
    // Only on failure: a further signal frees the waiter so join() does not hang.
    if (!returned) {
        sync->signal();
    }
    waiter.join();
    EXPECT_EQ(scanSurfaceSyncState(sync.get()).wakeups, 1u);
}

TEST(wait, AppendBetweenTestAndWaitIsNotLost) {
    auto sync = makeSync();
    std::atomic<unsigned> frames{0};
    const bool inTime = finishesInTime(
        [&] {
            {
                ScanSurfaceReadSyncGuard guard(sync.get());
                ASSERT_EQ(frames.load(), 0u);  // frame 0 is not there yet
            }
            // The producer appends before this thread reaches its wait.
            std::thread producer([&] { append(sync.get(), frames); });
            // The producer has finished, signal included, before wait() is called. The guard this
            // thread held earlier makes that append count, so the wait must still return.
            producer.join();
            sync->wait();
        },
        [&] { sync->signal(); });
    EXPECT_TRUE(inTime) << "the wait missed an append made before it";
}

TEST(wait, OneSignalWakesEveryWaiter) {
    auto sync = makeSync();
    constexpr unsigned kWaiters = 6;
    std::atomic<unsigned> returned{0};
    std::vector<std::thread> waiters;
    for (unsigned i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            sync->wait();
            ++returned;
        });
    }
    // All six must be blocked before the single signal, or a late waiter could miss it.
    ASSERT_TRUE(eventually([&] { return scanSurfaceSyncState(sync.get()).waiters == kWaiters; }));
    sync->signal();
    EXPECT_TRUE(eventually([&] { return returned.load() == kWaiters; }));
    // Runs only on failure, to free stuck waiters. Its extra signals then also make the signal
    // count differ from one.
    while (returned.load() != kWaiters) {
        sync->signal();
        std::this_thread::sleep_for(1ms);
    }
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(scanSurfaceSyncState(sync.get()).signals, 1u);
}

TEST(wait, SignalOnOneSurfaceLeavesOthersWaiting) {
    auto watched = makeSync();
    auto other = makeSync();
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        watched->wait();
        returned = true;
    });
    ASSERT_TRUE(eventually([&] { return scanSurfaceSyncState(watched.get()).waiters == 1; }));
    other->signal();
    // A signal on another object must leave this waiter blocked.
    EXPECT_EQ(scanSurfaceSyncState(watched.get()).waiters, 1u);
    EXPECT_FALSE(returned);
    watched->signal();
    waiter.join();
    EXPECT_TRUE(returned);
}

TEST(wait, ManyReadersFollowOneProducer) {
    auto sync = makeSync();
    constexpr unsigned kReaders = 8;
    constexpr unsigned kFrames = 2000;
    std::atomic<unsigned> frames{0};
    std::atomic<unsigned> finished{0};
    const bool inTime = finishesInTime(
        [&] {
            std::vector<std::thread> readers;
            for (unsigned r = 0; r < kReaders; ++r) {
                readers.emplace_back([&] {
                    // Each reader waits for frames 0 to 1999 in order, so a lost wakeup anywhere
                    // shows up as a reader that never finishes.
                    for (unsigned i = 0; i < kFrames; ++i) {
                        waitForFrame(sync.get(), frames, i);
                    }
                    ++finished;
                });
            }
            for (unsigned i = 0; i < kFrames; ++i) {
                append(sync.get(), frames);
                // Yields at i = 0, 64, 128 and so on, giving readers a chance to run between
                // bursts of appends.
                if (i % 64 == 0) {
                    std::this_thread::yield();
                }
            }
            for (auto& t : readers) {
                t.join();
            }
        },
        [&] { sync->signal(); });
    // finished reports how many of the eight readers got through every frame before the watchdog.
    EXPECT_TRUE(inTime) << finished.load() << " of " << kReaders << " readers finished";
    EXPECT_EQ(finished.load(), kReaders);
}
