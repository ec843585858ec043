// The critical section: the lock at the start of every shared block.
#pragma once

#include "win32_types.h"

// The lock kept at the start of every shared block: 24 bytes, recursive, usable from
// every thread of the process and through every view of a block (the lock word is a
// process-wide futex, keyed by the memory, not by the address). The fields are the
// layer's own; treat the struct as opaque. Entering a lock that was never initialised,
// or leaving one that the caller does not hold, ends the process with a message.
struct CRITICAL_SECTION {
    LONG LockWord;        // 0 free, 1 held, 2 held with sleepers
    DWORD OwningThread;   // thread id of the holder, 0 when free
    LONG RecursionCount;  // entries of the holder
    DWORD SpinCount;      // tries before sleeping
    DWORD Signature;      // set by InitializeCriticalSection
    DWORD Reserved;
};
static_assert(sizeof(CRITICAL_SECTION) == 24, "the shared blocks give the lock 24 bytes");
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

KORV_WIN32_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
KORV_WIN32_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section,
                                                          DWORD spinCount);
KORV_WIN32_API void DeleteCriticalSection(LPCRITICAL_SECTION section);
KORV_WIN32_API void EnterCriticalSection(LPCRITICAL_SECTION section);
KORV_WIN32_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
KORV_WIN32_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
