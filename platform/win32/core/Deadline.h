// A wait's time-out on the monotonic clock; INFINITE means none.
#pragma once

#include <chrono>

#include "win32_sync.h"

namespace win32core {

class Deadline {
  public:
    using Clock = std::chrono::steady_clock;

    static Deadline fromMilliseconds(DWORD milliseconds) {
        Deadline deadline;
        deadline.infinite_ = milliseconds == INFINITE;
        deadline.poll_ = milliseconds == 0;
        if (!deadline.infinite_) {
            deadline.at_ = Clock::now() + std::chrono::milliseconds(milliseconds);
        }
        return deadline;
    }

    bool infinite() const { return infinite_; }
    // 0 ms: look once, never block.
    bool poll() const { return poll_; }
    Clock::time_point at() const { return at_; }

  private:
    bool infinite_ = true;
    bool poll_ = false;
    Clock::time_point at_{};
};

}  // namespace win32core
