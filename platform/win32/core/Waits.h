// Waits and signals: the hand-off between objects and the threads blocked on them.
//
// A set with threads blocked hands the signal over at once, to the longest waiter
// first, and the object stays as the waiter consumed it; only a signal that no one is
// waiting for stays in the object. A wait on several objects takes the lowest index
// that is signalled and consumes only that object. Everything here runs under the
// kernel lock.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Deadline.h"
#include "core/Objects.h"
#include "core/Status.h"

namespace win32core {

struct WaitBlock {
    std::vector<Waitable*> objects;
    std::condition_variable wake;
    int satisfiedIndex = -1;
    bool abandoned = false;

    bool done() const { return satisfiedIndex >= 0 || abandoned; }
};

// Hands the object's signal to its blocked waits while it lasts.
void dispatch(Waitable& object);

// Waits until one of the objects is signalled or the deadline passes. Returns
// WAIT_OBJECT_0 + index, WAIT_TIMEOUT, or WAIT_FAILED with error set. May release the
// lock before it returns (the watchdog's handler runs outside it); the caller must
// not rely on holding it afterwards.
DWORD waitAny(std::unique_lock<std::mutex>& lock,
              const std::vector<std::shared_ptr<Waitable>>& objects, Deadline deadline,
              Status& error);

// Releases every blocked wait with WAIT_FAILED (reset of the layer).
void abandonBlockedWaits();

}  // namespace win32core
