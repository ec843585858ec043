#pragma once

// Robust plane fit.
//
// Model: a plane through the centroid c of the selected points, with the unit
// normal of the least-squares regression of the dominant axis (the axis of the
// largest diagonal cofactor of the centred moment matrix; the normal's
// component along that axis is positive).
//
// Input: a working copy (every point a _FeatScanPoint), the fit level L and
// the threshold t (> 0; otherwise the current system plane threshold, 500
// unless changed). Residual: the distance of a point from the plane, stored
// as float in the point's deviation.
//
// At most five passes. A pass gathers the points of level >= L whose
// |deviation| on entry to the pass is < t (0 for a fresh working copy), fits
// the plane to them and measures every point of level >= L against it. The
// statistics cover the distances within the band 3 t (inclusive); s is their
// one-sigma value (sample deviation, divisor n - 1).
//   - fewer than three points gathered: t doubles, next pass;
//   - a gathered point beyond the band (a spike that pulled the plane): it
//     drops to level L - 1 and the pass is not accepted;
//   - at most one point in the band: not accepted, next pass (no demotion);
//   - 3 s <= t and every gathered point within the band: accepted; every
//     point of level >= L - 1 gets level L again;
//   - 3 s > t: the points of level >= L with deviation > 1.5 s drop to
//     level L - 1 and the next pass follows.
//
// On success `plane` holds the accepted plane and `stat` the band statistics
// of that pass (SampleSize, MaxValue, MinValue, MeanValue = 0, AverageError,
// OneSigmaError, MaxError). Failures:
//   - no dominant diagonal cofactor (two equal largest, or all zero):
//     EFeatPlaneVectorNoSolution "Plane normal vector cannot be solved.", at once;
//   - no pass accepted: EFeatExceededFitThreshold "Plane not found after
//     maximal iterations."; plane and stat hold what the last completed pass
//     wrote and the demoted points keep level L - 1;
//   - a NaN distance in the statistics raises the MathStat setter's error.
// Only deviations and levels of the working copy change; positions never.
//
// Each pass walks the set twice (gather, statistics), plus once for a demotion
// or the final reset (left out when no point has a level it would change), in
// place and without allocation. The moments are summed
// about the first gathered point and centred afterwards, which equals the raw
// sums in exact arithmetic and keeps scans far from the origin exact.
//
// A caller that made the working copy at level L and changed nothing since
// (every point at level L, deviation 0) may pass the moments of all its
// points in walk order, summed while copying (makeWorkingSet): they are what
// the first pass would gather, so that pass does not walk the set. A caller
// that has those moments before it copies (summed while the source was made)
// may have the whole first pass made while copying (PlaneFirstPass), so that
// a fit accepted in its first pass does not walk the set at all.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "BandStatistics.h"
#include "FeatPointLevels.h"
#include "FeatPointWalk.h"
#include "FeatScanPoint.h"
#include "FeatThreshold.h"
#include "GeoOperations.h"
#include "GeoPlane.h"
#include "GeoPoint.h"
#include "MathStat.h"
#include "MathVector.h"
#include "PointKernels.h"
#include "PointMoments.h"
#include "ScanSet.h"
#include "TKExceptions.h"

namespace KORV {

// The unit-less normal of the least-squares plane from the six centred moments:
// the adjugate column of the axis whose diagonal cofactor is strictly the
// largest in magnitude (tried z, x, y), scaled so that axis' component is 1.0.
// Without such an axis throws EFeatPlaneVectorNoSolution.
void solvePlaneNormal(double Sxx, double Syy, double Szz, double Sxy, double Sxz, double Syz,
                      MathVector& normal);

// The points a pass fitted that lie beyond its band: those of the statistics'
// level whose deviation on entry to the statistics is below gatherLimit (the
// pass's t). planeResidualStats demotes them to outlierLevel and counts them.
// It also tells whether any point's level is one that the final reset
// (resetLevels from outlierLevel to the fit level) would change.
struct PlaneBandStrays {
    double gatherLimit;
    int outlierLevel;
    std::size_t count = 0;
    bool levelsToReset = false;
};

namespace feat_detail {

// The running sums of one residual walk.
struct PlaneResidualSums {
    BandStatistics distances;
    std::size_t strays = 0;
    bool levelsToReset = false;
    std::size_t points = 0;  // walked, of any level
};

// What a residual walk does with each point (planeResidualStats).
struct PlaneResidualRule {
    int level;
    double band;
    bool withStrays;
    double gatherLimit;
    int outlierLevel;
};

// The residual walk's rule for one point at distance d from the plane.
template <class T>
inline void addResidual(PlaneResidualSums& s, _FeatScanPoint<T>& point, const PlaneResidualRule& r,
                        float d) {
    ++s.points;
    if (point.level != r.level && r.withStrays && point.level >= r.outlierLevel) {
        s.levelsToReset = true;
    }
    if (point.level < r.level) {
        return;
    }
    const bool fitted = r.withStrays && std::fabs(point.deviation) < r.gatherLimit;
    point.deviation = d;
    if (!(d <= r.band)) {
        if (fitted) {
            point.level = r.outlierLevel;
            ++s.strays;
        }
        return;
    }
    s.distances.add(d);
}

// The residual walk over the points of one line, in order. In doubles the
// distances of a run of points come first, on vector registers where there
// are some; the rule then takes the points one by one.
template <class T>
PlaneResidualSums addLineResiduals(const _ScanLine<T>& line, PlaneResidualSums sums,
                                   const PlaneResidualRule& rule, const _GeoPlane<T>& plane) {
    const PlaneResidualRule r = rule;  // a local: no store into a point can change it
    if constexpr (std::is_same<T, double>::value) {
        constexpr std::size_t kRun = 256;
        float distances[kRun];
        const MathVector location = plane.getLocation().coordinates();
        const MathVector normal = plane.getNormal();
        const std::size_t size = line.points.size();
        _ScanPoint<T>* const* const points = line.points.data();
        for (std::size_t at = 0; at < size; at += kRun) {
            const std::size_t n = std::min(kRun, size - at);
            feat_kernels::planeDistances(points + at, n, location, normal, distances);
            for (std::size_t i = 0; i < n; ++i) {
                if (points[at + i] != nullptr) {
                    addResidual(sums, *static_cast<_FeatScanPoint<T>*>(points[at + i]), r,
                                distances[i]);
                }
            }
        }
        return sums;
    } else {
        return sumLinePoints(
            line, sums, [&r, &plane](PlaneResidualSums& s, _FeatScanPoint<T>& point) {
                const _GeoPoint<T>& position = point.position;
                addResidual(
                    s, point, r,
                    static_cast<float>(pointDistance(position, projectOntoPlane(position, plane))));
            });
    }
}

// The outcome of a residual walk: the strays into `strays`, the statistics into
// stat; returns the one-sigma error, or -1.0 (stat untouched) with fewer than
// two points in the band.
template <class T>
double finishResiduals(const PlaneResidualSums& sums, MathStat<T>& stat, PlaneBandStrays* strays) {
    if (strays != nullptr) {
        strays->count += sums.strays;
        strays->levelsToReset = strays->levelsToReset || sums.levelsToReset;
    }
    if (sums.distances.n <= 1) {
        return -1.0;
    }
    return sums.distances.write(stat, T(0));
}

// The threshold a fit starts with: `threshold` when positive, otherwise the
// system plane threshold.
inline double planeFitThreshold(double threshold) {
    return threshold > 0.0 ? threshold : FeatSystemPlaneFitThreshold::instance()->getValue();
}

// The plane of a pass: through the mean of the gathered points, with the normal
// of their centred moments (EFeatPlaneVectorNoSolution without one).
template <class T>
void planeOfMoments(const PointMoments& moments, _GeoPlane<T>& plane) {
    const PointMoments::Scatter d = moments.scatter();
    MathVector normal;
    solvePlaneNormal(d.xx, d.yy, d.zz, d.xy, d.xz, d.yz, normal);
    plane.setNormal(normal);
    plane.setLocation(_GeoPoint<T>(moments.mean()));
}

}  // namespace feat_detail

// Stores the distance from the plane of every point of level >= level in its
// deviation and writes the statistics of the distances d <= band into stat.
// Returns the one-sigma error, or -1.0 (stat untouched) when fewer than two
// points lie in the band. A variance that rounding takes below zero counts as 0.
// With strays, the fitted points beyond the band are demoted as it says.
template <class T>
double planeResidualStats(const _ScanSet<T>& set, int level, double band, const _GeoPlane<T>& plane,
                          MathStat<T>& stat, PlaneBandStrays* strays = nullptr) {
    const bool withStrays = strays != nullptr;
    const feat_detail::PlaneResidualRule rule{level, band, withStrays,
                                              withStrays ? strays->gatherLimit : 0.0,
                                              withStrays ? strays->outlierLevel : 0};
    feat_detail::PlaneResidualSums sums;
    feat_detail::forEachLine(set, [&](const _ScanLine<T>& line) {
        sums = feat_detail::addLineResiduals(line, sums, rule, plane);
    });
    return feat_detail::finishResiduals(sums, stat, strays);
}

// The moments of the points of level >= level whose |deviation| is below t,
// in walk order.
template <class T>
PointMoments planeGather(const _ScanSet<T>& set, int level, double t) {
    return feat_detail::sumPoints(set, PointMoments{},
                                  [&](PointMoments& moments, const _FeatScanPoint<T>& point) {
                                      if (point.level >= level && std::fabs(point.deviation) < t) {
                                          moments.add(point.position.coordinates());
                                      }
                                  });
}

// The first pass of a fit at `level` with `threshold` over a working copy that
// is still being made at that level, done as the copy is made: its plane comes
// from the moments of every point the copy will hold, in walk order (summed
// while the source was made, so the source is not walked again), and each line
// of the copy is measured against it while still in cache (addLine, in walk
// order). _robustPlaneFit then goes on from that pass. Without a plane for the
// pass (fewer than three points, or no positive threshold) addLine does
// nothing and the fit makes its own first pass; without a plane normal the
// constructor throws what that pass would.
template <class T>
class PlaneFirstPass {
  public:
    PlaneFirstPass(const PointMoments& everyPoint, int level, double threshold)
        : moments_(everyPoint),
          level_(level),
          t_(feat_detail::planeFitThreshold(threshold)),
          active_(moments_.n >= 3 && t_ > 0.0 && level != std::numeric_limits<int>::min()),
          rule_{level, 3.0 * t_, true, t_, active_ ? level - 1 : level} {
        if (active_) {
            feat_detail::planeOfMoments(moments_, plane_);
        }
    }

    // One line of the copy, just made.
    void addLine(const _ScanLine<T>& line) {
        if (active_) {
            sums_ = feat_detail::addLineResiduals(line, sums_, rule_, plane_);
        }
    }

    int level() const { return level_; }
    // The threshold the fit starts with, read once.
    double threshold() const { return t_; }
    // Whether the pass was made over exactly the points of the moments.
    bool done() const { return active_ && sums_.points == moments_.n; }
    // Whether any point of the copy was measured.
    bool started() const { return active_ && sums_.points > 0; }
    const _GeoPlane<T>& plane() const { return plane_; }
    const feat_detail::PlaneResidualSums& sums() const { return sums_; }

  private:
    PointMoments moments_;
    int level_;
    double t_;
    bool active_;
    feat_detail::PlaneResidualRule rule_;
    _GeoPlane<T> plane_{_GeoPoint<T>(), MathVector(0.0, 0.0, 1.0)};
    feat_detail::PlaneResidualSums sums_;
};

namespace feat_detail {

// The fit's passes; the first one as far as the caller made it already: its
// gather (everyPoint) or all of it (first).
template <class T>
void robustPlanePasses(const _ScanSet<T>& set, _GeoPlane<T>& plane, MathStat<T>& stat, int level,
                       double threshold, const PointMoments* everyPoint,
                       const PlaneFirstPass<T>* first) {
    constexpr int kMaxPasses = 5;
    if (level == std::numeric_limits<int>::min()) {
        throw EFeatFeatureNotFound("Plane-fit level leaves no level for outliers");
    }
    const int outlierLevel = level - 1;
    double t = planeFitThreshold(threshold);

    for (int pass = 0; pass < kMaxPasses; ++pass) {
        PlaneBandStrays strays{t, outlierLevel};
        double s = 0.0;
        if (pass == 0 && first != nullptr && first->done()) {
            plane = first->plane();
            s = finishResiduals(first->sums(), stat, &strays);
        } else {
            const PointMoments moments = pass == 0 && everyPoint != nullptr && t > 0.0
                                             ? *everyPoint
                                             : planeGather(set, level, t);
            if (moments.n < 3) {
                // "Plane-fit failed because number of points < 3.": widen the band.
                t *= 2.0;
                continue;
            }
            planeOfMoments(moments, plane);
            s = planeResidualStats(set, level, 3.0 * t, plane, stat, &strays);
        }

        // A fitted point beyond the band pulled this plane: the pass is not
        // accepted and the next one fits without it (it is demoted already).
        if (s < 0.0) {
            // At most one point in the band: no statistics, so no acceptance.
            continue;
        }
        if (3.0 * s <= t) {
            if (strays.count == 0) {
                // Without a point of a level to reset the walk changes nothing.
                if (strays.levelsToReset) {
                    resetLevels(set, outlierLevel, level);
                }
                return;
            }
            continue;
        }
        demoteOutliers(set, level, static_cast<float>(1.5 * s), outlierLevel);
    }
    throw EFeatExceededFitThreshold("Plane not found after maximal iterations.");
}

}  // namespace feat_detail

template <class T>
void _robustPlaneFit(const _ScanSet<T>& set, _GeoPlane<T>& plane, MathStat<T>& stat, int level,
                     double threshold, const PointMoments* everyPoint = nullptr) {
    feat_detail::robustPlanePasses<T>(set, plane, stat, level, threshold, everyPoint, nullptr);
}

// The fit of a working copy whose first pass was made while copying. When that
// pass did not cover exactly the copy's points (the source changed, or the
// moments were of other points), the copy is made fresh again (every point at
// the fit level, deviation 0) and the fit makes every pass itself.
template <class T>
void _robustPlaneFit(const _ScanSet<T>& set, _GeoPlane<T>& plane, MathStat<T>& stat,
                     const PlaneFirstPass<T>& first) {
    if (first.started() && !first.done()) {
        feat_detail::forEachPoint(set, [&first](_FeatScanPoint<T>& point) {
            point.level = first.level();
            point.deviation = 0.0f;
        });
    }
    feat_detail::robustPlanePasses<T>(set, plane, stat, first.level(), first.threshold(), nullptr,
                                      &first);
}

}  // namespace KORV
