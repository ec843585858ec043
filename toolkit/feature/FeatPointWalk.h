#pragma once

// The walk shared by the level operations and the fits: every point of a
// working copy in container order (surfaces in order; the frames of each
// surface through its frame iterator; the points of each frame's scan line in
// order). Frames without a scan line are skipped.
//
// Precondition: every point reached is a _FeatScanPoint (the set or line is a
// working copy). It is not checked.

#include <type_traits>

#include "FeatScanPoint.h"
#include "PointKernels.h"
#include "PointMoments.h"
#include "ScanFrame.h"
#include "ScanLine.h"
#include "ScanSet.h"
#include "ScanSurface.h"

namespace KORV {
namespace feat_detail {

template <class T, class F>
inline void forEachLinePoint(const _ScanLine<T>& line, F&& f) {
    for (_ScanPoint<T>* point : line.points) {
        if (point != nullptr) {
            f(*static_cast<_FeatScanPoint<T>*>(point));
        }
    }
}

// The frame count is read afresh before every step, so a surface that is still
// being filled is walked up to its frame count of the moment.
template <class T, class F>
inline void forEachSurfaceLine(const _ScanSurface<T>& surface, F&& f) {
    for (auto it = surface.begin(); !(it == surface.end()); ++it) {
        const _ScanFrame<T>* frame = surface.getFrame(it.index);
        if (frame != nullptr && frame->scanLine != nullptr) {
            f(*frame->scanLine);
        }
    }
}

// Every scan line of the set, in the order of the point walk: for walks that
// keep their running sums in locals for the points of a line.
template <class T, class F>
inline void forEachLine(const _ScanSet<T>& set, F&& f) {
    for (const _ScanSurface<T>* surface : set.surfaces) {
        if (surface != nullptr) {
            forEachSurfaceLine(*surface, f);
        }
    }
}

// Folds add(sums, point) over the points of a line of a working copy in order
// and returns the sums. They are held in a local, where no store into a point
// can alias them, so they stay in registers.
template <class T, class S, class F>
inline S sumLinePoints(const _ScanLine<T>& line, S sums, F&& add) {
    forEachLinePoint(line, [&](_FeatScanPoint<T>& point) { add(sums, point); });
    return sums;
}

// The same over every point of a working copy in walk order, line by line.
template <class T, class S, class F>
inline S sumPoints(const _ScanSet<T>& set, S sums, F&& add) {
    forEachLine(set, [&](const _ScanLine<T>& line) { sums = sumLinePoints(line, sums, add); });
    return sums;
}

// The positions of a line's points (any scan points, in order) added to
// moments; the sums are kept in a local over the line.
template <class T>
inline void addLinePositions(const _ScanLine<T>& line, PointMoments& moments) {
    if constexpr (std::is_same<T, double>::value) {
        feat_kernels::addPositions(line.points.data(), line.points.size(), moments);
    } else {
        feat_kernels::addPositionsInOrder(line.points.data(), line.points.size(), moments);
    }
}

template <class T, class F>
inline void forEachSurfacePoint(const _ScanSurface<T>& surface, F&& f) {
    forEachSurfaceLine(surface, [&f](const _ScanLine<T>& line) { forEachLinePoint(line, f); });
}

template <class T, class F>
inline void forEachPoint(const _ScanSet<T>& set, F&& f) {
    forEachLine(set, [&f](const _ScanLine<T>& line) { forEachLinePoint(line, f); });
}

// Every scan point of a set in the same order, as a plain scan point: for
// the walks that must not take the points for feature scan points yet.
template <class T, class F>
inline void forEachScanPoint(const _ScanSet<T>& set, F&& f) {
    for (const _ScanSurface<T>* surface : set.surfaces) {
        if (surface == nullptr) {
            continue;
        }
        for (auto it = surface->begin(); !(it == surface->end()); ++it) {
            const _ScanFrame<T>* frame = surface->getFrame(it.index);
            if (frame == nullptr || frame->scanLine == nullptr) {
                continue;
            }
            for (const _ScanPoint<T>* point : frame->scanLine->points) {
                if (point != nullptr) {
                    f(*point);
                }
            }
        }
    }
}

}  // namespace feat_detail
}  // namespace KORV
