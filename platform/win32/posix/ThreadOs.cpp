/*
 * Answers thread questions from Linux: the kernel thread id, yielding, sleeping, sleeping for
 * good, and naming a thread, through pthread for the calling thread or through its comm file under
 * /proc for another.
 */
#include "posix/ThreadOs.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace win32posix {

namespace {

// The kernel keeps 16 bytes of a thread name, terminator included.
constexpr std::size_t kThreadNameLength = 15;

}  // namespace

std::uint32_t currentThreadId() {
    // Fetched once per thread and kept in thread-local storage, so later calls make no system
    // call.
    thread_local const std::uint32_t id = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    return id;
}

void yieldThread() {
    ::sched_yield();
}

void sleepMilliseconds(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void sleepForever() {
    // pause returns after a handled signal, so the loop puts the thread back to sleep.
    for (;;) {
        ::pause();
    }
}

bool nameThread(std::uint32_t threadId, const std::string& name) {
    // Cut to 15 characters so the name and its terminator fit the kernel's 16 bytes;
    // pthread_setname_np fails on a longer name rather than cutting it.
    const std::string shortName = name.substr(0, kThreadNameLength);
    if (threadId == currentThreadId()) {
        return ::pthread_setname_np(::pthread_self(), shortName.c_str()) == 0;
    }
    // Another thread of this process is renamed by writing its comm file; an id that is not one of
    // its threads has no such file, and the open fails.
    std::ofstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
    if (!comm) {
        return false;
    }
    comm << shortName;
    comm.flush();
    return static_cast<bool>(comm);
}

}  // namespace win32posix
