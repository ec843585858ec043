// Process-wide futex on a 32-bit word.
//
// The futexes are not private: the kernel keys them by the memory behind the address,
// so two views of one shared block that map a word at different addresses wait and
// wake on the same futex.
#pragma once

#include <cstdint>

namespace win32posix {

// Sleeps while *word equals expected (returns at once when it does not, or on a
// spurious wake-up; the caller re-checks).
void futexWait(std::int32_t* word, std::int32_t expected);
// Wakes at most count sleepers of word.
void futexWake(std::int32_t* word, int count);
// One spin iteration's pause.
void cpuRelax();

}  // namespace win32posix
