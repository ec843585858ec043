/*
 * Tests of the critical section: recursive entry by the holder, exclusion under contention, a
 * blocked thread going on when the holder leaves, one lock seen through two views of a host block,
 * try-entry, and the process ending on misuse. The guarded counters are plain ints updated under
 * the lock, so any overlap between threads shows up as a lost increment.
 */
#include "win32_critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "LayerGuard.h"
#include "win32_control.h"
#include "win32_memory.h"
#include "win32_sync.h"

using win32test::eventually;
using win32test::LayerGuard;

namespace {

// A block as the run-time lays one out: the lock, then the words it guards.
struct CounterBlock {
    CRITICAL_SECTION lock;
    std::int32_t count;
    std::int32_t reentries;
};
static_assert(offsetof(CounterBlock, count) == 24, "the first word follows the 24-byte lock");

// Each thread adds `rounds` to the counter, entering the lock twice per round.
void hammer(CRITICAL_SECTION* lock, std::int32_t* count, std::int32_t* reentries, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        EnterCriticalSection(lock);
        EnterCriticalSection(lock);  // recursive entry by the holder
        // The read and the write are separate steps, so if two threads were inside at once an
        // increment would be lost and the final count would fall short.
        const std::int32_t seen = *count;
        *count = seen + 1;
        ++*reentries;
        LeaveCriticalSection(lock);
        LeaveCriticalSection(lock);
    }
}

// True when another thread can take the lock right now (and gives it back).
bool freeForOthers(CRITICAL_SECTION* lock) {
    bool taken = false;
    // Runs on a new thread because the holder's own try-entry would succeed through recursion.
    std::thread other([&] {
        taken = TryEnterCriticalSection(lock) != FALSE;
        if (taken) {
            LeaveCriticalSection(lock);
        }
    });
    other.join();
    return taken;
}

}  // namespace

TEST(EnterCriticalSection, IsRecursiveForTheHolder) {
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    EnterCriticalSection(&lock);
    EnterCriticalSection(&lock);
    // A third entry by the holder: try-entry succeeds and needs its own leave, so three leaves are
    // needed in all.
    EXPECT_TRUE(TryEnterCriticalSection(&lock));
    EXPECT_FALSE(freeForOthers(&lock));
    LeaveCriticalSection(&lock);
    LeaveCriticalSection(&lock);
    EXPECT_FALSE(freeForOthers(&lock));  // one entry still held
    LeaveCriticalSection(&lock);
    EXPECT_TRUE(freeForOthers(&lock));
    DeleteCriticalSection(&lock);
}

TEST(EnterCriticalSection, ExcludesEveryOtherThreadUnderContention) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    // Value-initialised so that count and reentries start at zero.
    CounterBlock block{};
    InitializeCriticalSection(&block.lock);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(hammer, &block.lock, &block.count, &block.reentries, kRounds);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 8 threads times 20000 rounds gives 160000 increments, each made under the lock.
    EXPECT_EQ(block.count, kThreads * kRounds);
    EXPECT_EQ(block.reentries, kThreads * kRounds);
    EXPECT_TRUE(freeForOthers(&block.lock));
}

TEST(EnterCriticalSection, BlockedThreadProceedsWhenTheHolderLeaves) {
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    EnterCriticalSection(&lock);
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        EnterCriticalSection(&lock);
        entered = true;
        LeaveCriticalSection(&lock);
    });
    // The sleep gives the waiter time to block; entered still being false shows that it did not
    // get in.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);
    LeaveCriticalSection(&lock);
    waiter.join();
    EXPECT_TRUE(entered);
}

TEST(EnterCriticalSection, OneLockThroughTwoViewsOfABlock) {
    LayerGuard guard;
    // Two mappings of one block at different addresses; the lock's state lives in the shared
    // memory, so both views name the same lock.
    auto* host = static_cast<CounterBlock*>(win32ctl::createBlock("ERShare", 105344));
    HANDLE mapping = OpenFileMapping(FILE_MAP_WRITE, FALSE, "ERShare");
    auto* task = static_cast<CounterBlock*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task, host);  // two addresses, one memory

    EnterCriticalSection(&host->lock);
    // Held through the host's address, the lock is refused through the task's address.
    EXPECT_FALSE(freeForOthers(&task->lock));
    LeaveCriticalSection(&host->lock);

    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // Two threads hammer through host and two through task, so the threads compete for one
        // lock from both addresses.
        CounterBlock* view = i % 2 == 0 ? host : task;
        threads.emplace_back(hammer, &view->lock, &view->count, &view->reentries, kRounds);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Both views read 80000 because they are the same word.
    EXPECT_EQ(host->count, 4 * kRounds);
    EXPECT_EQ(task->count, 4 * kRounds);
    EXPECT_TRUE(UnmapViewOfFile(task));
}

TEST(TryEnterCriticalSection, TakesAFreeLockAndRefusesAHeldOne) {
    CRITICAL_SECTION lock;
    InitializeCriticalSectionAndSpinCount(&lock, 4000);
    EXPECT_TRUE(TryEnterCriticalSection(&lock));
    std::atomic<bool> refused{false};
    std::thread other([&] { refused = TryEnterCriticalSection(&lock) == FALSE; });
    other.join();
    EXPECT_TRUE(refused);
    LeaveCriticalSection(&lock);
    EXPECT_TRUE(eventually([&] { return freeForOthers(&lock); }));
}

TEST(LeaveCriticalSectionDeathTest, ByAThreadThatDoesNotHoldItEndsTheProcess) {
    // The threadsafe style re-runs the test binary for the child, so threads from earlier tests do
    // not affect the forked process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CRITICAL_SECTION lock;
            InitializeCriticalSection(&lock);
            LeaveCriticalSection(&lock);
        },
        "LeaveCriticalSection by thread [0-9]+, which does not hold the lock");
}

TEST(EnterCriticalSectionDeathTest, OnALockNeverInitialisedEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CRITICAL_SECTION lock{};
            EnterCriticalSection(&lock);
        },
        "EnterCriticalSection on a critical section that was never initialised");
}
