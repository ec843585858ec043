#pragma once

// Distances, projections and the line-plane intersection. They run per point
// inside the fits: inline, and free of heap allocation. None changes its
// arguments; the stored unit directions and normals are used as they are.

#include <cmath>

#include "GeoLine.h"
#include "GeoPlane.h"
#include "GeoPoint.h"
#include "MathTolerance.h"
#include "MathVector.h"
#include "TKExceptions.h"

namespace KORV {

// Euclidean distance between two points.
template <class T>
inline T pointDistance(const _GeoPoint<T>& a, const _GeoPoint<T>& b) {
    const MathVector d = a.coordinates() - b.coordinates();
    return std::sqrt(d.dot(d));
}

// p - n ((p - L) . n), with L the plane's location and n its unit normal.
template <class T>
inline _GeoPoint<T> projectOntoPlane(const _GeoPoint<T>& p, const _GeoPlane<T>& plane) {
    const MathVector& n = plane.getNormal();
    const MathVector& pv = p.coordinates();
    return _GeoPoint<T>(pv - n * (pv - plane.getLocation().coordinates()).dot(n));
}

// L + u ((p - L) . u), with L the line's location and u its unit direction.
template <class T>
inline _GeoPoint<T> projectOntoLine(const _GeoPoint<T>& p, const _GeoLine<T>& line) {
    const MathVector& u = line.getDirection();
    const MathVector& L = line.getLocation().coordinates();
    return _GeoPoint<T>(L + u * (p.coordinates() - L).dot(u));
}

// The point where the line through L along d meets the plane through P with
// the unit normal n; d need not be a unit vector.
//   |n| |d| below 2^-52, or NaN:                      EMathZeroVector
//   angle of n and d within 2^-52 of pi/2, or NaN:     EGeoLineParallelToPlane
// (a line lying in the plane is parallel). Otherwise the result is L + d t,
// t the signed distance from L to the plane along d, in units of |d|.
template <class T>
inline _GeoPoint<T> intersectLinePlane(const _GeoPoint<T>& L, const MathVector& d,
                                       const _GeoPoint<T>& P, const MathVector& n) {
    constexpr double kPi = 3.141592653589793;
    const double a = std::sqrt(n.dot(n)) * std::sqrt(d.dot(d));
    if (!(a >= MathTolerance::kDegenerate)) {
        throw EMathZeroVector();
    }
    const double b = n.dot(d);
    // |b| can pass a only by rounding; the angle is then 0 or pi.
    double angle;
    if (std::fabs(b) > a) {
        angle = b * a >= 0.0 ? 0.0 : kPi;
    } else {
        angle = std::acos(b / a);
    }
    if (!(std::fabs(angle - kPi / 2) >= MathTolerance::kDegenerate)) {
        throw EGeoLineParallelToPlane();
    }
    const MathVector& l = L.coordinates();
    const MathVector q = l - n * (l - P.coordinates()).dot(n);
    const MathVector lq = l - q;
    double t = std::sqrt(lq.dot(lq)) / std::fabs(b);
    if ((q - l).dot(d) < 0.0) {
        t = -t;
    }
    return _GeoPoint<T>(l + d * t);
}

// The point where the line meets the plane (intersectLinePlane).
template <class T>
inline _GeoPoint<T> intersect(const _GeoLine<T>& line, const _GeoPlane<T>& plane) {
    return intersectLinePlane(line.getLocation(), line.getDirection(), plane.getLocation(),
                              plane.getNormal());
}

}  // namespace KORV
