// Test support: a clean layer for one test, with the watchdog over unbounded waits.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "win32_control.h"

namespace win32test {

// Resets the layer when a test starts and when it ends; an unbounded wait that hangs
// for 5 s fails the test instead of the whole run.
class LayerGuard {
  public:
    LayerGuard() {
        win32ctl::reset();
        win32ctl::setWatchdog(std::chrono::seconds(5), [](const win32ctl::WatchdogTrip& trip) {
            ADD_FAILURE() << "unbounded wait on " << trip.names << " did not return";
        });
    }
    ~LayerGuard() { win32ctl::reset(); }
    LayerGuard(const LayerGuard&) = delete;
    LayerGuard& operator=(const LayerGuard&) = delete;
};

// Polls until the condition holds or 5 s have passed; returns whether it holds.
inline bool eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Until the named object has seen the given number of waits: a wait is counted and
// registered in one step, so a thread counted here is blocked or already released.
inline bool waitsReached(const std::string& name, int waits) {
    return eventually([&] { return win32ctl::counts(name).waits >= waits; });
}

// Any last-error value that no call sets.
constexpr DWORD kSentinel = 0xDEADBEEF;

}  // namespace win32test
