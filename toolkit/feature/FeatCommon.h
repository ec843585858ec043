#pragma once

#include <cmath>
#include <cstddef>
#include <iosfwd>
#include <iterator>
#include <list>
#include <memory>
#include <string>

#include "FeatIntermediateResult.h"
#include "FeatPointLevels.h"
#include "FeatSubject.h"
#include "FitStatisticsRecord.h"
#include "GeoCylinderOpen.h"
#include "GeoCylinderOpenVol.h"
#include "GeoLine.h"
#include "GeoOperations.h"
#include "GeoPlane.h"
#include "GeoPlaneBoxVol.h"
#include "GeoPoint.h"
#include "MathStat.h"
#include "MathVector.h"
#include "ScanSet.h"
#include "TKExceptions.h"

namespace KORV {

// Base of every feature: a geometric element of the inspected part that the
// toolkit extracts from scan data. A nominal feature carries the search
// settings; `measure` returns a new feature of the same class (owned by the
// caller) holding the measured values.
//
// The members are read and written directly by the extractions, the block
// readers and writers and the tools; only setLocation and the intermediate
// result's add announce a change. A feature owns its lists, its observer
// records and the entities of its intermediate result; it never owns scan data.
// Features are not copied.
template <class T>
class _FeatCommon {
  public:
    std::string key;  // the key string of the feature class
    // Nominal location; in a measured feature the measured one.
    _GeoPoint<T> location;
    // Nominal unit surface normal; in a measured patch the measured one.
    MathVector orientation{0.0, 0.0, 1.0};
    // Radius of the search region; only a value > 0 restricts an extraction.
    T searchRadius = 0.0;
    // Half-width of the band about the nominal plane that a patch extraction
    // keeps; only a value > 0 restricts it.
    T refSurfaceDeviationLimit = 0.0;
    // Whether projectResult keeps the projected (true) or unprojected points.
    bool storeProjectedPoints = true;
    _FeatSubject<T> subject;
    // By axis, in the order of their last setting; at most one per axis.
    std::list<FitStatisticsRecord> fitStatistics;
    _FeatIntermediateResult<T> intermediateResult;

    explicit _FeatCommon(const std::string& featureKey) : key(featureKey) {}
    // The orientation is stored scaled to unit length; one shorter than 1000
    // epsilons, or NaN, throws EFeatDegenerateOrientationVector.
    _FeatCommon(const std::string& featureKey, const _GeoPoint<T>& nominalLocation,
                const MathVector& nominalOrientation)
        : key(featureKey),
          location(nominalLocation),
          orientation(unitOrientation(nominalOrientation)) {}

    _FeatCommon(const _FeatCommon&) = delete;
    _FeatCommon& operator=(const _FeatCommon&) = delete;
    // Deletes the entities of the intermediate result; nobody is notified.
    virtual ~_FeatCommon() = default;

    // Extracts the feature from one scan set, which stays unchanged, and
    // returns a new feature that the caller owns.
    virtual _FeatCommon* measure(const _ScanSet<T>& set) = 0;

    virtual MathVector& direction() { return orientation; }
    // orientation = v scaled to unit length. One shorter than 1000 epsilons, or
    // NaN, throws EFeatDegenerateDirectionVector and keeps the orientation. No
    // notification.
    virtual void setDirection(const MathVector& v) {
        const double length = std::sqrt(v.dot(v));
        if (!(length >= MathTolerance::kZeroVector)) {
            throw EFeatDegenerateDirectionVector(
                "Cannot accept degenerate vector as feature direction");
        }
        orientation = MathVector(v.x / length, v.y / length, v.z / length);
    }

    // The feature's tag block.
    virtual void write(std::ostream& os) const = 0;
    virtual void read(std::istream& is) = 0;

    // Marks the region of the search settings in a working copy: the points of
    // level >= outLevel get inLevel inside the region and outLevel outside.
    //   searchRadius > 0:   the open cylinder of that radius about the line
    //                       through location along orientation; then, when
    //                       refSurfaceDeviationLimit > 0, the points in the
    //                       cylinder that lie outside the band of that
    //                       half-width about the nominal plane drop to outLevel
    //   only the limit > 0: the band alone
    //   neither:            nothing changes
    // A setting that is not a number counts as not set.
    virtual void markRegion(_ScanSet<T>& set, int outLevel, int inLevel) {
        const bool byRadius = searchRadius > 0;
        const bool byBand = refSurfaceDeviationLimit > 0;
        if (byRadius) {
            const _GeoCylinderOpenVol<T> cylinder(
                _GeoCylinderOpen<T>(_GeoLine<T>(location, orientation), searchRadius));
            markByVolume(set, cylinder, 0, outLevel, inLevel, outLevel, false);
            if (byBand) {
                const _GeoPlaneBoxVol<T> band(_GeoPlane<T>(location, orientation),
                                              refSurfaceDeviationLimit);
                markByVolume(set, band, 0, inLevel, inLevel, outLevel, false);
            }
        } else if (byBand) {
            const _GeoPlaneBoxVol<T> band(_GeoPlane<T>(location, orientation),
                                          refSurfaceDeviationLimit);
            markByVolume(set, band, 0, outLevel, inLevel, outLevel, false);
        }
    }

    // Whether projectResult keeps a projected point; every point here.
    virtual bool acceptPoint(const _GeoPoint<T>& point) const {
        (void)point;
        return true;
    }

    // Projects the points of this feature's intermediate result onto the plane
    // and appends those that target.acceptPoint accepts to target's
    // intermediate result (projected, or as they were when
    // storeProjectedPoints is false); sorts them there by angle about the
    // centre; then replaces this feature's points by copies of target's. Both
    // end with the accepted points in angular order, each in its own objects.
    // target takes this feature's storeProjectedPoints. When sortByAngle throws
    // (a point at the centre), target keeps the appended points and this
    // feature's intermediate result is unchanged. When target is this feature,
    // its points are replaced by the accepted ones, sorted.
    virtual void projectResult(_FeatCommon& target, const _GeoPlane<T>& plane,
                               const _GeoPoint<T>& centre) {
        target.storeProjectedPoints = storeProjectedPoints;
        auto& own = intermediateResult.entities;
        // Points appended to a target that is this feature lie past `count`.
        const std::size_t count = own.size();
        auto it = own.begin();
        for (std::size_t i = 0; i < count; ++i, ++it) {
            if (const auto* entity = dynamic_cast<const _GeoPoint<T>*>(it->get())) {
                const _GeoPoint<T> point(*entity);
                const _GeoPoint<T> projected = projectOntoPlane(point, plane);
                if (target.acceptPoint(projected)) {
                    target.intermediateResult.add(
                        new _GeoPoint<T>(storeProjectedPoints ? projected : point));
                }
            }
        }
        if (&target == this) {
            own.erase(own.begin(), std::next(own.begin(), static_cast<std::ptrdiff_t>(count)));
            intermediateResult.sortByAngle(centre);
            return;
        }
        target.intermediateResult.sortByAngle(centre);
        intermediateResult.clear();
        for (const auto& entity : target.intermediateResult.entities) {
            if (const auto* point = dynamic_cast<const _GeoPoint<T>*>(entity.get())) {
                intermediateResult.add(new _GeoPoint<T>(*point));
            }
        }
    }

    // Replaces the statistics of that axis: the record of the axis, if any, is
    // removed and the new one appended at the end.
    void setFitStatistics(int axis, const MathStat<double>& statistics) {
        auto old = fitStatistics.begin();
        while (old != fitStatistics.end() && old->axis != axis) {
            ++old;
        }
        // Append first: a failed allocation keeps the old record.
        fitStatistics.push_back(FitStatisticsRecord{statistics, axis});
        if (old != fitStatistics.end()) {
            fitStatistics.erase(old);
        }
    }

    // Sets location (unless p is location itself) and always notifies
    // (x, kLocationX), (y, kLocationY), (z, kLocationZ) with the coordinates
    // now held.
    void setLocation(const _GeoPoint<T>& p) {
        if (&p != &location) {
            location = p;
        }
        subject.notify(location[0], _FeatSubject<T>::kLocationX);
        subject.notify(location[1], _FeatSubject<T>::kLocationY);
        subject.notify(location[2], _FeatSubject<T>::kLocationZ);
    }

    // Reads the common attributes of a patch block (location, orientation,
    // search radius, optional reference-surface deviation limit). Defined with
    // the feature tag blocks.
    void readCommonAttributes(std::istream& is);

  private:
    static MathVector unitOrientation(const MathVector& v) {
        MathVector unit(v);
        try {
            unit.normalize();
        } catch (const EMathZeroVector&) {
            throw EFeatDegenerateOrientationVector(
                "Cannot accept degenerate vector as feature orientation");
        }
        return unit;
    }
};

}  // namespace KORV
