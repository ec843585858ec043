#pragma once

// The patch extraction, _FeatPatch<T>::measure: a point of the scanned surface
// and its unit normal, from one scan set.
//
// The nominal patch supplies the search settings (location, orientation,
// searchRadius, refSurfaceDeviationLimit; only values > 0 count). The scan set
// is copied into a working copy at level 100, the region is marked with
// markRegion (outside: level 1) and a plane is fitted robustly at level 100.
//   Several profiles (not one surface with one frame):
//     not nominal: the fitted plane: centroid and fitted normal;
//     nominal:     the crossing of the nominal line (location along
//                  orientation) with the fitted plane, the normal turned to
//                  the orientation's side.
//   A single profile: a line is also fitted to the profile (level 1);
//     nominal:     the fitted plane normal and the line must each lie at
//                  least 20 and 45 degrees from the orientation (unfolded
//                  angles), else EFeatFeatureNotFound "Patch: Unable to
//                  extract Patch with nominal settings"; the location is the
//                  profile point nearest the plane through the nominal
//                  location with normal orientation x plane normal, and the
//                  normal is the orientation;
//     not nominal: the line is fitted again to the profile points within
//                  5000 of the profile point nearest to the centroid's
//                  cross-section; the location is the profile point nearest
//                  the new cross-section and the normal is
//                  (line direction x plane normal) normalised.
// The result holds the plane fit's statistics under axis 0; the nominal
// patch gains the measured location in its intermediate result. The scan set
// never changes.
//
// Every EFeatException-family error is raised as the plain EFeatException
// with the same what() text; other errors pass unchanged. The working copy is
// released on every path, and a failure leaves the nominal patch unchanged.

#include <cmath>
#include <memory>
#include <typeinfo>

#include "FeatPatch.h"
#include "FeatPointLevels.h"
#include "FeatThreshold.h"
#include "FeatWorkingCopy.h"
#include "GeoLine.h"
#include "GeoOperations.h"
#include "GeoPlane.h"
#include "GeoPoint.h"
#include "GeoSphere.h"
#include "GeoSphereVol.h"
#include "MathStat.h"
#include "MathTolerance.h"
#include "MathVector.h"
#include "RobustLineFit.h"
#include "RobustPlaneFit.h"
#include "ScanFrame.h"
#include "ScanLine.h"
#include "ScanSet.h"
#include "ScanSurface.h"
#include "ScanSurfaceSyncGuard.h"
#include "TKBadAllocation.h"
#include "TKExceptions.h"

namespace KORV {
namespace feat_detail {

constexpr double kPi = 3.141592653589793;

// The angle between a and b in [0, pi], not folded. |a| |b| below the double
// epsilon, or NaN, throws EMathZeroVector.
inline double vectorAngle(const MathVector& a, const MathVector& b) {
    const double prod = std::sqrt(a.dot(a)) * std::sqrt(b.dot(b));
    if (!(prod >= MathTolerance::kDegenerate)) {
        throw EMathZeroVector();
    }
    const double c = a.dot(b);
    if (std::fabs(c) > prod) {
        return c * prod < 0.0 ? kPi : 0.0;
    }
    return std::acos(c / prod);
}

// The scan line of the first frame of a single-profile working surface, its
// frame pointer read under the write guard.
template <class T>
const _ScanLine<T>& singleProfile(const _ScanSurface<T>& surface) {
    const typename _ScanSurface<T>::iterator first = surface.beginAvailable();
    const _ScanFrame<T>* frame = nullptr;
    {
        ScanSurfaceWriteSyncGuard guard(surface.syncInterface);
        if (first.index < surface.frames.size()) {
            frame = surface.frames[first.index];
        }
    }
    if (frame == nullptr) {
        throw EScanFrameNoScanLine();
    }
    return *frame->getScanLine();
}

}  // namespace feat_detail

template <class T>
_FeatCommon<T>* _FeatPatch<T>::measure(const _ScanSet<T>& set) {
    return measureWith(set, nullptr);
}

template <class T>
_FeatCommon<T>* _FeatPatch<T>::measure(const _ScanSet<T>& set, const PointMoments& everyPoint) {
    return measureWith(set, &everyPoint);
}

template <class T>
_FeatCommon<T>* _FeatPatch<T>::measureWith(const _ScanSet<T>& set, const PointMoments* everyPoint) {
    constexpr int kRegionLevel = 100;  // the working copy's level, and inside the region
    constexpr int kOutsideLevel = 1;
    constexpr double kNominalPlaneAngle = feat_detail::kPi * 0.1111111111111111;  // 20 degrees
    constexpr double kNominalLineAngle = feat_detail::kPi * 0.25;                 // 45 degrees
    constexpr double kProfileNeighbourhood = 5000.0;
    constexpr const char* kNotFound = "Patch: Unable to extract Patch with nominal settings";

    try {
        _GeoPlane<T> P(_GeoPoint<T>(), MathVector(0.0, 0.0, 1.0));
        MathStat<T> statP;
        const FeatLocalPlaneFitThreshold planeThreshold;
        const FeatLocalLineFitThreshold lineThreshold;

        const bool nominal = this->searchRadius > 0 || this->refSurfaceDeviationLimit > 0;
        // A derived feature may mark the region its own way; the patch's own
        // marking and fits change no point pointer.
        const bool ownMarking = typeid(*this) == typeid(_FeatPatch<T>);
        // Without settings the patch's own markRegion leaves the copy as made,
        // so the plane fit's first pass can be made while copying: with the
        // moments of the caller, in full, otherwise its gather.
        const bool asCopied = !nominal && ownMarking;
        std::unique_ptr<_ScanSet<T>> work;
        if (asCopied && everyPoint != nullptr) {
            PlaneFirstPass<T> first(*everyPoint, kRegionLevel, planeThreshold.getValue());
            work = makeWorkingSet(set, kRegionLevel,
                                  [&first](const _ScanLine<T>& line) { first.addLine(line); });
            this->markRegion(*work, kOutsideLevel, kRegionLevel);
            _robustPlaneFit(*work, P, statP, first);
        } else if (asCopied) {
            PointMoments copied;
            work = makeWorkingSet(set, kRegionLevel, [&copied](const _ScanLine<T>& line) {
                feat_detail::addLinePositions(line, copied);
            });
            this->markRegion(*work, kOutsideLevel, kRegionLevel);
            _robustPlaneFit(*work, P, statP, kRegionLevel, planeThreshold.getValue(), &copied);
        } else {
            work = makeWorkingSet(set, kRegionLevel);
            this->markRegion(*work, kOutsideLevel, kRegionLevel);
            _robustPlaneFit(*work, P, statP, kRegionLevel, planeThreshold.getValue());
        }
        const bool single = work->surfaces.size() == 1 && work->surfaces.front()->size() == 1;

        if (single) {
            _GeoLine<T> L(_GeoPoint<T>(), MathVector(0.0, 0.0, 1.0));
            MathStat<T> statL;
            const _ScanLine<T>& profile = feat_detail::singleProfile(*work->surfaces.front());
            _robustLineFit(profile, L, statL, kOutsideLevel, lineThreshold.getValue());
            if (nominal) {
                if (feat_detail::vectorAngle(P.getNormal(), this->orientation) <
                    kNominalPlaneAngle) {
                    throw EFeatFeatureNotFound(kNotFound);
                }
                if (feat_detail::vectorAngle(L.getDirection(), this->orientation) <
                    kNominalLineAngle) {
                    throw EFeatFeatureNotFound(kNotFound);
                }
                const _GeoPlane<T> Q(this->location, this->orientation.cross(P.getNormal()));
                P.setLocation(nearestLinePoint(profile, Q));
                P.setNormal(this->orientation);
            } else {
                const _GeoPlane<T> Q(P.getLocation(), L.getDirection());
                const _GeoPoint<T> q = nearestLinePoint(profile, Q);
                const _GeoSphereVol<T> near(_GeoSphere<T>(q, kProfileNeighbourhood));
                markLineByVolume(profile, near, 0, kOutsideLevel, kRegionLevel, kOutsideLevel,
                                 false);
                _robustLineFit(profile, L, statL, kRegionLevel, lineThreshold.getValue());
                const _GeoPlane<T> Q2(P.getLocation(), L.getDirection());
                P.setLocation(nearestLinePoint(profile, Q2));
                P.setNormal(L.getDirection().cross(P.getNormal()));
            }
        } else if (nominal) {
            P.setLocation(intersectLinePlane(this->location, this->orientation, P.getLocation(),
                                             P.getNormal()));
            if (P.getNormal().dot(this->orientation) < 0) {
                P.setNormal(P.getNormal() * -1.0);
            }
        }
        if (ownMarking) {
            destroyOwnSet(work);
        } else {
            work.reset();
        }

        std::unique_ptr<_FeatPatch<T>> result(new _FeatPatch<T>(P.getLocation(), P.getNormal()));
        // Before the nominal patch changes, so that a failure leaves it as it was.
        result->setFitStatistics(0, statP);
        this->intermediateResult.add(new _GeoPoint<T>(P.getLocation()));
        return result.release();
    } catch (const EFeatException& e) {
        throw EFeatException(e);
    } catch (const std::bad_alloc&) {
        throw TKBadAllocation();
    }
}

}  // namespace KORV
