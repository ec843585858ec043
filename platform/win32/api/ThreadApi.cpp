// API surface of the calling thread's calls.
#include "core/Status.h"
#include "core/ThreadNames.h"
#include "posix/Fatal.h"
#include "posix/ThreadOs.h"
#include "win32_sync.h"
#include "win32_thread.h"

namespace {

// The type word of a THREADNAME_INFO.
constexpr DWORD kThreadNameType = 0x1000;
// The dwThreadID value that stands for the calling thread instead of a given id.
constexpr DWORD kCallingThread = 0xFFFFFFFF;

}  // namespace

DWORD GetLastError() {
    return win32core::lastError();
}

void SetLastError(DWORD error) {
    win32core::setLastError(error);
}

DWORD GetCurrentThreadId() {
    return win32posix::currentThreadId();
}

void Sleep(DWORD milliseconds) {
    // A value of 0 yields the processor, INFINITE never returns, and any other value sleeps that
    // many milliseconds.
    if (milliseconds == 0) {
        win32posix::yieldThread();
    } else if (milliseconds == INFINITE) {
        win32posix::sleepForever();
    } else {
        win32posix::sleepMilliseconds(milliseconds);
    }
}

// Only the thread-naming exception is accepted. Any other code, a null argument array or arguments
// too short for a THREADNAME_INFO end the process through fatal.
void RaiseException(DWORD code, DWORD, DWORD argumentCount, const ULONG_PTR* arguments) {
    // argumentCount counts ULONG_PTR words, so their total byte size is compared with the size of
    // the record.
    const bool naming = code == MS_VC_EXCEPTION && arguments != nullptr &&
                        argumentCount * sizeof(ULONG_PTR) >= sizeof(THREADNAME_INFO);
    if (!naming) {
        win32posix::fatal("RaiseException: exception 0x%08X is not offered; the process ends",
                          static_cast<unsigned>(code));
    }
    const auto* info = reinterpret_cast<const THREADNAME_INFO*>(arguments);
    // A naming record with the wrong type word or no name is ignored without any error.
    if (info->dwType != kThreadNameType || info->szName == nullptr) {
        return;
    }
    const DWORD thread =
        info->dwThreadID == kCallingThread ? win32posix::currentThreadId() : info->dwThreadID;
    win32core::ThreadNames::instance().name(thread, info->szName);
}
