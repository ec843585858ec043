#pragma once

#include <atomic>
#include <cstddef>

namespace KORV {

// Memory for the point blocks of many scan lines, taken from the system in one
// piece: a builder that knows how many points a surface will hold (the
// scan-file reader, the working copy) makes one slab for it, and every line
// carves its block from it. The slab is aligned and advised for huge pages, so
// that filling it costs few page faults; pages are only touched when used.
// When the last block carved from it is released, its memory is kept for the
// next slab (a few such are kept) or given back to the system.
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

    void acquire() noexcept { references_.fetch_add(1, std::memory_order_relaxed); }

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

}  // namespace KORV
