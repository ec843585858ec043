/*
 * Opens the host's events by name, reports failed exchange steps on stderr, and runs a task entry
 * point on its own thread. The result and the end flag are atomics that the test polls, and the
 * destructor waits a bounded time before it joins.
 */
#include "PeerKit.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace peerkit {

HANDLE open_event(const std::string& name) {
    HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str());
    if (event == nullptr) {
        throw std::invalid_argument("peerkit: no event " + name);
    }
    return event;
}

std::int32_t report_failure(const char* source, int line, const char* message) {
    std::fprintf(stderr, "%s:%d: %s\n", source, line, message);
    return -1;
}

TaskThread::TaskThread(Entry entry, void* parameter)
    : thread_([this, entry, parameter] {
          // The result is stored before the flag is set, so a reader that sees finished also sees
          // the result. thread_ is declared last, so both atomics exist before the thread starts.
          result_.store(entry(parameter));
          finished_.store(true);
      }) {}

TaskThread::~TaskThread() {
    // Joining a thread that never ends would hang the test run, so a task still running after the
    // wait aborts the process instead.
    if (!waitFinished(DEFAULT_WAIT)) {
        std::fprintf(stderr, "peerkit: the task did not end; its thread cannot be joined\n");
        std::abort();
    }
    thread_.join();
}

bool TaskThread::waitFinished(milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!finished_.load()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

}  // namespace peerkit
