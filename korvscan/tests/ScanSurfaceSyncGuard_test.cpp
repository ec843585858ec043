/*
 * Tests the reader/writer behaviour of the surface guards across threads. Readers share the lock,
 * a writer excludes both kinds, and a null object is refused. The destruction hooks wait for held
 * guards and then hold the list until they end. A thread that is still outside after kBlockedFor
 * counts as blocked, and entry is detected by polling under a watchdog bound, so a failing test
 * ends instead of hanging.
 */
#include "ScanSurfaceSyncGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "ScanSyncTesting.h"
#include "ThrowAssert.h"

namespace {

using namespace std::chrono_literals;
using KORV::ScanSurfaceReadSyncGuard;
using KORV::ScanSurfaceSyncCreator;
using KORV::ScanSurfaceSyncInterface;
using KORV::scanSurfaceSyncState;
using KORV::ScanSurfaceWriteSyncGuard;

// Long enough for a thread that is not blocked to get through its lock.
constexpr auto kBlockedFor = 100ms;
// Upper bound on each poll in eventually(), so a lock that never comes free fails the test instead
// of hanging it.
constexpr auto kWatchdog = 10s;

// The surface argument is null, which the creator accepts because it does not use the surface.
std::unique_ptr<ScanSurfaceSyncInterface> makeSync() {
    return std::unique_ptr<ScanSurfaceSyncInterface>(ScanSurfaceSyncCreator(nullptr));
}

// Polls every millisecond. A condition that is already true returns at once, and false comes back
// only after the deadline has passed.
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

// Starts a thread that takes a guard of kind G and notes when it has it.
template <class G>
std::thread enterWith(const ScanSurfaceSyncInterface* sync, std::atomic<bool>& inside) {
    // The guard is dropped as soon as inside is set, so the thread holds its lock only briefly and
    // does not block the test's later guards.
    return std::thread([sync, &inside] {
        G guard(sync);
        inside = true;
    });
}

}  // namespace

TEST(ScanSurfaceReadSyncGuard, ReadersHoldTheListTogether) {
    auto sync = makeSync();
    // Held for the whole test, so the second reader can enter only if shared locks coexist.
    ScanSurfaceReadSyncGuard mine(sync.get());
    std::atomic<bool> inside{false};
    std::thread other = enterWith<ScanSurfaceReadSyncGuard>(sync.get(), inside);
    EXPECT_TRUE(eventually([&] { return inside.load(); }));
    other.join();
}

TEST(ScanSurfaceReadSyncGuard, WaitsForTheWriter) {
    auto sync = makeSync();
    std::atomic<bool> inside{false};
    std::thread reader;
    {
        ScanSurfaceWriteSyncGuard writer(sync.get());
        // Started while the write guard is held, so the reader must still be outside after
        // kBlockedFor and may enter only once the block ends.
        reader = enterWith<ScanSurfaceReadSyncGuard>(sync.get(), inside);
        std::this_thread::sleep_for(kBlockedFor);
        EXPECT_FALSE(inside);
    }
    EXPECT_TRUE(eventually([&] { return inside.load(); }));
    reader.join();
}

TEST(ScanSurfaceWriteSyncGuard, WaitsForReadersAndWriters) {
    struct Case {
        const char* holder;
        bool holderReads;
    };
    const Case cases[] = {{"reader", true}, {"writer", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        auto sync = makeSync();
        std::atomic<bool> inside{false};
        std::thread writer;
        {
            // Pointers let one loop body hold either kind of guard. Both are released at the end
            // of the block, which is what lets the waiting writer in.
            std::unique_ptr<ScanSurfaceReadSyncGuard> readHold;
            std::unique_ptr<ScanSurfaceWriteSyncGuard> writeHold;
            if (c.holderReads) {
                readHold = std::make_unique<ScanSurfaceReadSyncGuard>(sync.get());
            } else {
                writeHold = std::make_unique<ScanSurfaceWriteSyncGuard>(sync.get());
            }
            writer = enterWith<ScanSurfaceWriteSyncGuard>(sync.get(), inside);
            std::this_thread::sleep_for(kBlockedFor);
            EXPECT_FALSE(inside);
        }
        EXPECT_TRUE(eventually([&] { return inside.load(); }));
        writer.join();
    }
}

TEST(ScanSurfaceReadSyncGuard, RejectsMissingObject) {
    korvtest::expectThrowWhat<std::invalid_argument>(
        [] { ScanSurfaceReadSyncGuard guard(nullptr); },
        "scan surface guard without a synchronisation object");
    korvtest::expectThrowWhat<std::invalid_argument>(
        [] { ScanSurfaceWriteSyncGuard guard(nullptr); },
        "scan surface guard without a synchronisation object");
}

TEST(destructionBegins, WaitsForGuardHoldersAndHoldsTheList) {
    // Both hooks run on the destroying thread, as in a surface destructor.
    auto sync = makeSync();
    std::atomic<bool> begun{false};
    std::atomic<bool> end{false};
    std::thread destroyer;
    {
        ScanSurfaceReadSyncGuard reader(sync.get());
        // destructionBegins() must block here while the main thread still holds its read guard.
        destroyer = std::thread([&] {
            sync->destructionBegins();
            begun = true;
            while (!end) {
                std::this_thread::sleep_for(1ms);
            }
            sync->destructionEnded();
        });
        std::this_thread::sleep_for(kBlockedFor);
        EXPECT_FALSE(begun);
    }
    ASSERT_TRUE(eventually([&] { return begun.load(); }));
    // Once begun, the object reports destroying, and the exclusive hold it took keeps even a
    // reader out until end is set.
    EXPECT_TRUE(scanSurfaceSyncState(sync.get()).destroying);

    // Until the destruction ends, no guard can be taken.
    std::atomic<bool> inside{false};
    std::thread late = enterWith<ScanSurfaceReadSyncGuard>(sync.get(), inside);
    std::this_thread::sleep_for(kBlockedFor);
    EXPECT_FALSE(inside);
    // Setting end lets destructionEnded() run, which must give the list back so that the late
    // reader enters.
    end = true;
    destroyer.join();
    EXPECT_TRUE(eventually([&] { return inside.load(); }));
    late.join();

    const auto state = scanSurfaceSyncState(sync.get());
    EXPECT_FALSE(state.destroying);
    EXPECT_EQ(state.destructions, 1u);
}

TEST(destructionEnded, WithoutBeginningFailsLoudly) {
    auto sync = makeSync();
    korvtest::expectThrowWhat<std::logic_error>([&] { sync->destructionEnded(); },
                                                "scan surface destruction ended without beginning");
    // The object is still usable afterwards.
    { ScanSurfaceWriteSyncGuard guard(sync.get()); }
    // The write guard above was taken and released, which shows that the failed end left no lock
    // held.
    EXPECT_FALSE(scanSurfaceSyncState(sync.get()).destroying);
}
