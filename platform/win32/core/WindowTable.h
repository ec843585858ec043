// The host's windows: their handlers and their queues of posted messages.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "core/Status.h"
#include "win32_control.h"

namespace win32core {

class WindowTable {
  public:
    static WindowTable& instance();

    HWND create(win32ctl::WindowHandler handler);
    bool destroy(HWND window);
    void clear();

    // 0 (and ERROR_INVALID_WINDOW_HANDLE) for a zero or unknown window.
    Status send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    Status post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // ERROR_INVALID_WINDOW_HANDLE for an unknown window, WAIT_TIMEOUT when none came.
    Status take(HWND window, MSG& message, std::chrono::milliseconds wait);
    Status pending(HWND window, std::size_t& count);

  private:
    struct Window {
        win32ctl::WindowHandler handler;
        std::recursive_mutex sending;  // one sent message at a time
        std::mutex queueMutex;
        std::condition_variable queued;
        std::deque<MSG> queue;
    };

    WindowTable() = default;
    std::shared_ptr<Window> find(HWND window);

    std::mutex mutex_;
    std::map<std::uintptr_t, std::shared_ptr<Window>> windows_;
    std::uintptr_t next_ = 0x00010010;  // handles stay well inside 31 bits
};

}  // namespace win32core
