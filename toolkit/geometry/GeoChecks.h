#pragma once

#include <cmath>

#include "MathTolerance.h"
#include "MathVector.h"
#include "TKExceptions.h"

namespace KORV {
namespace geo_detail {

// The direction or normal a line or plane is built with, as a unit vector.
// Shorter than MathTolerance::kDegenerate (2^-52), or NaN: EGeoDegenerateVector; otherwise
// MathVector::normalize decides (EMathZeroVector below its own bound).
inline MathVector unitDirection(const MathVector& v) {
    const double length = std::sqrt(v.dot(v));
    if (!(length >= MathTolerance::kDegenerate)) {
        throw EGeoDegenerateVector();
    }
    MathVector unit(v);
    unit.normalize();
    return unit;
}

// A copy of v scaled to length 1; EMathZeroVector when it is too short or NaN.
inline MathVector normalized(const MathVector& v) {
    MathVector unit(v);
    unit.normalize();
    return unit;
}

// A radius below 0.0, or NaN, throws EGeoNegativeRadius; 0.0 and -0.0 pass.
template <class T>
T checkedRadius(T radius) {
    if (!(radius >= T(0))) {
        throw EGeoNegativeRadius();
    }
    return radius;
}

}  // namespace geo_detail
}  // namespace KORV
