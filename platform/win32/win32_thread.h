// The calling thread: last error, thread id, sleeping, debugger thread names.
#pragma once

#include "win32_types.h"

// The last error is kept per thread. Calls set it when they fail; most leave it alone
// when they succeed (the Create calls set 0 or ERROR_ALREADY_EXISTS).
KORV_WIN32_API DWORD GetLastError();
KORV_WIN32_API void SetLastError(DWORD error);

// A 32-bit id, unique among the running threads of the process, never 0.
KORV_WIN32_API DWORD GetCurrentThreadId();

// Sleep(0) gives up the rest of the time slice; INFINITE never returns.
KORV_WIN32_API void Sleep(DWORD milliseconds);

// The debugger convention for naming a thread: raise MS_VC_EXCEPTION with a
// THREADNAME_INFO as its arguments. The layer takes the name itself (the host's
// thread name, cut to 15 characters, and the whole name for win32ctl::threadName) and
// returns normally, debugger or not; a thread id of 0xFFFFFFFF names the caller, an
// unknown id names nothing. Every other exception code is not offered: the process
// ends with a message, as an unhandled exception would end it.
constexpr DWORD MS_VC_EXCEPTION = 0x406D1388;

struct THREADNAME_INFO {
    DWORD dwType;  // 0x1000
    LPCSTR szName;
    DWORD dwThreadID;  // 0xFFFFFFFF: the calling thread
    DWORD dwFlags;     // 0
};

KORV_WIN32_API void RaiseException(DWORD code, DWORD flags, DWORD argumentCount,
                                   const ULONG_PTR* arguments);
