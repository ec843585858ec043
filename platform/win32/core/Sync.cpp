/*
 * Implements events, semaphores, multi-object waits and handle closing on the shared Kernel. Each
 * operation takes kernel.mutex, looks up the handle with the right it needs, and applies injected
 * failures, counters and traces before changing state. A signal is handed to blocked waiters
 * through dispatch, which collects their futex words in a Wakes declared before the lock so that
 * they are woken only after the lock is gone. Named objects are created and opened through
 * createNamed and openNamed.
 */
#include "core/Sync.h"

#include <memory>
#include <string>
#include <vector>

#include "core/Kernel.h"
#include "core/NamedObjects.h"
#include "core/Waits.h"
#include "posix/ThreadOs.h"

namespace win32core {

namespace {

void traceSet(win32ctl::TraceKind kind, const KernelObject& object, BOOL result) {
    // Only named objects are traced, and the BOOL result is recorded as 0 or 1.
    if (!object.name().empty()) {
        Kernel::instance().instruments.record(kind, object.name(), static_cast<DWORD>(result),
                                              win32posix::currentThreadId());
    }
}

}  // namespace

Status createEvent(const char* name, bool manualReset, bool initiallySet, Created& out) {
    return createNamed(
        ObjectKind::Event, name, EVENT_ALL_ACCESS,
        [&](const std::string& objectName, std::shared_ptr<NameStats> stats) {
            return std::make_shared<Event>(objectName, std::move(stats), manualReset, initiallySet);
        },
        out);
}

Status openEvent(const char* name, DWORD access, HANDLE& out) {
    return openNamed(ObjectKind::Event, name, access, out);
}

Status setEvent(HANDLE handle) {
    // Declared before the lock, so it is destroyed after the lock, and its destructor wakes the
    // threads then.
    Wakes wakes;  // woken after the lock is released
    Kernel& kernel = Kernel::instance();
    // The observer is copied out under the lock but run after the lock is released, so it can call
    // back into the kernel.
    win32ctl::SetObserver observer;
    {
        KernelLock lock(kernel.mutex);
        std::shared_ptr<Event> event;
        if (Status status = kernel.lookup(handle, EVENT_MODIFY_STATE, event); status != kOk) {
            return status;
        }
        Status injected = kOk;
        // An injected failure returns before the observer runs or any state changes.
        if (kernel.instruments.takeFault(win32ctl::Operation::Set, *event, injected)) {
            traceSet(win32ctl::TraceKind::Set, *event, FALSE);
            return injected;
        }
        if (event->stats() != nullptr) {
            observer = event->stats()->observer;
        }
    }
    if (observer) {
        observer();
    }
    // The handle is looked up again because it may have been closed while the observer ran; in
    // that case the lookup error is returned.
    KernelLock lock(kernel.mutex);
    std::shared_ptr<Event> event;
    if (Status status = kernel.lookup(handle, EVENT_MODIFY_STATE, event); status != kOk) {
        return status;
    }
    if (event->stats() != nullptr) {
        ++event->stats()->counts.sets;
    }
    traceSet(win32ctl::TraceKind::Set, *event, TRUE);
    event->set();
    // Hands the new signal at once to blocked waits, oldest first, before anything else can take
    // the lock.
    dispatch(*event, wakes);
    return kOk;
}

Status resetEvent(HANDLE handle) {
    Kernel& kernel = Kernel::instance();
    KernelLock lock(kernel.mutex);
    std::shared_ptr<Event> event;
    if (Status status = kernel.lookup(handle, EVENT_MODIFY_STATE, event); status != kOk) {
        return status;
    }
    if (event->stats() != nullptr) {
        ++event->stats()->counts.resets;
    }
    traceSet(win32ctl::TraceKind::Reset, *event, TRUE);
    event->reset();
    return kOk;
}

Status createSemaphore(const char* name, LONG initialCount, LONG maximumCount, Created& out) {
    // For example, initial 3 with maximum 2 is refused, and so is any maximum of 0.
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        return ERROR_INVALID_PARAMETER;
    }
    return createNamed(
        ObjectKind::Semaphore, name, SEMAPHORE_ALL_ACCESS,
        [&](const std::string& objectName, std::shared_ptr<NameStats> stats) {
            return std::make_shared<Semaphore>(objectName, std::move(stats), initialCount,
                                               maximumCount);
        },
        out);
}

Status openSemaphore(const char* name, DWORD access, HANDLE& out) {
    return openNamed(ObjectKind::Semaphore, name, access, out);
}

Status releaseSemaphore(HANDLE handle, LONG units, LONG* previousCount) {
    if (units <= 0) {
        return ERROR_INVALID_PARAMETER;
    }
    Wakes wakes;  // woken after the lock is released
    Kernel& kernel = Kernel::instance();
    KernelLock lock(kernel.mutex);
    std::shared_ptr<Semaphore> semaphore;
    if (Status status = kernel.lookup(handle, SEMAPHORE_MODIFY_STATE, semaphore); status != kOk) {
        return status;
    }
    Status injected = kOk;
    if (kernel.instruments.takeFault(win32ctl::Operation::Set, *semaphore, injected)) {
        traceSet(win32ctl::TraceKind::Set, *semaphore, FALSE);
        return injected;
    }
    // Written as a subtraction so that count + units cannot overflow; e.g. count 3 with maximum 5
    // allows at most 2 units.
    if (units > semaphore->maximum() - semaphore->count()) {
        return ERROR_TOO_MANY_POSTS;
    }
    // The previous count is read before add changes it.
    if (previousCount != nullptr) {
        *previousCount = semaphore->count();
    }
    if (semaphore->stats() != nullptr) {
        ++semaphore->stats()->counts.sets;
    }
    traceSet(win32ctl::TraceKind::Set, *semaphore, TRUE);
    semaphore->add(units);
    dispatch(*semaphore, wakes);
    return kOk;
}

Status wait(const HANDLE* handles, DWORD count, bool waitAll, DWORD milliseconds, DWORD& result) {
    // The bound matters because objects below is a fixed array of MAXIMUM_WAIT_OBJECTS entries.
    if (handles == nullptr || count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
        return ERROR_INVALID_PARAMETER;
    }
    const Deadline deadline = Deadline::fromMilliseconds(milliseconds);
    Kernel& kernel = Kernel::instance();
    std::shared_ptr<Waitable> objects[MAXIMUM_WAIT_OBJECTS];
    KernelUniqueLock lock(kernel.mutex);
    for (DWORD i = 0; i < count; ++i) {
        // Every handle needs SYNCHRONIZE, and the first one that fails decides the returned
        // status.
        if (Status status = kernel.lookup(handles[i], SYNCHRONIZE, objects[i]); status != kOk) {
            return status;
        }
    }
    // Wait-all is refused only after every handle has passed lookup, so a bad handle still reports
    // its own error.
    if (waitAll) {
        return ERROR_NOT_SUPPORTED;
    }
    Status error = kOk;
    result = waitAny(lock, objects, count, deadline, error);
    // A timeout is still kOk, with WAIT_TIMEOUT in result; only WAIT_FAILED returns the error that
    // waitAny set.
    return result == WAIT_FAILED ? error : kOk;
}

Status closeHandle(HANDLE handle) {
    // Declared before the lock, so the last reference, and the object's destructor, go after the
    // lock guard is destroyed.
    std::shared_ptr<HandleTarget> released;  // dies after the lock is released
    Kernel& kernel = Kernel::instance();
    KernelLock lock(kernel.mutex);
    const HandleEntry* entry = kernel.handles.find(handle);
    // Handles whose target is not a KernelObject are refused as invalid.
    if (entry == nullptr || dynamic_cast<KernelObject*>(entry->target.get()) == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    released = kernel.handles.remove(handle);
    return kOk;
}

}  // namespace win32core
