#pragma once

// Working copies: the fits never touch the caller's scan data. A working copy
// has its own surfaces, frames, lines and synchronisation objects, and every
// point is a _FeatScanPoint at the requested level with deviation 0. Frames
// without a scan line are left out; frame transforms are not copied (the copy's
// frames carry the identity). The source is only read: its frames through the
// guarded frame access of the surface, its lines and points directly.

#include <cstddef>
#include <memory>
#include <new>

#include "FeatScanPoint.h"
#include "ScanFrame.h"
#include "ScanFrameSync.h"
#include "ScanLine.h"
#include "ScanPointSlab.h"
#include "ScanSet.h"
#include "ScanSurface.h"

namespace KORV {

// Producer kind that a working copy reports when it attaches a frame's line.
constexpr int kWorkingCopyLineSource = 1;

// The copy of one surface, not completed (the caller completes it). The walk
// reads a fresh end() before every step, so frames appended to an incomplete
// source after the walk reached the end are not in the copy. Each line of the
// copy is handed to visit(line) as soon as it is made, still in cache, in the
// order of the point walk over the copy.
template <class T, class Visit = IgnoreLine>
std::unique_ptr<_ScanSurface<T>> makeWorkingSurface(const _ScanSurface<T>& source, int level,
                                                    Visit&& visit = Visit{}) {
    auto copy = std::make_unique<_ScanSurface<T>>(0u);
    // One slab for the points of every copied line, sized by the source.
    std::size_t slabBytes = 0;
    for (auto it = source.begin(); !(it == source.end()); ++it) {
        const _ScanFrame<T>* frame = source.getFrame(it.index);
        if (frame != nullptr && frame->scanLine != nullptr) {
            slabBytes +=
                _ScanLine<T>::template slabBytes<_FeatScanPoint<T>>(frame->scanLine->points.size());
        }
    }
    const ScanPointSlab::Handle slab(slabBytes);
    for (auto it = source.begin(); !(it == source.end()); ++it) {
        const _ScanFrame<T>* frame = source.getFrame(it.index);
        if (frame == nullptr || frame->scanLine == nullptr) {
            continue;
        }
        const _ScanLine<T>& sourceLine = *frame->scanLine;

        // The copies are made in one block of the new line.
        auto line = std::make_unique<_ScanLine<T>>(0u);
        line->completed = sourceLine.completed;
        std::size_t n = 0;
        for (const _ScanPoint<T>* point : sourceLine.points) {
            n += point != nullptr ? 1 : 0;
        }
        auto next = sourceLine.points.begin();
        line->template appendBlock<_FeatScanPoint<T>>(
            n,
            [next, level](void* at, std::size_t) mutable {
                while (*next == nullptr) {
                    ++next;
                }
                auto* featPoint = new (at) _FeatScanPoint<T>(**next++);
                featPoint->level = level;
                return featPoint;
            },
            slab.get());
        visit(static_cast<const _ScanLine<T>&>(*line));

        auto copyFrame = std::make_unique<_ScanFrame<T>>();
        copyFrame->setScanLine(line.release());
        copyFrame->syncInterface->lineAttached(kWorkingCopyLineSource);
        copy->addFrame(copyFrame.get());  // on failure the frame stays ours
        copyFrame.release();
    }
    return copy;
}

// The copy of a scan set: one completed working surface per source surface, in
// the source's order; `visit` as for one surface, over the whole copy.
template <class T, class Visit = IgnoreLine>
std::unique_ptr<_ScanSet<T>> makeWorkingSet(const _ScanSet<T>& source, int level,
                                            Visit&& visit = Visit{}) {
    auto copy = std::make_unique<_ScanSet<T>>(0);
    copy->surfaces.reserve(source.surfaces.size());
    for (const _ScanSurface<T>* surface : source.surfaces) {
        if (surface == nullptr) {
            continue;
        }
        std::unique_ptr<_ScanSurface<T>> workingSurface =
            makeWorkingSurface(*surface, level, visit);
        workingSurface->completed = 1;
        copy->surfaces.push_back(workingSurface.release());  // capacity reserved: cannot throw
    }
    return copy;
}

}  // namespace KORV
