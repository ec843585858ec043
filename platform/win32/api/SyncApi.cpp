// API surface of the synchronisation objects: parameters in, last error out; the
// semantics are the core's.
#include "core/CriticalSectionLock.h"
#include "core/Status.h"
#include "core/Sync.h"
#include "win32_critical_section.h"
#include "win32_sync.h"

using win32core::Created;
using win32core::failWith;
using win32core::kOk;
using win32core::Status;

namespace {

// Create leaves 0 or ERROR_ALREADY_EXISTS as the last error when it succeeds.
HANDLE created(Status status, const Created& result) {
    // A failing create returns null, with the core's status left as the last error.
    if (status != kOk) {
        return failWith(status, HANDLE{nullptr});
    }
    win32core::setLastError(result.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return result.handle;
}

HANDLE opened(Status status, HANDLE handle) {
    // Open calls set no last error on success; a failure gives null with the status as the last
    // error.
    return status == kOk ? handle : failWith(status, HANDLE{nullptr});
}

BOOL done(Status status) {
    // Shared by the calls that return BOOL: TRUE on kOk, otherwise FALSE with the status as the
    // last error.
    return status == kOk ? TRUE : failWith(status, FALSE);
}

}  // namespace

// The security attributes are ignored. The BOOL flags are compared with FALSE, so any non-zero
// value counts as true.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    Created result;
    Status status =
        win32core::createEvent(name, manualReset != FALSE, initialState != FALSE, result);
    return created(status, result);
}

// The inherit flag is ignored; the name and access go to the core unchanged.
HANDLE OpenEventA(DWORD desiredAccess, BOOL, LPCSTR name) {
    HANDLE handle = nullptr;
    Status status = win32core::openEvent(name, desiredAccess, handle);
    return opened(status, handle);
}

BOOL SetEvent(HANDLE event) {
    return done(win32core::setEvent(event));
}

BOOL ResetEvent(HANDLE event) {
    return done(win32core::resetEvent(event));
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
    Created result;
    Status status = win32core::createSemaphore(name, initialCount, maximumCount, result);
    return created(status, result);
}

HANDLE OpenSemaphoreA(DWORD desiredAccess, BOOL, LPCSTR name) {
    HANDLE handle = nullptr;
    Status status = win32core::openSemaphore(name, desiredAccess, handle);
    return opened(status, handle);
}

// The count and the previous-count pointer are passed to the core unchanged.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
    return done(win32core::releaseSemaphore(semaphore, releaseCount, previousCount));
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    // A single wait is a one-handle WaitForMultipleObjects with waitAll FALSE, so it shares the
    // same result codes and failure path.
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    // The result is returned only when the core reports kOk. Otherwise the call gives WAIT_FAILED
    // with the status as the last error.
    DWORD result = WAIT_FAILED;
    Status status = win32core::wait(objects, count, waitAll != FALSE, milliseconds, result);
    return status == kOk ? result : failWith(status, WAIT_FAILED);
}

BOOL CloseHandle(HANDLE object) {
    return done(win32core::closeHandle(object));
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    // With a spin count of zero, a contended EnterCriticalSection goes straight to sleeping on the
    // lock word.
    win32core::initializeLock(*section, 0);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
    // The spin count is stored for EnterCriticalSection to spin on before sleeping, and this call
    // reports TRUE every time.
    win32core::initializeLock(*section, spinCount);
    return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    win32core::deleteLock(*section);
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    win32core::enterLock(*section);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    return win32core::tryEnterLock(*section) ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    win32core::leaveLock(*section);
}
