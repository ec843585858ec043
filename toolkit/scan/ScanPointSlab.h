#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>

namespace KORV {

// Memory for the point blocks of many scan lines, taken from the system in one
// piece: a builder that knows how many points a surface will hold (the
// scan-file reader, the working copy) makes one slab for it, and every line
// carves its block from it. The slab is aligned and advised for huge pages, so
// that filling it costs few page faults; pages are only touched when used.
// When the last block carved from it is released, its memory is kept for the
// next slab, as far as the bytes kept stay within keepAtMost(), or given back
// to the system. A slab made from kept memory holds the bytes of its former
// use; nothing reads them: every block is constructed before a line points
// to it.
//
// A slab is shared by reference count: the maker holds one reference
// (ScanPointSlab::Handle), each carved block another.
class ScanPointSlab {
  public:
    ScanPointSlab(const ScanPointSlab&) = delete;
    ScanPointSlab& operator=(const ScanPointSlab&) = delete;

    // Room for `bytes` of blocks, or null when the system does not give it
    // (the lines then allocate their blocks one by one).
    static ScanPointSlab* create(std::size_t bytes) noexcept;

    // `bytes` at the alignment `align` (a power of two, at most 64) with one
    // more reference taken, or null when the slab is full.
    void* carve(std::size_t bytes, std::size_t align) noexcept;

    // Whether carve(bytes, align) would succeed now.
    bool fits(std::size_t bytes, std::size_t align) const noexcept {
        const std::size_t at = (used_ + align - 1) / align * align;
        return at <= capacity_ && bytes <= capacity_ - at;
    }

    void acquire() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }

    // Whether `p` lies in the room of this slab.
    bool holds(const void* p) const noexcept {
        const auto* const first = static_cast<const unsigned char*>(mapping_);
        return std::less_equal<const void*>()(first, p) &&
               std::less<const void*>()(p, first + capacity_);
    }

    // Bounds the bytes of released slabs kept for later slabs (whole mappings,
    // huge pages included); kept memory beyond it goes back to the system now.
    // Kept memory is given back only at exit otherwise.
    static void keepAtMost(std::size_t bytes) noexcept;
    static constexpr std::size_t kDefaultKeptBytes = std::size_t(128) << 20;
    // Bytes of released slabs kept now.
    static std::size_t keptBytes() noexcept;
    // Gives back what is kept, then maps room for one slab of each of
    // `count` sizes at `bytes` and keeps it (the bound becomes their sum), so
    // that slabs of no more than these sizes, as many at a time, are made
    // without asking the system for memory. False, with nothing kept, when
    // the system does not give all of them.
    static bool reserve(const std::size_t* bytes, std::size_t count) noexcept;

    // Slabs made and not yet given back, in the whole process.
    static std::size_t live() noexcept;
    // The last release gives the memory back.
    void release() noexcept;

    // The maker's reference, released with the handle.
    class Handle {
      public:
        explicit Handle(std::size_t bytes) noexcept : slab_(create(bytes)) {}
        ~Handle() {
            if (slab_ != nullptr) {
                slab_->release();
            }
        }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        ScanPointSlab* get() const { return slab_; }

      private:
        ScanPointSlab* slab_;
    };

  private:
    ScanPointSlab(void* mapping, std::size_t mappingBytes, std::size_t used, std::size_t capacity)
        : mapping_(mapping), mappingBytes_(mappingBytes), used_(used), capacity_(capacity) {}
    ~ScanPointSlab() = default;

    void* mapping_;
    std::size_t mappingBytes_;
    std::size_t used_;  // from the start of the slab object; carved by one builder at a time
    std::size_t capacity_;
    std::atomic<std::size_t> references_{1};
};

// The allocator of a scan line's point pointers: with a slab, the storage is
// carved from it (the pointers then lie beside the points, in the same pages
// that the builder fills), else, or when the slab is full, taken from the
// heap. Each allocator holds a reference to its slab, so the slab outlives
// every container that may still allocate from or give back to it.
template <class P>
class ScanSlabAllocator {
  public:
    using value_type = P;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    ScanSlabAllocator() noexcept = default;
    explicit ScanSlabAllocator(ScanPointSlab* slab) noexcept : slab_(slab) { take(); }
    ScanSlabAllocator(const ScanSlabAllocator& other) noexcept : slab_(other.slab_) { take(); }
    template <class U>
    ScanSlabAllocator(const ScanSlabAllocator<U>& other) noexcept : slab_(other.slab()) {
        take();
    }
    ScanSlabAllocator& operator=(const ScanSlabAllocator& other) noexcept {
        if (slab_ != other.slab_) {
            drop();
            slab_ = other.slab_;
            take();
        }
        return *this;
    }
    ~ScanSlabAllocator() { drop(); }

    // A copy of a container allocates on the heap.
    ScanSlabAllocator select_on_container_copy_construction() const noexcept {
        return ScanSlabAllocator();
    }

    P* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(P)) {
            throw std::bad_alloc();
        }
        if (slab_ != nullptr) {
            if (void* const p = slab_->carve(n * sizeof(P), alignof(P))) {
                return static_cast<P*>(p);
            }
        }
        return static_cast<P*>(::operator new(n * sizeof(P)));
    }

    void deallocate(P* p, std::size_t) noexcept {
        if (slab_ != nullptr && slab_->holds(p)) {
            slab_->release();  // the reference its carve took
        } else {
            ::operator delete(p);
        }
    }

    ScanPointSlab* slab() const noexcept { return slab_; }

    template <class U>
    bool operator==(const ScanSlabAllocator<U>& other) const noexcept {
        return slab_ == other.slab();
    }
    template <class U>
    bool operator!=(const ScanSlabAllocator<U>& other) const noexcept {
        return slab_ != other.slab();
    }

  private:
    void take() noexcept {
        if (slab_ != nullptr) {
            slab_->acquire();
        }
    }
    void drop() noexcept {
        if (slab_ != nullptr) {
            slab_->release();
        }
    }

    ScanPointSlab* slab_ = nullptr;
};

}  // namespace KORV
