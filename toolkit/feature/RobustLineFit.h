#pragma once

// Robust line fit.
//
// Model: a line through the centroid c of the selected points of one scan
// line, along the axis of least inertia, taken from the signed cofactors of
// the inertia tensor about c: the adjugate column of the axis whose diagonal
// cofactor is largest in magnitude (x only when strictly the largest, then y
// when it beats z, then z when non-zero), scaled so that axis' component is
// 1.0 and normalised.
//
// Input: a scan line of a working copy (every point a _FeatScanPoint), the fit
// level L and the threshold t (> 0; otherwise the current system line
// threshold, 100 unless changed). Residual: the distance of a point from the
// line, as float.
//
// The fit works on its own copy of the line's points; the line itself (its
// levels and deviations too) never changes. The number of passes is at most
// half the number of points of the line (all levels counted). A pass fits the
// copy's points of level >= L, then measures them: those within t (inclusive)
// give the statistics, and A, their average distance, when more than one point
// is within t (otherwise A and stat keep their values). The pass then removes
// from the copy the last point that raised either the in-band or the overall
// maximum distance (none when every distance is zero). Passes run while A > t;
// A starts at t + 1.
//
// On success `result` holds the last pass's line and `stat` the statistics of
// the last pass that had two points within t (SampleSize, MeanValue = 0,
// MaxValue, MinValue, AverageError = A, OneSigmaError with divisor j - 1,
// MaxError). Failures, all EFeatExceededFitThreshold:
//   "Line-fit failed after data points exhausted. Minimal of two (2) data
//    points are needed."       fewer than two points of level >= L in a pass
//   "Line-fit failed because of singularity in point data."
//                              every diagonal cofactor zero (one position)
//   "Line not found after maximal iterations."
//                              A still above t after the last pass (also a
//                              line of fewer than two points: no pass at all)
// `result` is rewritten in every pass (location, then direction), so after a
// failure it holds what the last pass got to. A NaN distance in the statistics
// raises the MathStat setter's error. A variance that rounding takes below zero
// counts as 0. Points that coincide up to the rounding of their coordinates
// count as one position (a spread below about 1e-12 of their size).

#include <cmath>
#include <cstddef>
#include <vector>

#include "BandStatistics.h"
#include "FeatScanPoint.h"
#include "FeatThreshold.h"
#include "GeoLine.h"
#include "GeoOperations.h"
#include "GeoPoint.h"
#include "MathMatrix.h"
#include "MathStat.h"
#include "MathVector.h"
#include "PointMoments.h"
#include "ScanLine.h"
#include "TKExceptions.h"

namespace KORV {

namespace line_fit_detail {

// A cofactor at most this fraction of its scale is the rounding noise of
// points that coincide: the scale is (n d^2)^2 for n points whose coordinates
// are of size d, so coinciding means a spread below about 1e-12 d.
constexpr double kNegligibleSpread = 1e-24;

// The direction of the least-squares line of the gathered points: the
// adjugate column of the inertia tensor about their centroid whose diagonal
// cofactor is the largest in magnitude (x only when strictly the largest, then
// y when it beats z, then z), with that axis' component 1.0. Points that
// coincide, also up to rounding, throw EFeatExceededFitThreshold.
inline MathVector lineDirection(const PointMoments& moments) {
    const PointMoments::Scatter d = moments.scatter();
    const double ixx = d.yy + d.zz;
    const double iyy = d.xx + d.zz;
    const double izz = d.xx + d.yy;
    const double ixy = -d.xy;
    const double ixz = -d.xz;
    const double iyz = -d.yz;
    const MathMatrix inertia(ixx, ixy, ixz, ixy, iyy, iyz, ixz, iyz, izz);
    const double c00 = cofactor(inertia, 0, 0);
    const double c11 = cofactor(inertia, 1, 1);
    const double c22 = cofactor(inertia, 2, 2);

    const MathVector centroid = moments.mean();
    const double size =
        std::fmax(std::fabs(centroid.x), std::fmax(std::fabs(centroid.y), std::fabs(centroid.z)));
    const double spread = kNegligibleSpread * static_cast<double>(moments.n) * size * size;
    const double negligible = spread * spread;

    if (std::fabs(c00) > std::fabs(c22) && std::fabs(c00) > std::fabs(c11) &&
        std::fabs(c00) > negligible) {
        return MathVector(1.0, cofactor(inertia, 0, 1) / c00, cofactor(inertia, 0, 2) / c00);
    }
    if (std::fabs(c11) > std::fabs(c22) && std::fabs(c11) > negligible) {
        return MathVector(cofactor(inertia, 1, 0) / c11, 1.0, cofactor(inertia, 1, 2) / c11);
    }
    if (std::fabs(c22) > negligible) {
        return MathVector(cofactor(inertia, 2, 0) / c22, cofactor(inertia, 2, 1) / c22, 1.0);
    }
    throw EFeatExceededFitThreshold("Line-fit failed because of singularity in point data.");
}

// A point of the fit's own copy of the line.
template <class T>
struct CopiedPoint {
    _GeoPoint<T> position;
    int level;
};

// The copy: positions and levels of the line's points, in line order.
template <class T>
std::vector<CopiedPoint<T>> copyLine(const _ScanLine<T>& line) {
    std::vector<CopiedPoint<T>> copy;
    copy.reserve(line.points.size());
    for (const _ScanPoint<T>* point : line.points) {
        if (point != nullptr) {
            copy.push_back(CopiedPoint<T>{point->getPosition(),
                                          static_cast<const _FeatScanPoint<T>*>(point)->level});
        }
    }
    return copy;
}

// Fits result to the copy's points of level >= level: location, then direction.
template <class T>
void fitLine(const std::vector<CopiedPoint<T>>& copy, int level, _GeoLine<T>& result) {
    PointMoments moments;
    for (const CopiedPoint<T>& point : copy) {
        if (point.level >= level) {
            moments.add(point.position.coordinates());
        }
    }
    if (moments.n < 2) {
        // "Line-fit failed because number of points < 2."
        throw EFeatExceededFitThreshold(
            "Line-fit failed after data points exhausted. Minimal of two (2) data points "
            "are needed.");
    }
    result.setLocation(_GeoPoint<T>(moments.mean()));
    result.setDirection(lineDirection(moments));
}

// The statistics of the distances within t of the copy's points of level >= level
// from the line, and the index of the point to remove: the last that raised the
// in-band or the overall maximum distance (copy.size() when none did).
template <class T>
std::size_t measureLine(const std::vector<CopiedPoint<T>>& copy, int level, double t,
                        const _GeoLine<T>& line, BandStatistics& band) {
    float bandMax = 0.0f;
    float overallMax = 0.0f;
    std::size_t candidate = copy.size();
    for (std::size_t i = 0; i < copy.size(); ++i) {
        const CopiedPoint<T>& point = copy[i];
        if (point.level < level) {
            continue;
        }
        const float d = static_cast<float>(
            pointDistance(point.position, projectOntoLine(point.position, line)));
        if (d <= t) {
            band.add(d);
            if (d > bandMax) {
                bandMax = d;
                candidate = i;
            }
        }
        if (d > overallMax) {
            overallMax = d;
            candidate = i;
        }
    }
    return candidate;
}

}  // namespace line_fit_detail

template <class T>
void _robustLineFit(const _ScanLine<T>& line, _GeoLine<T>& result, MathStat<T>& stat, int level,
                    double threshold) {
    using namespace line_fit_detail;
    const std::size_t passLimit = line.points.size() / 2;
    std::vector<CopiedPoint<T>> copy = copyLine(line);
    const double t =
        threshold > 0.0 ? threshold : FeatSystemLineFitThreshold::instance()->getValue();
    double average = t + 1.0;
    for (std::size_t pass = 0; pass < passLimit && average > t; ++pass) {
        fitLine(copy, level, result);
        BandStatistics band;
        const std::size_t candidate = measureLine(copy, level, t, result, band);
        if (band.n > 1) {
            average = band.averageError();
            band.write(stat, T(0));
        }
        if (candidate < copy.size()) {
            copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(candidate));
        }
    }
    if (average > t) {
        throw EFeatExceededFitThreshold("Line not found after maximal iterations.");
    }
}

}  // namespace KORV
