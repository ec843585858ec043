/*
 * Writes "win32: ", the printf-formatted message and a newline to stderr, flushes it, then aborts
 * the process.
 */
#include "posix/Fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace win32posix {

void fatal(const char* format, ...) {
    std::fputs("win32: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace win32posix
