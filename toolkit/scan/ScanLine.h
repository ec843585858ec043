#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <vector>

#include "ScanContainer.h"
#include "ScanPoint.h"
#include "ScanPointSlab.h"
#include "TKBadAllocation.h"

namespace KORV {

// One scan line (profile): its points in scan order, owned.
//
// The points that the line makes itself (its constructor, appendBlock) live in
// blocks of storage that the line owns, one allocation for many points; a
// point allocated on its own and added to `points` is deleted by the line as
// before. A point of a block is never deleted on its own: it goes with its
// line. A line whose first block comes from a slab keeps its pointers there
// too.
// The vector of a line's point pointers; with a slab its storage lies in the
// slab beside the points.
template <class T>
using ScanPointList = std::vector<_ScanPoint<T>*, ScanSlabAllocator<_ScanPoint<T>*>>;

// What a builder that hands out each line it has made (the reader, the working
// copy) does with it when the caller wants nothing: nothing.
struct IgnoreLine {
    template <class Line>
    void operator()(const Line&) const {}
};

template <class T>
class _ScanLine : public _ScanContainer<T> {
  public:
    ScanPointList<T> points;  // owned
    bool completed = false;   // set by the scan-file reader once filled

    // n points at (0, 0, 0). A failed allocation throws TKBadAllocation and
    // leaves nothing behind.
    explicit _ScanLine(unsigned n = 0) {
        try {
            appendBlock<_ScanPoint<T>>(
                n, [](void* at, std::size_t) { return new (at) _ScanPoint<T>; });
        } catch (const std::bad_alloc&) {
            throw TKBadAllocation();
        }
    }

    // For the builder that made this line and let no one else change `points`:
    // empties it without looking at it, so that the line goes without its
    // destructor reading every pointer again; its blocks still destroy their
    // points. A point that someone else put in would be leaked, never deleted
    // twice.
    void dropBlockPointers() noexcept { points.clear(); }

    ~_ScanLine() override {
        if (!allInOneBlock()) {
            for (_ScanPoint<T>* point : points) {
                if (point != nullptr && !inBlock(point)) {
                    delete point;
                }
            }
        }
        points.clear();
        while (blocks_ != nullptr) {
            BlockHeader* next = blocks_->next;
            blocks_->destroy(blocks_);
            blocks_ = next;
        }
    }

    // Appends n points of type P (a _ScanPoint<T> or a class derived from it),
    // made in one new block that the line owns: make(storage, i) constructs the
    // i-th point in `storage` (placement new) and returns it. The block is
    // carved from `slab` when one is given and has room, else allocated on its
    // own. When make or an allocation throws, the points made so far are
    // destroyed and the line is as before.
    template <class P, class Make>
    void appendBlock(std::size_t n, Make make, ScanPointSlab* slab = nullptr) {
        static_assert(
            alignof(P) <= kBlockAlignment && kBlockAlignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
            "over-aligned point");
        if (n == 0) {
            return;
        }
        // The pointers of a fresh line go into the slab when they fit there.
        if (slab != nullptr && points.capacity() == 0 &&
            n <= static_cast<std::size_t>(-1) / sizeof(_ScanPoint<T>*) &&
            slab->fits(n * sizeof(_ScanPoint<T>*), alignof(_ScanPoint<T>*))) {
            points = ScanPointList<T>(ScanSlabAllocator<_ScanPoint<T>*>(slab));
        }
        points.reserve(points.size() + n);
        const std::size_t bytes = blockBytes<P>(n);
        void* storage = slab != nullptr ? slab->carve(bytes, kBlockAlignment) : nullptr;
        if (storage == nullptr) {
            slab = nullptr;
            storage = ::operator new(bytes);
        }
        BlockHeader* block = static_cast<BlockHeader*>(storage);
        block->slab = slab;
        block->next = nullptr;
        block->count = 0;
        block->first = nullptr;
        block->end = nullptr;
        block->destroy = &destroyBlock<P>;
        P* const items = blockItems<P>(block);
        // Counted in a local, which the points' stores cannot alias; the block
        // learns it when a make throws.
        std::size_t made = 0;
        try {
            for (; made < n; ++made) {
                make(static_cast<void*>(items + made), made);
            }
        } catch (...) {
            block->count = made;
            block->destroy(block);
            throw;
        }
        block->count = n;
        block->first = items;
        block->end = items + n;
        block->next = blocks_;
        blocks_ = block;
        const std::size_t before = points.size();
        points.resize(before + n);  // capacity reserved: cannot throw
        _ScanPoint<T>** const added = points.data() + before;
        for (std::size_t i = 0; i < n; ++i) {
            added[i] = items + i;
        }
    }

    // The room that a block of n points of type P, and the pointers to them,
    // take in a slab.
    template <class P>
    static std::size_t slabBytes(std::size_t n) {
        return blockBytes<P>(n) + kBlockAlignment + n * sizeof(_ScanPoint<T>*) + kBlockAlignment;
    }

    int visit(ScanVisitor& visitor, ScanCursor& cursor) override {
        int count = 0;
        for (_ScanPoint<T>* point : points) {
            if (point != nullptr) {
                cursor.point = point;
                visitor(cursor);
                ++count;
            }
        }
        cursor.point = nullptr;
        return count;
    }

  private:
    // Starts every block; the points follow at the alignment of their type.
    struct BlockHeader {
        BlockHeader* next;
        std::size_t count;  // points constructed
        const void* first;
        const void* end;
        void (*destroy)(BlockHeader*);
        ScanPointSlab* slab;  // where the block was carved from, else null
    };

    static constexpr std::size_t kBlockAlignment = 16;
    static constexpr std::size_t kPointersPerLine = 64 / sizeof(void*);
    static constexpr std::size_t kPrefetchPointers = 16 * kPointersPerLine;

    template <class P>
    static constexpr std::size_t itemsOffset() {
        return (sizeof(BlockHeader) + alignof(P) - 1) / alignof(P) * alignof(P);
    }

    template <class P>
    static std::size_t blockBytes(std::size_t n) {
        if (n > (static_cast<std::size_t>(-1) - itemsOffset<P>()) / sizeof(P)) {
            throw std::bad_alloc();
        }
        return itemsOffset<P>() + n * sizeof(P);
    }

    template <class P>
    static P* blockItems(BlockHeader* block) {
        return reinterpret_cast<P*>(reinterpret_cast<unsigned char*>(block) + itemsOffset<P>());
    }

    template <class P>
    static void destroyBlock(BlockHeader* block) {
        P* const items = blockItems<P>(block);
        // While no list stands free in the process, no point holds one: the
        // points are not even read.
        const bool noLists =
            ScanPointDestroysOnlyItsList<P>::value && ExtensionList::freeStanding() == 0;
        for (std::size_t i = 0; !noLists && i < block->count; ++i) {
            // A point whose destructor would only delete a list it does not
            // have is left as it is: nothing is written to its storage.
            if (!ScanPointDestroysOnlyItsList<P>::value || items[i].extensions != nullptr) {
                items[i].P::~P();
            }
        }
        if (block->slab != nullptr) {
            block->slab->release();
        } else {
            ::operator delete(block);
        }
    }

    // Whether the line has one block and every pointer points into it: then
    // there is no point to delete on its own. One branch-free pass over the
    // pointers, instead of a block search per point.
    bool allInOneBlock() const {
        if (blocks_ == nullptr || blocks_->next != nullptr) {
            return false;
        }
        const auto first = reinterpret_cast<std::uintptr_t>(blocks_->first);
        const std::uintptr_t span = reinterpret_cast<std::uintptr_t>(blocks_->end) - first;
        std::uintptr_t outside = 0;
        _ScanPoint<T>* const* const data = points.data();
        const std::size_t n = points.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i % kPointersPerLine == 0 && i + kPrefetchPointers < n) {
                // Pointers long out of cache: asked for a little ahead.
                __builtin_prefetch(data + i + kPrefetchPointers);
            }
            // A null pointer wraps past the span too.
            outside |= static_cast<std::uintptr_t>(
                reinterpret_cast<std::uintptr_t>(data[i]) - first >= span);
        }
        return outside == 0;
    }

    bool inBlock(const _ScanPoint<T>* point) const {
        const void* p = point;
        for (const BlockHeader* b = blocks_; b != nullptr; b = b->next) {
            if (std::less_equal<const void*>()(b->first, p) &&
                std::less<const void*>()(p, b->end)) {
                return true;
            }
        }
        return false;
    }

    static_assert(alignof(BlockHeader) <= alignof(std::max_align_t), "block alignment");

    BlockHeader* blocks_ = nullptr;
};

}  // namespace KORV
