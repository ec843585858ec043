/*
 * Issues the Linux futex system call to wait, wait with a deadline, or wake on a 32-bit word,
 * adding the private flag when the scope is Private. The timed wait is a bitset wait, whose
 * timeout is an absolute time on the monotonic clock, so a caller that loops after a spurious
 * wake-up can pass the same deadline again.
 */
#include "posix/Futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace win32posix {

namespace {

int withScope(int operation, FutexScope scope) {
    return scope == FutexScope::Private ? (operation | FUTEX_PRIVATE_FLAG) : operation;
}

}  // namespace

void futexWait(std::int32_t* word, std::int32_t expected, FutexScope scope) {
    syscall(SYS_futex, word, withScope(FUTEX_WAIT, scope), expected, nullptr, nullptr, 0);
}

bool futexWaitUntil(std::int32_t* word, std::int32_t expected,
                    std::chrono::steady_clock::time_point until, FutexScope scope) {
    using namespace std::chrono;
    // steady_clock is CLOCK_MONOTONIC, the clock of a bitset wait.
    const auto since = until.time_since_epoch();
    // A time before the clock's epoch cannot be expressed as a deadline, so it is treated as
    // already passed.
    if (since.count() < 0) {
        return false;
    }
    timespec deadline;
    deadline.tv_sec = static_cast<time_t>(duration_cast<seconds>(since).count());
    // For example, 5.25 s since the epoch gives tv_sec 5 and tv_nsec 250000000.
    deadline.tv_nsec = static_cast<long>((duration_cast<nanoseconds>(since) % seconds(1)).count());
    syscall(SYS_futex, word, withScope(FUTEX_WAIT_BITSET, scope), expected, &deadline, nullptr,
            FUTEX_BITSET_MATCH_ANY);
    // The syscall's result is ignored; the answer comes from the clock, so any return before the
    // deadline, woken or spurious, gives true.
    return steady_clock::now() < until;
}

void futexWake(std::int32_t* word, int count, FutexScope scope) {
    syscall(SYS_futex, word, withScope(FUTEX_WAKE, scope), count, nullptr, nullptr, 0);
}

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    // The pause instruction eases a spin loop on x86; on other targets the call does nothing.
    __builtin_ia32_pause();
#endif
}

}  // namespace win32posix
