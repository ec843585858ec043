#pragma once

#include "ScanPoint.h"

namespace KORV {

// A scan point of a working copy: the scanned position (and its extension
// list) plus what the fits keep per point.
//   deviation  distance from the feature fitted last, written by the fits
//   level      membership: a fit at level L uses the points of level >= L
// Levels in use: 100 inside the region of interest, 1 outside it (and for a
// fresh point), the plane fit's level - 1 for a point it set aside, 0 beyond
// the sphere fit's shell.
//
// Every point of a working copy is a _FeatScanPoint; the level operations and
// the fits reach these members through the scan line's point pointers.
template <class T>
class _FeatScanPoint : public _ScanPoint<T> {
  public:
    float deviation = 0.0f;
    int level = 1;

    // Copies the position and, when the source has one, an independent copy of
    // its extension list. deviation and level start afresh (0.0 and 1), also
    // when the source is itself a feature scan point.
    explicit _FeatScanPoint(const _ScanPoint<T>& source) : _ScanPoint<T>(source) {}
    // Same as above: the copy does not take the source's deviation and level.
    _FeatScanPoint(const _FeatScanPoint& source) : _ScanPoint<T>(source) {}
    _FeatScanPoint& operator=(const _FeatScanPoint&) = delete;
    ~_FeatScanPoint() override = default;
};

// The feature scan point adds nothing to destroy.
template <class T>
struct ScanPointDestroysOnlyItsList<_FeatScanPoint<T>> : std::true_type {};

}  // namespace KORV
