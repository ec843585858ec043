#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

#include "ScanContainer.h"
#include "ScanFrame.h"
#include "ScanLine.h"
#include "ScanSurface.h"

namespace KORV {

// A scan set: its surfaces, owned. Builders start it empty and append to
// `surfaces` themselves.
template <class T>
class _ScanSet : public _ScanContainer<T> {
  public:
    std::vector<_ScanSurface<T>*> surfaces;  // owned; a slot may be null

    // `count` empty (null) surface slots.
    explicit _ScanSet(int count = 0) {
        if (count < 0) {
            throw std::length_error("negative number of scan surfaces");
        }
        surfaces.resize(static_cast<std::size_t>(count), nullptr);
    }

    ~_ScanSet() override {
        for (_ScanSurface<T>* surface : surfaces) {
            delete surface;
        }
    }

    // Empty slots are passed over.
    int visit(ScanVisitor& visitor, ScanCursor& cursor) override {
        cursor.set = this;
        int count = 0;
        for (_ScanSurface<T>* surface : surfaces) {
            if (surface != nullptr) {
                count += surface->visit(visitor, cursor);
            }
        }
        cursor.set = nullptr;
        return count;
    }
};

// Destroys a set that its maker built and kept to itself: no one else put a
// point into, or took one out of, its lines (_ScanLine::dropBlockPointers).
template <class T>
void destroyOwnSet(std::unique_ptr<_ScanSet<T>>& set) noexcept {
    if (set == nullptr) {
        return;
    }
    for (const _ScanSurface<T>* surface : set->surfaces) {
        if (surface == nullptr) {
            continue;
        }
        for (const _ScanFrame<T>* frame : surface->frames) {
            if (frame != nullptr && frame->scanLine != nullptr) {
                frame->scanLine->dropBlockPointers();
            }
        }
    }
    set.reset();
}

}  // namespace KORV
