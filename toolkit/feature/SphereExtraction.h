#pragma once

// The sphere extraction, _FeatSphere<T>::measure: a centre and a radius from
// one scan set.
//
// The nominal sphere supplies the search setting: with searchRadius > 0 only
// the points within that distance of its location (on the sphere included)
// are fitted (at level 100, the others drop to 1); otherwise every point is
// (at level 1). The robust sphere fit runs on a working copy with a zeroed
// statistics record and the local sphere threshold. The result is a new
// _FeatSphere with the fitted radius and centre and the fit's statistics under
// axis 0; the nominal sphere and the scan set do not change.
//
// A fit that gives up (EFeatExceededFitThreshold) becomes EFeatFeatureNotFound
// "Sphere-fit: Unable to extract feature", a fitted radius below 0 or NaN
// EFeatNegativeRadius. Every EFeatException-family error is raised as the
// plain EFeatException with the same what() text; other errors pass
// unchanged. The working copy is released on every path.

#include <memory>

#include "FeatPointLevels.h"
#include "FeatSphere.h"
#include "FeatThreshold.h"
#include "FeatWorkingCopy.h"
#include "GeoPoint.h"
#include "GeoSphere.h"
#include "GeoSphereVol.h"
#include "MathStat.h"
#include "RobustSphereFit.h"
#include "ScanSet.h"
#include "TKBadAllocation.h"
#include "TKExceptions.h"

namespace KORV {

template <class T>
_FeatCommon<T>* _FeatSphere<T>::measure(const _ScanSet<T>& set) {
    constexpr int kRegionLevel = 100;  // the working copy's level, and inside the search sphere
    constexpr int kOutsideLevel = 1;

    try {
        _GeoSphere<T> S(_GeoPoint<T>(), 0.0);
        MathStat<T> stat;
        const FeatLocalSphereFitThreshold sphereThreshold;

        std::unique_ptr<_ScanSet<T>> work = makeWorkingSet(set, kRegionLevel);
        int fitLevel = kOutsideLevel;
        if (this->searchRadius > 0) {
            const _GeoSphereVol<T> search(_GeoSphere<T>(this->location, this->searchRadius));
            markByVolume(*work, search, 0, kOutsideLevel, kRegionLevel, kOutsideLevel, false);
            fitLevel = kRegionLevel;
        }
        try {
            _robustFit(*work, S, stat, fitLevel, sphereThreshold.getValue());
        } catch (const EFeatExceededFitThreshold&) {
            throw EFeatFeatureNotFound("Sphere-fit: Unable to extract feature");
        }
        destroyOwnSet(work);  // the marking and the fit change no point pointer

        std::unique_ptr<_FeatSphere<T>> result(new _FeatSphere<T>());
        result->radius = S.getRadius();
        if (!(result->radius >= 0)) {
            throw EFeatNegativeRadius("Sphere radius must be greater or equal to zero");
        }
        result->setLocation(S.getCenter());
        result->setFitStatistics(0, stat);
        return result.release();
    } catch (const EFeatException& e) {
        throw EFeatException(e);
    } catch (const std::bad_alloc&) {
        throw TKBadAllocation();
    }
}

}  // namespace KORV
