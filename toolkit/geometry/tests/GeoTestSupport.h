#pragma once

// Shared helpers of the geometry tests.

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <initializer_list>
#include <string>
#include <typeinfo>

#include "GeoPoint.h"
#include "MathMatrix.h"
#include "MathVector.h"
#include "NoWhat.h"
#include "ThrowAssert.h"

namespace geo_test {

using korvtest::expectThrowWhat;

using KORV::MathMatrix;
using KORV::MathVector;
using Point = KORV::_GeoPoint<double>;

// The what() text of a toolkit exception raised with NO_WHAT whose own level
// adds its message: one class line per level, root first, then the message.
inline std::string whatText(std::initializer_list<const char*> chain) {
    std::string text;
    for (const char* level : chain) {
        text += std::string("class KORV::") + level + "\n\t";
    }
    if (*KORV::NO_WHAT != '\0') {
        text += std::string(KORV::NO_WHAT) + "\n\t";
    }
    return text;
}

inline std::string geoParameterText(const char* leaf) {
    return whatText({"ETKException", "EGeoException", "EGeoInvalidParameter", leaf});
}
inline std::string mathText(const char* leaf) {
    return whatText({"ETKException", "EMathException", leaf});
}
inline const std::string kDegenerateText = geoParameterText("EGeoDegenerateVector");
inline const std::string kAxisText = geoParameterText("EGeoAxisIndexOutOfRange");
inline const std::string kRadiusText = geoParameterText("EGeoNegativeRadius");
inline const std::string kBandText = geoParameterText("EGeoNegativeBandSize");
inline const std::string kParallelText = whatText(
    {"ETKException", "EGeoException", "EGeoSingularityException", "EGeoLineParallelToPlane"});
inline const std::string kZeroVectorText = mathText("EMathZeroVector");
inline const std::string kSingularText = mathText("EMathSingularMatrix");

// Bit for bit: what "unchanged" and exact results mean.
inline void expectSame(const MathVector& actual, const MathVector& expected,
                       const std::string& context = "") {
    EXPECT_EQ(actual.x, expected.x) << context;
    EXPECT_EQ(actual.y, expected.y) << context;
    EXPECT_EQ(actual.z, expected.z) << context;
}
inline void expectSame(const Point& actual, const Point& expected,
                       const std::string& context = "") {
    expectSame(actual.coordinates(), expected.coordinates(), context);
}

// Within `tolerance` of expected in every component.
inline void expectNear(const MathVector& actual, const MathVector& expected, double tolerance,
                       const std::string& context = "") {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << context;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << context;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << context;
}

inline double length(const MathVector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Rotation by `angle` radians about the unit axis u (Rodrigues), then the
// translation t: a proper rotation built independently of the code under test.
inline MathMatrix rotation(const MathVector& u, double angle, const MathVector& t = MathVector()) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double k = 1.0 - c;
    return MathMatrix(c + u.x * u.x * k, u.x * u.y * k - u.z * s, u.x * u.z * k + u.y * s,
                      u.y * u.x * k + u.z * s, c + u.y * u.y * k, u.y * u.z * k - u.x * s,
                      u.z * u.x * k - u.y * s, u.z * u.y * k + u.x * s, c + u.z * u.z * k, t);
}

// 90 degrees about z: x goes to y.
inline MathMatrix rotationZ90(const MathVector& t = MathVector()) {
    return MathMatrix(0, -1, 0, 1, 0, 0, 0, 0, 1, t);
}

// A translation and a rotation part of determinant 1.5: not a rotation.
inline MathMatrix nonRotation() {
    return MathMatrix(1.5, 0, 0, 0, 1, 0, 0, 0, 1, MathVector(1, 2, 3));
}

// R p + T written out, independent of MathMatrix::operator*.
inline MathVector applied(const MathMatrix& M, const MathVector& p) {
    return MathVector(M.R[0][0] * p.x + M.R[0][1] * p.y + M.R[0][2] * p.z + M.T.x,
                      M.R[1][0] * p.x + M.R[1][1] * p.y + M.R[1][2] * p.z + M.T.y,
                      M.R[2][0] * p.x + M.R[2][1] * p.y + M.R[2][2] * p.z + M.T.z);
}
inline MathVector rotated(const MathMatrix& M, const MathVector& v) {
    return MathVector(M.R[0][0] * v.x + M.R[0][1] * v.y + M.R[0][2] * v.z,
                      M.R[1][0] * v.x + M.R[1][1] * v.y + M.R[1][2] * v.z,
                      M.R[2][0] * v.x + M.R[2][1] * v.y + M.R[2][2] * v.z);
}

}  // namespace geo_test
