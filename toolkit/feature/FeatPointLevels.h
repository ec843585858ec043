#pragma once

// The level operations on a working copy: mark by a bounding volume, reset
// and demote levels, and find the point of a line nearest to a plane.
//
// A point takes part in an operation when its level is at least the requested
// minimum level (signed comparison). The marking operations change `level`
// only; no operation changes `deviation` or a position. Each is one pass over
// the points and allocates nothing.
//
// Precondition: every point reached is a _FeatScanPoint (a working copy made
// by makeWorkingSet / makeWorkingSurface). It is not checked.

#include <cmath>

#include "FeatPointWalk.h"
#include "FeatScanPoint.h"
#include "GeoBoundingVol.h"
#include "GeoOperations.h"
#include "GeoPlane.h"
#include "GeoPoint.h"
#include "ScanLine.h"
#include "ScanSet.h"
#include "TKExceptions.h"

namespace KORV {

namespace feat_detail {

// The marking rule for one point; returns whether the point passed the test.
template <class T>
inline bool markPoint(_FeatScanPoint<T>& point, const _GeoBoundingVol<T>& volume, int useOutside,
                      int minLevel, int inLevel, int outLevel, bool keepOthers) {
    if (point.level < minLevel) {
        return false;
    }
    const _GeoPoint<T> position = point.getPosition();
    const bool passed = useOutside != 0 ? volume.outside(position) : volume.contains(position);
    if (passed) {
        point.level = inLevel;
    } else if (!keepOthers) {
        point.level = outLevel;
    }
    return passed;
}

}  // namespace feat_detail

// Every point of level >= minLevel is tested against the volume: `contains`
// (inside or on the surface), or `outside` when useOutside is non-zero. A point
// that passes gets inLevel and is counted; one that fails gets outLevel, or
// keeps its level when keepOthers is true. Points below minLevel are left alone
// and not counted. Returns the count over the whole set.
template <class T>
int markByVolume(const _ScanSet<T>& set, const _GeoBoundingVol<T>& volume, int useOutside,
                 int minLevel, int inLevel, int outLevel, bool keepOthers) {
    int count = 0;
    feat_detail::forEachPoint(set, [&](_FeatScanPoint<T>& point) {
        if (feat_detail::markPoint(point, volume, useOutside, minLevel, inLevel, outLevel,
                                   keepOthers)) {
            ++count;
        }
    });
    return count;
}

// markByVolume over the points of one scan line.
template <class T>
int markLineByVolume(const _ScanLine<T>& line, const _GeoBoundingVol<T>& volume, int useOutside,
                     int minLevel, int inLevel, int outLevel, bool keepOthers) {
    int count = 0;
    feat_detail::forEachLinePoint(line, [&](_FeatScanPoint<T>& point) {
        if (feat_detail::markPoint(point, volume, useOutside, minLevel, inLevel, outLevel,
                                   keepOthers)) {
            ++count;
        }
    });
    return count;
}

// Every point of level >= minLevel gets newLevel.
template <class T>
void resetLevels(const _ScanSet<T>& set, int minLevel, int newLevel) {
    feat_detail::forEachPoint(set, [&](_FeatScanPoint<T>& point) {
        if (point.level >= minLevel) {
            point.level = newLevel;
        }
    });
}

// Every point of level >= minLevel whose deviation is strictly greater than
// limit gets newLevel. The comparison is in float and signed; a deviation equal
// to the limit, or NaN, stays.
template <class T>
void demoteOutliers(const _ScanSet<T>& set, int minLevel, float limit, int newLevel) {
    feat_detail::forEachPoint(set, [&](_FeatScanPoint<T>& point) {
        if (point.level >= minLevel && point.deviation > limit) {
            point.level = newLevel;
        }
    });
}

// The position of the line's point nearest to the plane (the first one of
// several at the same least distance). Levels take no part; the points need
// not be feature scan points. A line without points has no nearest point and
// throws EFeatFeatureNotFound.
template <class T>
_GeoPoint<T> nearestLinePoint(const _ScanLine<T>& line, const _GeoPlane<T>& plane) {
    bool found = false;
    _GeoPoint<T> result;
    double best = 1e100;
    for (const _ScanPoint<T>* point : line.points) {
        if (point == nullptr) {
            continue;
        }
        const _GeoPoint<T> position = point->getPosition();
        if (!found) {
            result = position;
            found = true;
        }
        const double distance = pointDistance(position, projectOntoPlane(position, plane));
        if (distance < best) {
            best = distance;
            result = position;
        }
    }
    if (!found) {
        throw EFeatFeatureNotFound("Cannot find the nearest point of an empty scan line");
    }
    return result;
}

}  // namespace KORV
