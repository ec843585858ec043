#pragma once

// A thread of a tool run with a stack of a fixed, small size: the address
// space that a run reserves for its threads is the same on every run and
// does not grow with the system's default stack size (often 8 MB a thread),
// and a thread that was waited for holds none of it any more.

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace KORV {

class ToolThread {
  public:
    // Bytes of stack of every tool thread: room for the deepest measurement
    // with a wide margin (the sanitizer builds' frames included).
    static constexpr std::size_t kStackBytes = std::size_t(1) << 20;

    // Starts `body` on a new thread; throws std::system_error when the thread
    // cannot be made.
    explicit ToolThread(std::function<void()> body);
    // Waits for the thread.
    ~ToolThread();

    ToolThread(const ToolThread&) = delete;
    ToolThread& operator=(const ToolThread&) = delete;

    // Waits for the thread; does nothing when it was waited for already.
    void join();

  private:
    static void* run(void* body);

    std::function<void()> body_;
    pthread_t thread_{};
    bool joinable_ = false;
    void* stack_ = nullptr;  // the guard page, then the stack
    std::size_t stackBytes_ = 0;
};

}  // namespace KORV
