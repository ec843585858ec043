// Kernel-object operations behind the API surface: events, semaphores, waits, closing. Each returns
// a Status (Status.h).
#pragma once

#include "core/Objects.h"
#include "core/Status.h"
#include "win32_sync.h"

namespace win32core {

Status createEvent(const char* name, bool manualReset, bool initiallySet, Created& out);
Status openEvent(const char* name, DWORD access, HANDLE& out);
Status setEvent(HANDLE event);
Status resetEvent(HANDLE event);

Status createSemaphore(const char* name, LONG initialCount, LONG maximumCount, Created& out);
Status openSemaphore(const char* name, DWORD access, HANDLE& out);
Status releaseSemaphore(HANDLE semaphore, LONG units, LONG* previousCount);

Status wait(const HANDLE* objects, DWORD count, bool waitAll, DWORD milliseconds, DWORD& result);

// Closes an event, semaphore or file mapping handle (not a file search).
Status closeHandle(HANDLE object);

}  // namespace win32core
