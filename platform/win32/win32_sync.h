// Kernel objects for synchronisation: events, semaphores, waits, critical sections.
//
// Named objects live in one namespace per process (the layer is one shared library);
// a name names one object of one kind. Create on an existing name of the same kind
// opens it and leaves ERROR_ALREADY_EXISTS; on a name of another kind it fails with
// ERROR_INVALID_HANDLE. Open on a name that was never created fails with
// ERROR_FILE_NOT_FOUND. Every handle holds a reference: the object and its name live
// until the last handle is closed.
#pragma once

#include "win32_types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
constexpr DWORD EVENT_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3;
constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002;
constexpr DWORD SEMAPHORE_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3;

// Events. An auto-reset event is cleared by the one wait it releases and does not
// count: two sets before a wait release one wait. A set with a thread already waiting
// hands the signal to the longest waiter at once. A manual-reset event releases every
// waiter and stays set until ResetEvent.
KORV_WIN32_API HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset,
                                   BOOL initialState, LPCSTR name);
KORV_WIN32_API HANDLE OpenEventA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
KORV_WIN32_API BOOL SetEvent(HANDLE event);
KORV_WIN32_API BOOL ResetEvent(HANDLE event);

inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                          LPCSTR name) {
    return CreateEventA(attributes, manualReset, initialState, name);
}
inline HANDLE OpenEvent(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name) {
    return OpenEventA(desiredAccess, inheritHandle, name);
}

// Semaphores: a wait takes one unit; ReleaseSemaphore adds units up to the maximum
// (beyond it: FALSE, ERROR_TOO_MANY_POSTS, count unchanged).
KORV_WIN32_API HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount,
                                       LONG maximumCount, LPCSTR name);
KORV_WIN32_API HANDLE OpenSemaphoreA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
KORV_WIN32_API BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initialCount,
                              LONG maximumCount, LPCSTR name) {
    return CreateSemaphoreA(attributes, initialCount, maximumCount, name);
}
inline HANDLE OpenSemaphore(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name) {
    return OpenSemaphoreA(desiredAccess, inheritHandle, name);
}

// Waits, on a monotonic clock. 0 ms polls, INFINITE never times out. Results:
// WAIT_OBJECT_0 + i (object i was signalled and consumed), WAIT_TIMEOUT, or WAIT_FAILED
// with the reason in GetLastError. Wait-any reports the lowest signalled index and
// consumes only that object. waitAll = TRUE is not offered (WAIT_FAILED,
// ERROR_NOT_SUPPORTED).
KORV_WIN32_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
KORV_WIN32_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                                            DWORD milliseconds);

// Closes a handle of an event, a semaphore or a file mapping.
KORV_WIN32_API BOOL CloseHandle(HANDLE object);
