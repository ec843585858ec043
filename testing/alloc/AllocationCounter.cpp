/*
 * Replaces every form of the global operator new and delete with calls to allocate and release.
 * These keep process-wide atomic counters that AllocationCounter reads: the live allocations, the
 * largest request, and a countdown that makes one chosen allocation fail. The throwing forms turn
 * a null from allocate into std::bad_alloc, and the nothrow forms return the null. All updates are
 * relaxed, so the values are counts across threads and do not order other memory.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace korvtest {

namespace {

// Goes up only for a non-null result and down for each non-null pointer released, so it counts the
// allocations still outstanding.
std::atomic<std::int64_t> g_live{0};
std::atomic<std::size_t> g_largest{0};
// Allocations still to go before the one that fails; 0: none fails.
std::atomic<std::uint64_t> g_countdown{0};
std::atomic<bool> g_failed{false};

// Takes the countdown down by one and reports a failure only for the call that moves it from 1 to
// 0. For example, failAt(3) lets two allocations through and fails the third. A lost
// compare-exchange reloads n and tries again, so two threads cannot both see the 1.
bool shouldFail() {
    std::uint64_t n = g_countdown.load(std::memory_order_relaxed);
    while (n != 0) {
        if (g_countdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
            if (n == 1) {
                g_failed.store(true, std::memory_order_relaxed);
                return true;
            }
            return false;
        }
    }
    return false;
}

void* allocate(std::size_t size, std::size_t alignment) {
    if (shouldFail()) {
        return nullptr;
    }
    // Records the requested size before a zero size is raised to 1. The loop retries only while
    // size is still larger than the value seen.
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    // Asking for at least one byte gives a zero-byte new its own non-null pointer.
    if (size == 0) {
        size = 1;
    }
    void* p;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
        // aligned_alloc is given a size that is a multiple of the alignment: 100 bytes at
        // alignment 64 becomes 128.
        p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    if (p != nullptr) {
        g_live.fetch_add(1, std::memory_order_relaxed);
    }
    return p;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* p = allocate(size, alignment);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

// Every delete form ends here and ignores its size and alignment, since memory from both malloc
// and aligned_alloc is freed with free.
void release(void* p) noexcept {
    if (p != nullptr) {
        g_live.fetch_sub(1, std::memory_order_relaxed);
        std::free(p);
    }
}

}  // namespace

std::int64_t AllocationCounter::live() {
    return g_live.load();
}
std::size_t AllocationCounter::largest() {
    return g_largest.load();
}
void AllocationCounter::resetLargest() {
    g_largest.store(0);
}
// Clears the flag before arming the countdown, so failed() reports only a failure of this setting.
void AllocationCounter::failAt(std::uint64_t n) {
    g_failed.store(false);
    g_countdown.store(n);
}
bool AllocationCounter::failed() {
    return g_failed.load();
}

}  // namespace korvtest

using korvtest::allocate;
using korvtest::allocateOrThrow;
using korvtest::release;

// The plain forms pass the fundamental alignment, which sends allocate to malloc.
constexpr std::size_t kPlain = alignof(std::max_align_t);

void* operator new(std::size_t size) {
    return allocateOrThrow(size, kPlain);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size, kPlain);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
