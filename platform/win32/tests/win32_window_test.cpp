/*
 * Checks how host windows carry messages. SendMessage runs the window's handler on the sender's
 * thread and returns only after the handler finishes, with its result. PostMessage only queues the
 * message, and the host takes messages oldest first through win32ctl::takePosted, optionally
 * waiting for one. The remaining tests check that a null, destroyed or never-created window fails
 * with ERROR_INVALID_WINDOW_HANDLE, and that a window handle survives a round trip through a LONG.
 */
#include "win32_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "LayerGuard.h"
#include "win32_control.h"
#include "win32_thread.h"

using win32test::kSentinel;
using win32test::LayerGuard;

namespace {

// Written by the handler on the sending thread and read by the test, so each field is atomic.
struct Seen {
    std::atomic<int> calls{0};
    std::atomic<UINT> message{0};
    std::atomic<DWORD> thread{0};
};

}  // namespace

TEST(SendMessage, ReturnsTheHandlersResultAfterItRan) {
    LayerGuard guard;
    Seen seen;
    HWND window = win32ctl::createWindow([&](HWND, UINT message, WPARAM w, LPARAM l) {
        // The delay makes an early return visible: SendMessage returning before the handler
        // finished would leave callsWhenReturned at 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        seen.message = message;
        seen.thread = GetCurrentThreadId();
        ++seen.calls;
        // The result sums the arguments, so the send with 40 and 2 must return 42.
        return static_cast<LRESULT>(w + static_cast<WPARAM>(l));
    });
    LRESULT result = 0;
    DWORD sender = 0;
    int callsWhenReturned = -1;
    std::thread task([&] {
        sender = GetCurrentThreadId();
        result = SendMessage(window, WM_USER + 401, 40, 2);
        callsWhenReturned = seen.calls;
    });
    task.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(callsWhenReturned, 1);
    EXPECT_EQ(seen.message, WM_USER + 401u);
    EXPECT_EQ(seen.thread, sender);
    // A send runs the handler directly and never puts anything in the posted queue.
    EXPECT_EQ(win32ctl::postedCount(window), 0u);
}

TEST(PostMessage, QueuesForTheHostWithoutRunningTheHandler) {
    LayerGuard guard;
    std::atomic<int> calls{0};
    HWND window = win32ctl::createWindow([&](HWND, UINT, WPARAM, LPARAM) {
        ++calls;
        return LRESULT{0};
    });
    ASSERT_TRUE(PostMessage(window, WM_USER + 400, 0, 0));
    // The negative lParam must come back as -6, not as an unsigned value.
    ASSERT_TRUE(PostMessage(window, WM_USER + 200, 5, -6));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(win32ctl::postedCount(window), 2u);

    MSG message{};
    // Messages come out in posting order, the first one posted first.
    ASSERT_TRUE(win32ctl::takePosted(window, message));
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.message, WM_USER + 400u);
    ASSERT_TRUE(win32ctl::takePosted(window, message));
    EXPECT_EQ(message.message, WM_USER + 200u);
    EXPECT_EQ(message.wParam, 5u);
    EXPECT_EQ(message.lParam, -6);
    // With the default wait of 0, an empty queue returns false at once.
    EXPECT_FALSE(win32ctl::takePosted(window, message));
}

TEST(PostMessage, HostWaitingForAMessageTakesOnePostedLater) {
    LayerGuard guard;
    HWND window = win32ctl::createWindow();
    std::thread task([&] {
        // The post comes about 10 ms late, while the main thread is already waiting in takePosted
        // for up to 5 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        PostMessage(window, WM_USER + 400, 0, 0);
    });
    MSG message{};
    EXPECT_TRUE(win32ctl::takePosted(window, message, std::chrono::seconds(5)));
    EXPECT_EQ(message.message, WM_USER + 400u);
    task.join();
}

TEST(SendMessage, ZeroOrUnknownWindowDoesNothing) {
    LayerGuard guard;
    HWND gone = win32ctl::createWindow([](HWND, UINT, WPARAM, LPARAM) { return LRESULT{1}; });
    win32ctl::destroyWindow(gone);
    // A null handle, a destroyed window and a handle value that no window was given.
    const HWND windows[] = {nullptr, gone, static_cast<HWND>(LongToHandle(0x7777))};
    for (HWND window : windows) {
        // Setting the sentinel before each call shows that every failing call writes its own
        // error.
        SetLastError(kSentinel);
        EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        SetLastError(kSentinel);
        EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
}

TEST(HandleToLong, WindowHandleRoundTripsThroughABlockWord) {
    LayerGuard guard;
    HWND window = win32ctl::createWindow([](HWND, UINT, WPARAM, LPARAM) { return LRESULT{9}; });
    const LONG word = HandleToLong(window);  // what the host writes into ERShare
    HWND back = static_cast<HWND>(LongToHandle(word));
    EXPECT_EQ(back, window);
    // The word is checked to be positive.
    EXPECT_GT(word, 0);
    // The handle rebuilt from the word still reaches the handler, which returns 9.
    EXPECT_EQ(SendMessage(back, WM_USER, 0, 0), 9);
}
