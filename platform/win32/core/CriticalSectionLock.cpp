/*
 * Implements the critical-section calls on a lock word kept inside the caller's CRITICAL_SECTION,
 * where 0 is free, 1 is held and 2 is held with possible sleepers. initializeLock zeroes the
 * struct and writes a signature, and every other call checks that signature first, ending the
 * process on a section never set up. Entering spins up to SpinCount times and then sleeps on the
 * word with a futex. A thread that already owns the section only raises RecursionCount. Leaving
 * undoes one level; at the last level it clears the owner, frees the word and wakes one sleeper
 * when the word was contended.
 */
#include "core/CriticalSectionLock.h"

#include <cstring>

#include "posix/Fatal.h"
#include "posix/Futex.h"
#include "posix/ThreadOs.h"

namespace win32core {

namespace {

// Marks a section that InitializeCriticalSection has set up.
constexpr DWORD kSignature = 0x43534B56;

// Lock word states.
constexpr LONG kFree = 0;
constexpr LONG kHeld = 1;
constexpr LONG kContended = 2;

void checkInitialised(const CRITICAL_SECTION& section, const char* call) {
    // A relaxed load is enough here: the check only guards against sections that were never set up
    // or were already deleted.
    if (__atomic_load_n(&section.Signature, __ATOMIC_RELAXED) != kSignature) {
        win32posix::fatal("%s on a critical section that was never initialised (%p)", call,
                          static_cast<const void*>(&section));
    }
}

// Succeeds only on a free word, moving it from 0 to 1 with acquire order, so the holder sees the
// previous holder's writes.
bool tryTake(CRITICAL_SECTION& section) {
    LONG expected = kFree;
    return __atomic_compare_exchange_n(&section.LockWord, &expected, kHeld, false, __ATOMIC_ACQUIRE,
                                       __ATOMIC_RELAXED);
}

// The holder's part after the lock word was taken.
void own(CRITICAL_SECTION& section, DWORD self) {
    __atomic_store_n(&section.OwningThread, self, __ATOMIC_RELAXED);
    section.RecursionCount = 1;
}

}  // namespace

void initializeLock(CRITICAL_SECTION& section, DWORD spinCount) {
    std::memset(&section, 0, sizeof section);
    section.SpinCount = spinCount;
    // The signature is stored last, with release order, after the zeroed fields and the spin
    // count.
    __atomic_store_n(&section.Signature, kSignature, __ATOMIC_RELEASE);
}

void deleteLock(CRITICAL_SECTION& section) {
    checkInitialised(section, "DeleteCriticalSection");
    // Clearing the signature makes every later call on this section fatal until it is initialised
    // again.
    __atomic_store_n(&section.Signature, 0, __ATOMIC_RELEASE);
}

void enterLock(CRITICAL_SECTION& section) {
    checkInitialised(section, "EnterCriticalSection");
    const DWORD self = win32posix::currentThreadId();
    // A relaxed load is enough: OwningThread can equal this thread's id only if this thread stored
    // it while holding the lock. Re-entry leaves the lock word alone.
    if (__atomic_load_n(&section.OwningThread, __ATOMIC_RELAXED) == self) {
        ++section.RecursionCount;
        return;
    }
    if (!tryTake(section)) {
        bool taken = false;
        // Spins only while the word is not free, and calls tryTake just when a plain load sees 0,
        // so no compare-exchange is spent on a held word.
        for (DWORD spin = 0; spin < section.SpinCount && !taken; ++spin) {
            win32posix::cpuRelax();
            taken =
                __atomic_load_n(&section.LockWord, __ATOMIC_RELAXED) == kFree && tryTake(section);
        }
        if (!taken) {
            // Mark the word contended and sleep until a leave hands it over.
            LONG previous = __atomic_exchange_n(&section.LockWord, kContended, __ATOMIC_ACQUIRE);
            // The exchange returns the old state. Seeing 0 means the lock is now taken, but marked
            // 2, so the next leave wakes a possible sleeper even if none remains.
            while (previous != kFree) {
                // The thread sleeps only while the word still reads 2; any change makes it retry
                // the exchange.
                win32posix::futexWait(&section.LockWord, kContended);
                previous = __atomic_exchange_n(&section.LockWord, kContended, __ATOMIC_ACQUIRE);
            }
        }
    }
    own(section, self);
}

bool tryEnterLock(CRITICAL_SECTION& section) {
    checkInitialised(section, "TryEnterCriticalSection");
    const DWORD self = win32posix::currentThreadId();
    if (__atomic_load_n(&section.OwningThread, __ATOMIC_RELAXED) == self) {
        ++section.RecursionCount;
        return true;
    }
    if (!tryTake(section)) {
        return false;
    }
    own(section, self);
    return true;
}

void leaveLock(CRITICAL_SECTION& section) {
    checkInitialised(section, "LeaveCriticalSection");
    const DWORD self = win32posix::currentThreadId();
    // A leave by a thread that does not own the section, or with no enter outstanding, ends the
    // process.
    if (__atomic_load_n(&section.OwningThread, __ATOMIC_RELAXED) != self ||
        section.RecursionCount <= 0) {
        win32posix::fatal("LeaveCriticalSection by thread %u, which does not hold the lock (%p)",
                          static_cast<unsigned>(self), static_cast<const void*>(&section));
    }
    // Nested enters need as many leaves; the lock word is touched only when the count reaches 0.
    if (--section.RecursionCount > 0) {
        return;
    }
    // The owner is cleared before the word is released, so a new holder's own() cannot be
    // overwritten with 0 afterwards.
    __atomic_store_n(&section.OwningThread, 0, __ATOMIC_RELAXED);
    // fetch_sub returns the old state. From 1 it lands on 0 and nothing more is needed. From 2 it
    // lands on 1, so the word is set to 0 and one sleeper is woken.
    if (__atomic_fetch_sub(&section.LockWord, 1, __ATOMIC_RELEASE) != kHeld) {
        __atomic_store_n(&section.LockWord, kFree, __ATOMIC_RELEASE);
        win32posix::futexWake(&section.LockWord, 1);
    }
}

}  // namespace win32core
