// The host's view of the calling thread: id, yielding, sleeping, naming.
#pragma once

#include <cstdint>
#include <string>

namespace win32posix {

// The kernel thread id: unique among the running threads of the process, never 0.
std::uint32_t currentThreadId();
void yieldThread();
void sleepMilliseconds(std::uint32_t milliseconds);
[[noreturn]] void sleepForever();
// Gives the thread the name for debuggers (cut to 15 characters); false when the
// process has no thread of that id.
bool nameThread(std::uint32_t threadId, const std::string& name);

}  // namespace win32posix
