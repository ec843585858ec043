// Ends the process on a misuse that the platform would not survive either.
#pragma once

namespace win32posix {

[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace win32posix
