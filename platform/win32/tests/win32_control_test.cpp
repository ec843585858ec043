/*
 * Tests of the layer's control hooks: failures injected into set, wait, map and open; per-name
 * counters and the signalled flag; the call trace; the watchdog over unbounded waits; reset; and
 * the rules for creating host objects. Each test starts with a LayerGuard, which resets the layer,
 * creates named objects through win32ctl, and then drives them with the ordinary Win32 calls, so
 * what is checked is how those calls behave under each hook.
 */
#include "win32_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LayerGuard.h"
#include "ThrowAssert.h"

using win32test::kSentinel;
using win32test::LayerGuard;
using win32test::waitsReached;

// When failNext is given no error code, the failed set reports ERROR_GEN_FAILURE. It leaves the
// event unsignalled and counts as one failure, and only one set fails: the next one works.
TEST(failNext, NextSetFailsOnceAndLeavesTheEventClear) {
    LayerGuard guard;
    HANDLE event = win32ctl::createEvent("DBtoMN");
    win32ctl::failNext(win32ctl::Operation::Set, "DBtoMN");
    // The sentinel shows that the failing call itself wrote the last error, rather than a value
    // left over from earlier.
    SetLastError(kSentinel);
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(win32ctl::counts("DBtoMN").failures, 1);
}

TEST(observeSets, EachSetIsSeenBeforeTheEventIsSetAndFailedSetsAreNot) {
    LayerGuard guard;
    HANDLE event = win32ctl::createEvent("MNtoMS");
    std::vector<DWORD> stateAtEachSet;
    win32ctl::observeSets("MNtoMS", [&] {
        // Outside the layer's lock: the observer may use the layer itself.
        stateAtEachSet.push_back(WaitForSingleObject(event, 0));
    });
    // First set: the observer runs before the event is signalled, so its zero-timeout wait times
    // out.
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(SetEvent(event));  // the observer's wait takes the first set
    win32ctl::failNext(win32ctl::Operation::Set, "MNtoMS");
    // A set that fails is neither shown to the observer nor counted in sets, which stays at 2.
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(stateAtEachSet, (std::vector<DWORD>{WAIT_TIMEOUT, WAIT_OBJECT_0}));
    EXPECT_EQ(win32ctl::counts("MNtoMS").sets, 2);
    // An empty function removes the observer; the set after it leaves stateAtEachSet at two
    // entries.
    win32ctl::observeSets("MNtoMS", {});
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(stateAtEachSet.size(), 2u);
}

TEST(failNext, NextWaitFailsAndKeepsTheSignal) {
    LayerGuard guard;
    HANDLE events[] = {win32ctl::createEvent("MStoMN"), win32ctl::createEvent("ALtoMN")};
    SetEvent(events[0]);
    // Two failures are queued for waits that include ALtoMN. Both waits fail even though MStoMN is
    // signalled, and the signal is still there for the third wait.
    win32ctl::failNext(win32ctl::Operation::Wait, "ALtoMN", ERROR_INVALID_HANDLE, 2);
    for (int i = 0; i < 2; ++i) {
        SetLastError(kSentinel);
        EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_OBJECT_0);
}

TEST(failNext, NextMapAndOpenFail) {
    LayerGuard guard;
    win32ctl::createBlock("DBShare", 0x4d9cc);
    win32ctl::createEvent("DBReturn");
    win32ctl::failNext(win32ctl::Operation::Map, "DBShare", ERROR_NOT_ENOUGH_MEMORY);
    win32ctl::failNext(win32ctl::Operation::Open, "DBReturn");

    HANDLE mapping = OpenFileMapping(FILE_MAP_WRITE, FALSE, "DBShare");
    ASSERT_NE(mapping, nullptr);
    // A Map failure hits MapViewOfFile, not OpenFileMapping, which still returns a handle; the
    // second map succeeds.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_NE(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);

    // An Open failure with no error code reports ERROR_GEN_FAILURE, and only the first open fails.
    EXPECT_EQ(OpenEvent(EVENT_ALL_ACCESS, FALSE, "DBReturn"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_NE(OpenEvent(EVENT_ALL_ACCESS, FALSE, "DBReturn"), nullptr);
}

TEST(counts, CountSetsWaitsAndTimeoutsPerName) {
    LayerGuard guard;
    HANDLE event = win32ctl::createEvent("FrameNotification");
    HANDLE semaphore = win32ctl::createSemaphore("IRQLocatorEvent", 0, 3);
    SetEvent(event);
    SetEvent(event);
    WaitForSingleObject(event, 0);
    WaitForSingleObject(event, 0);
    ResetEvent(event);
    ReleaseSemaphore(semaphore, 2, nullptr);
    // Trace: the second set on an already-set event still counts, so sets is 2. The first
    // zero-timeout wait takes the signal (satisfied 1), the second times out (timeouts 1), and
    // both count as waits. A release of 2 counts as one set, and an unknown name reads as zeros.
    const win32ctl::ObjectCounts frames = win32ctl::counts("FrameNotification");
    EXPECT_EQ(frames.sets, 2);
    EXPECT_EQ(frames.resets, 1);
    EXPECT_EQ(frames.waits, 2);
    EXPECT_EQ(frames.satisfied, 1);
    EXPECT_EQ(frames.timeouts, 1);
    EXPECT_EQ(win32ctl::counts("IRQLocatorEvent").sets, 1);
    EXPECT_EQ(win32ctl::counts("Unknown").waits, 0);
}

// Whether an object is signalled now: two sets that no wait took between them are one
// signal, and the wait that takes it leaves nothing pending.
TEST(counts, TellWhetherASignalIsPending) {
    LayerGuard guard;
    HANDLE event = win32ctl::createEvent("FrameNotification");
    HANDLE semaphore = win32ctl::createSemaphore("IRQLocatorEvent", 0, 3);
    EXPECT_FALSE(win32ctl::counts("FrameNotification").signalled);
    SetEvent(event);
    SetEvent(event);
    EXPECT_TRUE(win32ctl::counts("FrameNotification").signalled);
    WaitForSingleObject(event, 0);
    const win32ctl::ObjectCounts frames = win32ctl::counts("FrameNotification");
    EXPECT_FALSE(frames.signalled);
    // One wait satisfied against two sets shows that the second set merged into the first signal.
    EXPECT_LT(frames.satisfied, frames.sets);
    ReleaseSemaphore(semaphore, 1, nullptr);
    EXPECT_TRUE(win32ctl::counts("IRQLocatorEvent").signalled);
    EXPECT_FALSE(win32ctl::counts("Unknown").signalled);
}

TEST(trace, RecordsARequestAndItsReplyInOrder) {
    LayerGuard guard;
    HANDLE request = win32ctl::createEvent("MNtoDB");
    HANDLE reply = win32ctl::createEvent("DBtoMN");
    win32ctl::setTracing(true);
    DWORD serverId = 0;
    std::thread server([&] {
        serverId = GetCurrentThreadId();
        WaitForSingleObject(request, INFINITE);
        SetEvent(reply);
    });
    // The server must already be blocked on MNtoDB before the set; otherwise its wait might start
    // after the set and the trace order would differ.
    ASSERT_TRUE(waitsReached("MNtoDB", 1));
    SetEvent(request);
    WaitForSingleObject(reply, INFINITE);
    server.join();

    const std::vector<win32ctl::TraceEntry> entries = win32ctl::trace();
    // A wait is traced when it returns, after the set that released it: set MNtoDB, the server's
    // wait, its set of DBtoMN, then this thread's wait.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].kind, win32ctl::TraceKind::Set);
    EXPECT_EQ(entries[0].name, "MNtoDB");
    EXPECT_EQ(entries[0].threadId, GetCurrentThreadId());
    EXPECT_EQ(entries[1].kind, win32ctl::TraceKind::Wait);
    EXPECT_EQ(entries[1].name, "MNtoDB");
    EXPECT_EQ(entries[1].result, WAIT_OBJECT_0);
    EXPECT_EQ(entries[1].threadId, serverId);
    EXPECT_EQ(entries[2].kind, win32ctl::TraceKind::Set);
    EXPECT_EQ(entries[2].name, "DBtoMN");
    EXPECT_EQ(entries[3].kind, win32ctl::TraceKind::Wait);
    EXPECT_EQ(entries[3].name, "DBtoMN");
}

TEST(trace, TimedOutWaitNamesEveryObject) {
    LayerGuard guard;
    HANDLE events[] = {win32ctl::createEvent("MStoMN"), win32ctl::createEvent("ALtoMN")};
    win32ctl::setTracing(true);
    WaitForMultipleObjects(2, events, FALSE, 0);
    const std::vector<win32ctl::TraceEntry> entries = win32ctl::trace();
    ASSERT_EQ(entries.size(), 1u);
    // A wait on several objects is one entry whose name joins theirs with '|' in the order of the
    // array.
    EXPECT_EQ(entries[0].name, "MStoMN|ALtoMN");
    EXPECT_EQ(entries[0].result, WAIT_TIMEOUT);
}

TEST(setWatchdog, FailsAnUnboundedWaitThatDoesNotReturn) {
    LayerGuard guard;
    HANDLE event = win32ctl::createEvent("LRtoMN");
    std::vector<win32ctl::WatchdogTrip> told;
    // Nothing ever sets LRtoMN, so the unbounded wait can end only when the 50 ms watchdog trips.
    // It then fails with ERROR_TIMEOUT, the callback runs once with the object's name, and
    // watchdogTrips keeps the record.
    win32ctl::setWatchdog(std::chrono::milliseconds(50),
                          [&](const win32ctl::WatchdogTrip& trip) { told.push_back(trip); });
    DWORD result = 0;
    DWORD error = 0;
    std::thread task([&] {
        result = WaitForSingleObject(event, INFINITE);
        error = GetLastError();
    });
    task.join();
    EXPECT_EQ(result, WAIT_FAILED);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_TIMEOUT));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].names, "LRtoMN");
    EXPECT_EQ(win32ctl::watchdogTrips().size(), 1u);
}

TEST(setWatchdog, LeavesBoundedWaitsAlone) {
    LayerGuard guard;
    HANDLE event = win32ctl::createEvent("MStoMN");
    win32ctl::setWatchdog(std::chrono::milliseconds(10), [](const win32ctl::WatchdogTrip&) {
        ADD_FAILURE() << "a bounded wait tripped the watchdog";
    });
    // A 40 ms bounded wait outlasts the 10 ms watchdog yet simply times out, with no trip
    // recorded.
    EXPECT_EQ(WaitForSingleObject(event, 40), WAIT_TIMEOUT);
    EXPECT_TRUE(win32ctl::watchdogTrips().empty());
}

TEST(reset, ReleasesBlockedWaitsAndForgetsEverything) {
    LayerGuard guard;
    HANDLE event = win32ctl::createEvent("SRtoMN");
    HWND window = win32ctl::createWindow();
    win32ctl::setProfileString("Config", "Sensor", "x.dll");
    win32ctl::setRegistryString(HKEY_LOCAL_MACHINE, "Software", "Sensor", "y.dll");
    win32ctl::registerModule("quartzhead.dll", {});
    // Stops the guard's 5 s watchdog, so only reset can end the wait below.
    win32ctl::clearWatchdog();
    DWORD result = 0;
    DWORD error = 0;
    std::thread task([&] {
        result = WaitForSingleObject(event, INFINITE);
        error = GetLastError();
    });
    // reset must find the thread already blocked; a wait that began after the reset would not be
    // released by it.
    ASSERT_TRUE(waitsReached("SRtoMN", 1));
    win32ctl::reset();
    task.join();
    // A wait blocked across reset fails with ERROR_INVALID_HANDLE, not a timeout.
    EXPECT_EQ(result, WAIT_FAILED);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // Everything made before the reset is gone: the named object, its handle, the window, the
    // module, the profile and registry values, and the counters.
    EXPECT_FALSE(win32ctl::exists("SRtoMN"));
    EXPECT_FALSE(SetEvent(event));
    EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
    EXPECT_EQ(GetModuleHandle("quartzhead.dll"), nullptr);
    char buffer[16];
    EXPECT_EQ(GetProfileString("Config", "Sensor", "", buffer, sizeof buffer), 0u);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key),
              static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(win32ctl::counts("SRtoMN").waits, 0);
}

TEST(createBlock, InitialisesTheLockAndZeroesTheRest) {
    LayerGuard guard;
    // createBlock hands back the host's own view, which holds an initialised critical section at
    // its start and zeros after it; the host holds one handle and one view.
    auto* block = static_cast<unsigned char*>(win32ctl::createBlock("LRShare", 0x34));
    auto* lock = reinterpret_cast<CRITICAL_SECTION*>(block);
    EnterCriticalSection(lock);
    LeaveCriticalSection(lock);
    for (std::size_t i = sizeof(CRITICAL_SECTION); i < 0x34; ++i) {
        ASSERT_EQ(block[i], 0) << i;
    }
    EXPECT_EQ(win32ctl::handleCount("LRShare"), 1);
    EXPECT_EQ(win32ctl::viewCount("LRShare"), 1);
}

TEST(createEvent, HostObjectsNeedAFreeName) {
    LayerGuard guard;
    // Names must be free and non-empty, even across kinds, and a block must be large enough for
    // its lock. None of the rejected calls changes DBEvent's single handle.
    win32ctl::createEvent("DBEvent");
    korvtest::expectThrowWhat<std::invalid_argument>(
        [] { win32ctl::createEvent("DBEvent"); },
        "win32ctl::createEvent: \"DBEvent\" already exists");
    korvtest::expectThrowWhat<std::invalid_argument>(
        [] { win32ctl::createBlock("DBEvent", 64); },
        "win32ctl::createBlock: cannot create \"DBEvent\" (error 6)");
    korvtest::expectThrowWhat<std::invalid_argument>(
        [] { win32ctl::createBlock("Tiny", 8); },
        "win32ctl::createBlock: \"Tiny\" is too small for its lock");
    korvtest::expectThrowWhat<std::invalid_argument>(
        [] { win32ctl::createSemaphore("", 0, 1); },
        "win32ctl::createSemaphore: the host's objects need a name");
    EXPECT_EQ(win32ctl::handleCount("DBEvent"), 1);
}
