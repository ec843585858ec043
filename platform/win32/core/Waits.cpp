/*
 * Implements blocking: waitAny consumes an object that is already signalled; otherwise it parks a
 * WaitBlock on its own stack, linked into each object's waiters and into the kernel's
 * blockedWaits, and sleeps on the block's futex word without the lock. dispatch and
 * abandonBlockedWaits run under the kernel lock: they unlink the block, set its state once, and
 * queue its word in a Wakes, which wakes it after the lock is released. Counters, traces, injected
 * failures and the watchdog are applied along this path.
 */
#include "core/Waits.h"

#include <cstdio>
#include <string>

#include "core/Kernel.h"
#include "posix/Futex.h"
#include "posix/ThreadOs.h"

namespace win32core {

namespace {

// A wait block's word is reached through one address only.
constexpr win32posix::FutexScope kScope = win32posix::FutexScope::Private;

// Unlinking an unlinked link does nothing, so detaching a block twice is harmless.
void detach(WaitBlock& block) {
    for (DWORD i = 0; i < block.count; ++i) {
        block.links[i].unlink();
    }
    block.blocked.unlink();
}

// The objects of one wait call.
struct WaitSet {
    const std::shared_ptr<Waitable>* objects;
    DWORD count;
};

// For example, objects named a and b give a|b.
std::string joinedNames(WaitSet set) {
    std::string names;
    for (DWORD i = 0; i < set.count; ++i) {
        if (i > 0) {
            names += '|';
        }
        names += set.objects[i]->name();
    }
    return names;
}

void traceWait(const std::string& name, DWORD result, DWORD threadId) {
    Kernel::instance().instruments.record(win32ctl::TraceKind::Wait, name, result, threadId);
}

// Counts and traces a wait that the object released.
DWORD satisfiedBy(const Waitable& object, int index, DWORD threadId) {
    if (object.stats() != nullptr) {
        ++object.stats()->counts.satisfied;
    }
    // For example, index 2 gives WAIT_OBJECT_0 + 2.
    const DWORD result = WAIT_OBJECT_0 + static_cast<DWORD>(index);
    traceWait(object.name(), result, threadId);
    return result;
}

DWORD timedOut(WaitSet set) {
    for (DWORD i = 0; i < set.count; ++i) {
        if (set.objects[i]->stats() != nullptr) {
            ++set.objects[i]->stats()->counts.timeouts;
        }
    }
    traceWait(joinedNames(set), WAIT_TIMEOUT, win32posix::currentThreadId());
    return WAIT_TIMEOUT;
}

DWORD failed(WaitSet set, Status reason, Status& error) {
    error = reason;
    traceWait(joinedNames(set), WAIT_FAILED, win32posix::currentThreadId());
    return WAIT_FAILED;
}

std::int32_t stateOf(const WaitBlock& block) {
    // The acquire load pairs with the release store in dispatch, so satisfiedIndex written before
    // that store is visible here.
    return __atomic_load_n(&block.state, __ATOMIC_ACQUIRE);
}

// Sleeps without the lock until the block leaves kBlocked or the time is up.
void sleepOn(WaitBlock& block, bool bounded, Deadline::Clock::time_point until) {
    // This loops because a futex wait can return while the word is still kBlocked.
    while (stateOf(block) == WaitBlock::kBlocked) {
        if (!bounded) {
            win32posix::futexWait(&block.state, WaitBlock::kBlocked, kScope);
        } else if (!win32posix::futexWaitUntil(&block.state, WaitBlock::kBlocked, until, kScope)) {
            return;
        }
    }
}

}  // namespace

void Wakes::add(std::int32_t* word) {
    // Up to four words are kept without allocating; any further ones go into the vector.
    if (count_ < first_.size()) {
        first_[count_++] = word;
    } else {
        more_.push_back(word);
    }
}

void Wakes::wake() {
    for (std::size_t i = 0; i < count_; ++i) {
        win32posix::futexWake(first_[i], 1, kScope);
    }
    for (std::int32_t* word : more_) {
        win32posix::futexWake(word, 1, kScope);
    }
    // The counts are reset, so the destructor's own call to wake after an explicit one wakes
    // nothing twice.
    count_ = 0;
    more_.clear();
}

void dispatch(Waitable& object, Wakes& wakes) {
    while (object.signalled() && !object.waiters.empty()) {
        // The front link is the oldest wait's lowest index on this object: a wait
        // queues its links in index order.
        WaitLink* link = object.waiters.front();
        WaitBlock* block = link->block;
        object.consume();
        // The link's position in the block's links array is the object's index in the wait call.
        const int index = static_cast<int>(link - block->links);
        // Removes the wait from every other object's queue, so it is satisfied only once.
        detach(*block);
        satisfiedBy(object, index, block->threadId);
        block->satisfiedIndex = index;
        // The waiter may return as soon as it sees the state: the block is not
        // touched after this store, only its word is woken.
        __atomic_store_n(&block->state, WaitBlock::kSatisfied, __ATOMIC_RELEASE);
        // Only the futex word is queued; the wake itself happens after the caller releases the
        // lock.
        wakes.add(&block->state);
    }
}

DWORD waitAny(KernelUniqueLock& lock, const std::shared_ptr<Waitable>* objects, DWORD count,
              Deadline deadline, Status& error) {
    Kernel& kernel = Kernel::instance();
    const WaitSet set{objects, count};
    const DWORD self = win32posix::currentThreadId();
    for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->stats() != nullptr) {
            ++objects[i]->stats()->counts.waits;
        }
    }
    for (DWORD i = 0; i < count; ++i) {
        Status injected = kOk;
        if (kernel.instruments.takeFault(win32ctl::Operation::Wait, *objects[i], injected)) {
            return failed(set, injected, error);
        }
    }
    for (DWORD i = 0; i < count; ++i) {
        // A signalled object is taken here without blocking or touching any queue.
        if (objects[i]->signalled()) {
            objects[i]->consume();
            return satisfiedBy(*objects[i], static_cast<int>(i), self);
        }
    }
    // When deadline.poll() reports true, the wait times out here without blocking.
    if (deadline.poll()) {
        return timedOut(set);
    }

    const auto watchdogLimit = kernel.instruments.watchdogLimit();
    // An infinite wait with a watchdog limit becomes a bounded sleep of that limit; e.g. a limit
    // of 5000 ms sleeps until now + 5 s and then trips the watchdog.
    const bool watched = deadline.infinite() && watchdogLimit.count() > 0;
    const bool bounded = watched || !deadline.infinite();
    const auto until = watched ? Deadline::Clock::now() + watchdogLimit : deadline.at();

    // The block lives on this stack frame, and this function does not return while the block is
    // still linked.
    WaitBlock block;
    block.count = count;
    block.threadId = self;
    for (DWORD i = 0; i < count; ++i) {
        block.objects[i] = objects[i].get();
        block.links[i].block = &block;
        objects[i]->waiters.pushBack(block.links[i]);
    }
    block.blocked.block = &block;
    kernel.blockedWaits.pushBack(block.blocked);

    lock.unlock();
    sleepOn(block, bounded, until);
    // Reading this without the lock is enough, because dispatch wrote satisfiedIndex before its
    // release store.
    if (stateOf(block) == WaitBlock::kSatisfied) {
        return WAIT_OBJECT_0 + static_cast<DWORD>(block.satisfiedIndex);
    }
    // The sleep timed out while the state was still kBlocked, so the lock is taken to settle the
    // outcome against a concurrent dispatch or abandon.
    lock.lock();
    // Signals and resets change the state only under the lock: it is final now.
    if (block.state == WaitBlock::kSatisfied) {
        return WAIT_OBJECT_0 + static_cast<DWORD>(block.satisfiedIndex);
    }
    if (block.state == WaitBlock::kAbandoned) {
        return failed(set, ERROR_INVALID_HANDLE, error);
    }
    // Still blocked, so the block is unlinked from every queue before it leaves scope.
    detach(block);
    if (!watched) {
        return timedOut(set);
    }

    win32ctl::WatchdogTrip trip{joinedNames(set), self};
    kernel.instruments.recordTrip(trip);
    win32ctl::WatchdogHandler handler = kernel.instruments.watchdogHandler();
    const DWORD result = failed(set, ERROR_TIMEOUT, error);
    // The handler or message runs without the kernel lock, so a handler can call into the kernel.
    lock.unlock();
    if (handler) {
        handler(trip);
    } else {
        std::fprintf(stderr, "win32: watchdog: thread %u still waits on %s after %lld ms\n",
                     static_cast<unsigned>(trip.threadId), trip.names.c_str(),
                     static_cast<long long>(watchdogLimit.count()));
    }
    return result;
}

void abandonBlockedWaits(Wakes& wakes) {
    Kernel& kernel = Kernel::instance();
    // detach removes the blocked link, so each pass moves the front on, and the loop ends when the
    // list is empty.
    while (WaitLink* link = kernel.blockedWaits.front()) {
        WaitBlock* block = link->block;
        detach(*block);
        // Waiters read kAbandoned after relocking and return WAIT_FAILED with
        // ERROR_INVALID_HANDLE.
        __atomic_store_n(&block->state, WaitBlock::kAbandoned, __ATOMIC_RELEASE);
        wakes.add(&block->state);
    }
}

}  // namespace win32core
