#include "ScanPointSlab.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>

namespace KORV {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::atomic<std::size_t> g_live{0};

// Mappings of released slabs, kept for the next slabs: a builder that follows
// another (the next section, the next working copy) finds its pages already
// there, without faulting and clearing them again, so memory is touched fresh
// once per builder running at the same time, not once per slab. The bytes kept
// are bounded (keepAtMost), so that what the process holds stays within what
// it may hold in flight; a mapping that would pass the bound goes back to the
// system.
class MappingCache {
  public:
    static constexpr std::size_t kSlots = 32;

    // A kept mapping of at least `bytes` (the smallest such), or null.
    void* take(std::size_t bytes, std::size_t& mappedBytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t best = kSlots;
        for (std::size_t i = 0; i < count_; ++i) {
            if (kept_[i].bytes >= bytes && (best == kSlots || kept_[i].bytes < kept_[best].bytes)) {
                best = i;
            }
        }
        if (best == kSlots) {
            return nullptr;
        }
        void* const base = kept_[best].base;
        mappedBytes = kept_[best].bytes;
        keptBytes_ -= mappedBytes;
        kept_[best] = kept_[--count_];
        return base;
    }

    // Keeps the mapping, or gives it back when it would pass the bound.
    void give(void* base, std::size_t bytes) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (count_ < kSlots && bytes <= limit_ - keptBytes_) {
                kept_[count_++] = Mapping{base, bytes};
                keptBytes_ += bytes;
                return;
            }
        }
        ::munmap(base, bytes);
    }

    // Sets the bound; the largest kept mappings go back until it holds.
    void limit(std::size_t bytes) {
        Mapping evicted[kSlots];
        std::size_t evictedCount = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            limit_ = bytes;
            while (keptBytes_ > limit_) {
                std::size_t largest = 0;
                for (std::size_t i = 1; i < count_; ++i) {
                    if (kept_[i].bytes > kept_[largest].bytes) {
                        largest = i;
                    }
                }
                evicted[evictedCount++] = kept_[largest];
                keptBytes_ -= kept_[largest].bytes;
                kept_[largest] = kept_[--count_];
            }
        }
        for (std::size_t i = 0; i < evictedCount; ++i) {
            ::munmap(evicted[i].base, evicted[i].bytes);
        }
    }

    std::size_t keptBytes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return keptBytes_;
    }

    // Gives back every kept mapping; the bound stays. False when none was kept.
    bool giveBackAll() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ == 0) {
            return false;
        }
        for (std::size_t i = 0; i < count_; ++i) {
            ::munmap(kept_[i].base, kept_[i].bytes);
        }
        count_ = 0;
        keptBytes_ = 0;
        return true;
    }

  private:
    struct Mapping {
        void* base;
        std::size_t bytes;
    };
    std::mutex mutex_;
    Mapping kept_[kSlots] = {};
    std::size_t count_ = 0;
    std::size_t keptBytes_ = 0;  // at most limit_
    std::size_t limit_ = ScanPointSlab::kDefaultKeptBytes;
};

// Never destroyed: slabs may be given back during static destruction. Built in
// static storage, not on the heap: create() is noexcept, so a failed allocation
// here would end the program.
MappingCache& cache() {
    alignas(MappingCache) static unsigned char storage[sizeof(MappingCache)];
    static MappingCache* const theCache = new (storage) MappingCache;
    return *theCache;
}

// The mapped bytes of a slab of `bytes`: the slab object itself, then the
// blocks, rounded to whole huge pages; 0 when too large.
std::size_t mappedBytes(std::size_t bytes) {
    const std::size_t need = sizeof(ScanPointSlab) + 64 + bytes;
    if (bytes == 0 || need < bytes || need > (SIZE_MAX >> 2)) {
        return 0;
    }
    return (need + kHugePage - 1) / kHugePage * kHugePage;
}

// `rounded` bytes (whole huge pages) mapped at a huge-page boundary and
// advised for huge pages, or null. With `makeRoom`, kept memory is given back
// when the system gives no more.
void* mapAligned(std::size_t rounded, bool makeRoom) {
    // One huge page of slack to align the start, unmapped again.
    const std::size_t mapped = rounded + kHugePage;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Kept memory never stands in the way of a slab that needs more room
    // than it offers: under a limit of the address space it goes first.
    if (raw == MAP_FAILED && makeRoom && cache().giveBackAll()) {
        raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) {
        ::munmap(raw, aligned - start);
    }
    const std::uintptr_t end = aligned + rounded;
    if (start + mapped > end) {
        ::munmap(reinterpret_cast<void*>(end), start + mapped - end);
    }
    void* const base = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(base, rounded, MADV_HUGEPAGE);
#endif
    return base;
}

}  // namespace

ScanPointSlab* ScanPointSlab::create(std::size_t bytes) noexcept {
    const std::size_t rounded = mappedBytes(bytes);
    if (rounded == 0) {
        return nullptr;
    }
    std::size_t keptBytes = 0;
    if (void* const kept = cache().take(rounded, keptBytes)) {
        g_live.fetch_add(1, std::memory_order_relaxed);
        return new (kept) ScanPointSlab(kept, keptBytes, sizeof(ScanPointSlab), keptBytes);
    }
    void* const base = mapAligned(rounded, true);
    if (base == nullptr) {
        return nullptr;
    }
    g_live.fetch_add(1, std::memory_order_relaxed);
    return new (base) ScanPointSlab(base, rounded, sizeof(ScanPointSlab), rounded);
}

bool ScanPointSlab::reserve(const std::size_t* bytes, std::size_t count) noexcept {
    cache().limit(0);
    if (count > MappingCache::kSlots) {
        return false;
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += mappedBytes(bytes[i]);
    }
    cache().limit(total);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t rounded = mappedBytes(bytes[i]);
        if (rounded == 0) {
            continue;  // no slab is made for it
        }
        void* const base = mapAligned(rounded, false);
        if (base == nullptr) {
            cache().limit(0);
            return false;
        }
        cache().give(base, rounded);
    }
    return true;
}

void* ScanPointSlab::carve(std::size_t bytes, std::size_t align) noexcept {
    if (!fits(bytes, align)) {
        return nullptr;
    }
    const std::size_t at = (used_ + align - 1) / align * align;
    used_ = at + bytes;
    acquire();
    return static_cast<unsigned char*>(mapping_) + at;
}

void ScanPointSlab::release() noexcept {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        void* const mapping = mapping_;
        const std::size_t bytes = mappingBytes_;
        this->~ScanPointSlab();
        cache().give(mapping, bytes);
        g_live.fetch_sub(1, std::memory_order_relaxed);
    }
}

void ScanPointSlab::keepAtMost(std::size_t bytes) noexcept {
    cache().limit(bytes);
}

std::size_t ScanPointSlab::keptBytes() noexcept {
    return cache().keptBytes();
}

std::size_t ScanPointSlab::live() noexcept {
    return g_live.load(std::memory_order_relaxed);
}

}  // namespace KORV
