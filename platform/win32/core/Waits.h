// Waits and signals: the hand-off between objects and the threads blocked on them.
//
// A set with threads blocked hands the signal over at once, to the longest waiter
// first, and the object stays as the waiter consumed it; only a signal that no one is
// waiting for stays in the object. A wait on several objects takes the lowest index
// that is signalled and consumes only that object.
//
// The hand-off is made under the kernel lock; the released thread sleeps on a futex
// word of its own and is woken after the lock is released, so it runs on without
// taking the lock again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Deadline.h"
#include "core/Kernel.h"
#include "core/Objects.h"
#include "core/Status.h"
#include "core/WaitQueue.h"
#include "win32_sync.h"

namespace win32core {

// A blocked wait, on the waiting thread's stack.
struct WaitBlock {
    static constexpr std::int32_t kBlocked = 0;
    static constexpr std::int32_t kSatisfied = 1;
    static constexpr std::int32_t kAbandoned = 2;

    Waitable* objects[MAXIMUM_WAIT_OBJECTS] = {};
    WaitLink links[MAXIMUM_WAIT_OBJECTS];  // links[i] queues the wait on objects[i]
    WaitLink blocked;                      // in the kernel's list of blocked waits
    DWORD count = 0;
    DWORD threadId = 0;
    int satisfiedIndex = -1;
    std::int32_t state = kBlocked;  // futex word; final once it leaves kBlocked
};

// The threads to wake once the kernel lock is released.
class Wakes {
  public:
    Wakes() = default;
    Wakes(const Wakes&) = delete;
    Wakes& operator=(const Wakes&) = delete;
    ~Wakes() { wake(); }

    void add(std::int32_t* word);
    // Wakes them; call after the kernel lock was released (the destructor does it too).
    void wake();

  private:
    std::array<std::int32_t*, 4> first_{};
    std::size_t count_ = 0;
    std::vector<std::int32_t*> more_;
};

// Hands the object's signal to its blocked waits while it lasts (kernel lock held).
void dispatch(Waitable& object, Wakes& wakes);

// Waits until one of the objects is signalled or the deadline passes; called with the
// kernel lock held. Returns WAIT_OBJECT_0 + index, WAIT_TIMEOUT, or WAIT_FAILED with
// error set. The lock may be released when it returns.
DWORD waitAny(KernelUniqueLock& lock, const std::shared_ptr<Waitable>* objects, DWORD count,
              Deadline deadline, Status& error);

// Releases every blocked wait with WAIT_FAILED (reset of the layer; kernel lock held).
void abandonBlockedWaits(Wakes& wakes);

}  // namespace win32core
