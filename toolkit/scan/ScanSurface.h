#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "ScanContainer.h"
#include "ScanFrame.h"
#include "ScanSurfaceSync.h"
#include "ScanSurfaceSyncGuard.h"
#include "TKExceptions.h"

namespace KORV {

// One scanned surface: frames appended by one producer until it sets
// `completed` to 1, read meanwhile by any number of readers. The frame list is
// read under the read guard and changed under the write guard; a reader asking
// for a frame not yet there waits for the producer's append. No guard is held
// while a frame is used or while waiting.
template <class T>
class _ScanSurface : public _ScanContainer<T> {
  public:
    // {surface, index}. Stepping past the current frame count of an incomplete
    // surface waits for the frame at the new index.
    class iterator {
      public:
        const _ScanSurface* surface = nullptr;
        unsigned index = 0;

        iterator() = default;
        iterator(const _ScanSurface* s, unsigned i) : surface(s), index(i) {}

        bool operator==(const iterator& other) const {
            return surface == other.surface && index == other.index;
        }
        bool operator!=(const iterator& other) const { return !(*this == other); }

        iterator& operator++() {
            ++index;
            if (surface->completed.load() != 1 && index > surface->size()) {
                surface->waitForFrame(index);
            }
            return *this;
        }
    };

    std::vector<_ScanFrame<T>*> frames;  // owned, in the order appended
    // 1 once the producer declared the surface complete; only 1 counts.
    std::atomic<std::int32_t> completed{0};
    ScanSurfaceSyncInterface* syncInterface = nullptr;  // owned

    explicit _ScanSurface(unsigned reserve = 0) {
        frames.reserve(reserve);
        syncInterface = ScanSurfaceSyncCreator(this);
    }

    ~_ScanSurface() override {
        syncInterface->destructionBegins();
        for (_ScanFrame<T>* frame : frames) {
            delete frame;
        }
        frames.clear();
        syncInterface->destructionEnded();
        delete syncInterface;
    }

    // Appends `frame`, which the surface owns from then on, and wakes the
    // waiting readers. A completed surface throws EScanSurfaceComplete and the
    // caller keeps the frame; so does a failed allocation.
    void addFrame(_ScanFrame<T>* frame) {
        if (completed.load() == 1) {
            throw EScanSurfaceComplete("Can't modify a completed surface.");
        }
        ScanSurfaceWriteSyncGuard guard(syncInterface);
        frames.push_back(frame);
        syncInterface->signal();
    }

    unsigned size() const {
        ScanSurfaceReadSyncGuard guard(syncInterface);
        return static_cast<unsigned>(frames.size());
    }

    // Frame i. On a completed surface an index not below the size throws
    // EScanSurfaceRangeException; on an incomplete one the call waits, without
    // bound, until a producer has appended frame i.
    _ScanFrame<T>* getFrame(unsigned i) const {
        if (completed.load() == 1) {
            ScanSurfaceReadSyncGuard guard(syncInterface);
            if (i >= frames.size()) {
                throw EScanSurfaceRangeException("Index out of range.");
            }
            return frames[i];
        }
        for (;;) {
            if (_ScanFrame<T>* frame = frameIfThere(i)) {
                return frame;
            }
            syncInterface->wait();
        }
    }

    // Returns once frame i exists, whether or not the surface is completed.
    void waitForFrame(unsigned i) const {
        while (frameIfThere(i) == nullptr) {
            syncInterface->wait();
        }
    }

    // Frame 0; an incomplete surface without frames is waited on first. An empty
    // completed surface gives end().
    iterator begin() const {
        // Completion is read before the count: a completed surface gets no more
        // frames, so an empty one is then empty for good.
        if (completed.load() != 1 && size() == 0) {
            waitForFrame(0);
        }
        return iterator(this, 0);
    }

    // Frame 0 when there is one, else end(); never waits.
    iterator beginAvailable() const { return size() > 0 ? iterator(this, 0) : end(); }

    iterator end() const { return iterator(this, size()); }

    // Visits the frames there are now, from the first on; never waits.
    int visit(ScanVisitor& visitor, ScanCursor& cursor) override {
        cursor.surface = this;
        int count = 0;
        for (unsigned i = beginAvailable().index;; ++i) {
            _ScanFrame<T>* frame;
            {
                ScanSurfaceWriteSyncGuard guard(syncInterface);
                if (i >= frames.size()) {
                    break;
                }
                frame = frames[i];
            }
            if (frame != nullptr) {
                count += frame->visit(visitor, cursor);
            }
        }
        cursor.surface = nullptr;
        return count;
    }

  private:
    // Frame i when it exists (the list is long enough and the entry not null).
    _ScanFrame<T>* frameIfThere(unsigned i) const {
        ScanSurfaceReadSyncGuard guard(syncInterface);
        return i < frames.size() ? frames[i] : nullptr;
    }
};

}  // namespace KORV
