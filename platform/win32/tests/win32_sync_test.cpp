/*
 * Tests the named events and semaphores of the Win32 layer and the waits on them. CreateEvent,
 * CreateSemaphore and CreateFileMapping share one namespace, Open calls find an existing object by
 * name, and each handle carries only the access it was opened with. An object and its name live
 * until the last handle closes. Wait tests run waiters on std::thread, call waitsReached before
 * signalling so the set meets blocked waiters, and poll results with eventually. Error cases set
 * kSentinel first, so a check can tell whether a call wrote the last error or left it alone.
 */
#include "win32_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "LayerGuard.h"
#include "win32_control.h"
#include "win32_memory.h"
#include "win32_thread.h"

using win32test::eventually;
using win32test::kSentinel;
using win32test::LayerGuard;
using win32test::waitsReached;

namespace {

// Makes an auto-reset event that starts unset; a null or empty name gives an unnamed event.
HANDLE autoEvent(const char* name) {
    return CreateEvent(nullptr, FALSE, FALSE, name);
}

// True when the object is signalled now; takes the signal.
bool signalledNow(HANDLE object) {
    return WaitForSingleObject(object, 0) == WAIT_OBJECT_0;
}

}  // namespace

TEST(CreateEvent, NewNameLeavesNoErrorAndExistingNameOpensTheSameObject) {
    LayerGuard guard;
    SetLastError(kSentinel);
    HANDLE first = CreateEvent(nullptr, TRUE, FALSE, "Ready");
    ASSERT_NE(first, nullptr);
    // Creating a new name sets the last error to ERROR_SUCCESS instead of leaving kSentinel, so a
    // caller can test for ERROR_ALREADY_EXISTS afterwards.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    SetLastError(kSentinel);
    HANDLE second = CreateEvent(nullptr, FALSE, TRUE, "Ready");  // flags of an existing event
    ASSERT_NE(second, nullptr);                                  // are ignored
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The second create returns a separate handle to the same event.
    EXPECT_NE(first, second);

    EXPECT_FALSE(signalledNow(second));  // not set by the second create
    ASSERT_TRUE(SetEvent(first));
    EXPECT_TRUE(signalledNow(second));
    EXPECT_TRUE(signalledNow(second));  // still manual-reset
}

TEST(CreateEvent, NameOfAnotherKindFails) {
    LayerGuard guard;
    ASSERT_NE(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Taken"),
              nullptr);
    SetLastError(kSentinel);
    // The name already belongs to a mapping, so both an event and a semaphore of that name fail
    // with ERROR_INVALID_HANDLE.
    EXPECT_EQ(autoEvent("Taken"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(CreateSemaphore(nullptr, 0, 1, "Taken"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(CreateEvent, AnonymousEventsAreDistinct) {
    LayerGuard guard;
    // nullptr and "" each give an unnamed event, so the two creates yield two objects and setting
    // a leaves b unset.
    HANDLE a = autoEvent(nullptr);
    HANDLE b = autoEvent("");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(SetEvent(a));
    EXPECT_FALSE(signalledNow(b));
    EXPECT_TRUE(signalledNow(a));
}

TEST(OpenEvent, NameNeverCreatedFails) {
    LayerGuard guard;
    struct Case {
        const char* what;
        HANDLE (*open)();
        DWORD error;
    };
    // Captureless lambdas convert to the plain function pointer held in Case. Each object kind
    // fails with ERROR_FILE_NOT_FOUND on a name never created, and an empty name is treated the
    // same way; only a null name is a bad parameter.
    const Case cases[] = {
        {"event", [] { return OpenEvent(EVENT_ALL_ACCESS, FALSE, "DBEvent"); },
         ERROR_FILE_NOT_FOUND},
        {"semaphore", [] { return OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, "IRQLocatorEvent"); },
         ERROR_FILE_NOT_FOUND},
        {"mapping", [] { return OpenFileMapping(FILE_MAP_WRITE, FALSE, "DBShare"); },
         ERROR_FILE_NOT_FOUND},
        {"empty name", [] { return OpenEvent(EVENT_ALL_ACCESS, FALSE, ""); },  // names nothing
         ERROR_FILE_NOT_FOUND},
        {"null name", [] { return OpenEvent(EVENT_ALL_ACCESS, FALSE, nullptr); },  // no name
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(kSentinel);
        EXPECT_EQ(c.open(), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST(OpenEvent, OpensWhatTheHostCreatedButNotAnotherKind) {
    LayerGuard guard;
    HANDLE host = win32ctl::createEvent("MNtoDB");
    win32ctl::createSemaphore("IRQLocatorEvent", 0, 1);

    HANDLE task = OpenEvent(EVENT_ALL_ACCESS, FALSE, "MNtoDB");
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(SetEvent(task));
    EXPECT_TRUE(signalledNow(host));

    SetLastError(kSentinel);
    // The name exists as a semaphore, so opening it as an event fails with ERROR_INVALID_HANDLE
    // rather than ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(OpenEvent(EVENT_ALL_ACCESS, FALSE, "IRQLocatorEvent"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_NE(OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, "IRQLocatorEvent"), nullptr);
}

TEST(OpenEvent, HandleHasOnlyTheAccessAskedFor) {
    LayerGuard guard;
    win32ctl::createEvent("Limited");
    HANDLE waitOnly = OpenEvent(SYNCHRONIZE, FALSE, "Limited");
    HANDLE setOnly = OpenEvent(EVENT_MODIFY_STATE, FALSE, "Limited");

    SetLastError(kSentinel);
    // SYNCHRONIZE allows only waiting and EVENT_MODIFY_STATE only setting. The wrong use fails
    // with ERROR_ACCESS_DENIED, and a refused wait returns WAIT_FAILED rather than WAIT_TIMEOUT.
    EXPECT_FALSE(SetEvent(waitOnly));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(WaitForSingleObject(setOnly, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    EXPECT_TRUE(SetEvent(setOnly));
    EXPECT_EQ(WaitForSingleObject(waitOnly, 0), WAIT_OBJECT_0);
}

TEST(CloseHandle, ObjectAndNameLiveUntilTheLastHandleCloses) {
    LayerGuard guard;
    HANDLE created = CreateEvent(nullptr, TRUE, FALSE, "Counted");
    HANDLE opened = OpenEvent(EVENT_ALL_ACCESS, FALSE, "Counted");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(win32ctl::handleCount("Counted"), 2);

    // The event is set before the creating handle closes, so the reopen below shows that its state
    // survived the close.
    ASSERT_TRUE(SetEvent(opened));
    SetLastError(kSentinel);
    ASSERT_TRUE(CloseHandle(created));
    EXPECT_EQ(GetLastError(), kSentinel);  // success leaves the last error alone
    EXPECT_TRUE(win32ctl::exists("Counted"));

    HANDLE again = OpenEvent(EVENT_ALL_ACCESS, FALSE, "Counted");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(signalledNow(again));  // the same object, still set

    ASSERT_TRUE(CloseHandle(opened));
    ASSERT_TRUE(CloseHandle(again));
    // With the two remaining handles closed, the name disappears and opening it fails.
    EXPECT_FALSE(win32ctl::exists("Counted"));
    EXPECT_EQ(OpenEvent(EVENT_ALL_ACCESS, FALSE, "Counted"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A name recreated after the end is a new object.
    HANDLE fresh = CreateEvent(nullptr, TRUE, FALSE, "Counted");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The new object takes the initial FALSE and not the old object's set state.
    EXPECT_FALSE(signalledNow(fresh));
}

TEST(CloseHandle, ClosedOrForeignHandleFails) {
    LayerGuard guard;
    HANDLE event = autoEvent("Once");
    ASSERT_TRUE(CloseHandle(event));
    // A closed handle, null, INVALID_HANDLE_VALUE and a made-up value are each rejected by both
    // CloseHandle and SetEvent with ERROR_INVALID_HANDLE.
    const HANDLE bad[] = {event, nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x7)};
    for (HANDLE handle : bad) {
        SetLastError(kSentinel);
        EXPECT_FALSE(CloseHandle(handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(SetEvent(handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

TEST(SetEvent, AutoResetEventDoesNotCount) {
    LayerGuard guard;
    HANDLE event = autoEvent("Request");
    ASSERT_TRUE(SetEvent(event));
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // two sets, one release
}

TEST(SetEvent, ManualResetEventStaysSetUntilReset) {
    LayerGuard guard;
    HANDLE event = CreateEvent(nullptr, TRUE, TRUE, "Open");
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // Two zero-timeout waits succeed without clearing the manual-reset event; ResetEvent clears
    // it.
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(SetEvent, SetBeforeTheWaitIsNotLost) {
    LayerGuard guard;
    HANDLE event = autoEvent("Early");
    // The setter opens its own handle by name. The join before the wait makes the set happen
    // first, and the auto-reset event holds the signal until one wait takes it.
    std::thread setter([] {
        HANDLE own = OpenEvent(EVENT_ALL_ACCESS, FALSE, "Early");
        SetEvent(own);
        CloseHandle(own);
    });
    setter.join();
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(SetEvent, AutoResetEventReleasesOneOfTwoWaitersPerSet) {
    LayerGuard guard;
    HANDLE event = autoEvent("Reply");
    std::atomic<int> released{0};
    // Each waiter counts itself only when its wait succeeds, so released counts signals handed
    // out.
    auto waiter = [&] {
        if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) {
            ++released;
        }
    };
    std::thread a(waiter);
    std::thread b(waiter);
    // Both threads must be counted as waiting before the set, so the set releases a blocked waiter
    // instead of being stored.
    ASSERT_TRUE(waitsReached("Reply", 2));

    ASSERT_TRUE(SetEvent(event));
    // eventually polls until exactly one waiter has returned.
    EXPECT_TRUE(eventually([&] { return released == 1; }));
    EXPECT_FALSE(signalledNow(event));  // the one waiter took the signal
    EXPECT_EQ(released, 1);

    // The second set releases the other waiter, so both joins return.
    ASSERT_TRUE(SetEvent(event));
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
}

TEST(SetEvent, SecondSetWhileAWaiterIsReleasedStaysSet) {
    LayerGuard guard;
    HANDLE event = autoEvent("Handoff");
    DWORD result = WAIT_FAILED;
    // result is written by the waiter and read only after join.
    std::thread waiter([&] { result = WaitForSingleObject(event, INFINITE); });
    ASSERT_TRUE(waitsReached("Handoff", 1));

    ASSERT_TRUE(SetEvent(event));  // hands the signal to the blocked waiter at once
    ASSERT_TRUE(SetEvent(event));  // nobody waits: the event stays set
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_TRUE(signalledNow(event));
}

TEST(SetEvent, ManualResetEventReleasesEveryWaiter) {
    LayerGuard guard;
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, "Go");
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) {
                ++released;
            }
        });
    }
    // All three waiters are blocked before the set; the manual-reset set releases each of them and
    // the event stays set afterwards.
    ASSERT_TRUE(waitsReached("Go", 3));
    ASSERT_TRUE(SetEvent(event));
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(released, 3);
    EXPECT_TRUE(signalledNow(event));
}

TEST(WaitForMultipleObjects, LowestSignalledIndexWinsAndOnlyItIsConsumed) {
    LayerGuard guard;
    HANDLE events[] = {autoEvent("DBEvent"), autoEvent("MNtoDB"), autoEvent("ALtoDB"),
                       autoEvent("SRtoDB")};
    // Index 3 is set before index 1, yet the lowest set index wins. The first wait returns
    // WAIT_OBJECT_0 + 1 and consumes only events[1], the second returns WAIT_OBJECT_0 + 3, and a
    // zero-timeout third wait finds nothing.
    ASSERT_TRUE(SetEvent(events[3]));
    ASSERT_TRUE(SetEvent(events[1]));
    EXPECT_EQ(WaitForMultipleObjects(4, events, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(4, events, FALSE, INFINITE), WAIT_OBJECT_0 + 3);
    EXPECT_EQ(WaitForMultipleObjects(4, events, FALSE, 0), WAIT_TIMEOUT);
}

TEST(WaitForMultipleObjects, BlockedWaitReportsTheObjectThatWasSet) {
    LayerGuard guard;
    HANDLE events[] = {autoEvent("MStoMN"), autoEvent("ALtoMN")};
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] { result = WaitForMultipleObjects(2, events, FALSE, INFINITE); });
    // The wait count is checked on the second name, which is the one about to be set.
    ASSERT_TRUE(waitsReached("ALtoMN", 1));
    ASSERT_TRUE(SetEvent(events[1]));
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT);  // none left over
}

TEST(WaitForSingleObject, ZeroTimeoutPollsWithoutTouchingTheLastError) {
    LayerGuard guard;
    HANDLE event = autoEvent("Poll");
    SetLastError(kSentinel);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(GetLastError(), kSentinel);
    // The host-side counts record the timed-out poll.
    EXPECT_EQ(win32ctl::counts("Poll").timeouts, 1);
}

TEST(WaitForSingleObject, FiniteTimeoutWaitsAtLeastItsTime) {
    LayerGuard guard;
    HANDLE event = autoEvent("Alive");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 50), WAIT_TIMEOUT);
    // steady_clock measures the elapsed time, and the wait must not return before 50 ms have
    // passed.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(WaitForSingleObject, FiniteTimeoutEndsEarlyWhenSet) {
    LayerGuard guard;
    HANDLE event = autoEvent("Answer");
    DWORD result = WAIT_FAILED;
    // 60000 ms is a bound the test does not expect to reach; the set has to end the wait early.
    std::thread waiter([&] { result = WaitForSingleObject(event, 60000); });
    ASSERT_TRUE(waitsReached("Answer", 1));
    ASSERT_TRUE(SetEvent(event));
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
}

TEST(WaitForSingleObject, InfiniteWaitReturnsWhenAnotherThreadSets) {
    LayerGuard guard;
    HANDLE event = autoEvent("DBtoMN");
    std::thread setter([&] {
        // The setter waits until the main thread is blocked in its infinite wait, then sets.
        ASSERT_TRUE(waitsReached("DBtoMN", 1));
        SetEvent(event);
    });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    setter.join();
}

TEST(WaitForMultipleObjects, BadArgumentsFail) {
    LayerGuard guard;
    HANDLE event = autoEvent("Fine");
    HANDLE closed = autoEvent(nullptr);
    CloseHandle(closed);
    HANDLE mapping =
        CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "NotWaitable");
    // Holds MAXIMUM_WAIT_OBJECTS + 1 copies of one valid handle, so only the count is wrong.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, event);
    struct Case {
        const char* what;
        DWORD count;
        const HANDLE* handles;
        BOOL waitAll;
        DWORD error;
    };
    const HANDLE withClosed[] = {event, closed};
    const HANDLE withNull[] = {event, nullptr};
    const HANDLE withMapping[] = {mapping};
    const HANDLE single[] = {event};
    // Each case returns WAIT_FAILED at once. In the no-handles case the array is valid and only
    // the count of 0 is wrong.
    const Case cases[] = {
        {"closed handle", 2, withClosed, FALSE, ERROR_INVALID_HANDLE},
        {"null handle", 2, withNull, FALSE, ERROR_INVALID_HANDLE},
        {"mapping", 1, withMapping, FALSE, ERROR_INVALID_HANDLE},  // cannot be waited on
        {"no handles", 0, single, FALSE, ERROR_INVALID_PARAMETER},
        {"null array", 1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
        {"too many", MAXIMUM_WAIT_OBJECTS + 1, many.data(), FALSE, ERROR_INVALID_PARAMETER},
        {"wait-all", 1, single, TRUE, ERROR_NOT_SUPPORTED},  // not offered
    };
    for (const Case& c : cases) {
        SetLastError(kSentinel);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST(ReleaseSemaphore, CountsUnitsUpToTheMaximum) {
    LayerGuard guard;
    HANDLE semaphore = CreateSemaphore(nullptr, 1, 2, "Units");
    LONG previous = -1;
    // The maximum is 2 and the count starts at 1, so a release of 1 reports previous 1 and raises
    // the count to 2. The next release would reach 3, so it fails with ERROR_TOO_MANY_POSTS and
    // leaves previous at -1; a release of 0 is a bad parameter.
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 1);

    SetLastError(kSentinel);
    previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(previous, -1);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A count of 2 lets exactly two zero-timeout waits succeed; the third times out.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
}

TEST(CreateSemaphore, BadCountsFail) {
    LayerGuard guard;
    struct Case {
        LONG initial;
        LONG maximum;
    };
    const Case cases[] = {
        {2, 1},   // initial above maximum
        {-1, 1},  // negative initial count
        {0, 0},   // no unit at all
    };
    for (const Case& c : cases) {
        SetLastError(kSentinel);
        EXPECT_EQ(CreateSemaphore(nullptr, c.initial, c.maximum, "Bad"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(ReleaseSemaphore, TwoUnitsReleaseTwoWaiters) {
    LayerGuard guard;
    // Starts with no units, so all three waiters block until a release.
    HANDLE semaphore = CreateSemaphore(nullptr, 0, 4, "Queue");
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(semaphore, INFINITE) == WAIT_OBJECT_0) {
                ++released;
            }
        });
    }
    ASSERT_TRUE(waitsReached("Queue", 3));
    // Two units release two of the three blocked waiters.
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 2, nullptr));
    EXPECT_TRUE(eventually([&] { return released == 2; }));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);  // both units taken
    // The third unit releases the last waiter, so every join returns.
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr));
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    EXPECT_EQ(released, 3);
}
