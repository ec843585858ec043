// Futexes on 32-bit words.
//
// Shared futexes are keyed by the memory behind the address, so two views of one
// shared block that map a word at different addresses wait and wake on the same
// futex (the critical section). Private futexes are keyed by the address and are
// cheaper; they serve words that only one address reaches (a blocked wait's word).
#pragma once

#include <chrono>
#include <cstdint>

namespace win32posix {

// Sleeps while *word equals expected (returns at once when it does not, or on a
// spurious wake-up; the caller re-checks).
enum class FutexScope { Shared, Private };

void futexWait(std::int32_t* word, std::int32_t expected, FutexScope scope = FutexScope::Shared);
// As futexWait, but gives up at the absolute time on the monotonic clock; false when
// that time has passed.
bool futexWaitUntil(std::int32_t* word, std::int32_t expected,
                    std::chrono::steady_clock::time_point until,
                    FutexScope scope = FutexScope::Shared);
// Wakes at most count sleepers of word.
void futexWake(std::int32_t* word, int count, FutexScope scope = FutexScope::Shared);
// One spin iteration's pause.
void cpuRelax();

}  // namespace win32posix
