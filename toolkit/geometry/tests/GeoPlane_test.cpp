#include "GeoPlane.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "GeoTestSupport.h"
#include "TKExceptions.h"

namespace {

using namespace geo_test;
using KORV::EGeoDegenerateVector;
using KORV::EMathSingularMatrix;
using KORV::EMathZeroVector;
using Plane = KORV::_GeoPlane<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kEps = DBL_EPSILON;  // 2^-52

enum class Outcome { kStored, kDegenerate, kZero };

struct NormalCase {
    MathVector normal;
    Outcome outcome;
    MathVector stored;  // for kStored
};

}  // namespace

TEST(GeoPlane, ConstructorChecksAndNormalisesTheNormal) {
    const NormalCase cases[] = {
        {MathVector(0, 0, 5), Outcome::kStored, MathVector(0, 0, 1)},
        {MathVector(0, -3, 4), Outcome::kStored, MathVector(0, -0.6, 0.8)},
        {MathVector(0, 0, 1000 * kEps), Outcome::kStored,
         MathVector(0, 0, 1)},                                // at the zero bound
        {MathVector(0, 0, 1e-17), Outcome::kDegenerate, {}},  // below 2^-52
        {MathVector(0, 0, std::nextafter(kEps, 0.0)), Outcome::kDegenerate, {}},  // just below
        {MathVector(0, 0, 0), Outcome::kDegenerate, {}},                          // zero
        {MathVector(kNaN, 0, 1), Outcome::kDegenerate, {}},                       // NaN length
        {MathVector(0, 0, kEps), Outcome::kZero, {}},   // at 2^-52: not degenerate, too short
        {MathVector(0, 0, 1e-14), Outcome::kZero, {}},  // between the two bounds
        {MathVector(0, 0, std::nextafter(1000 * kEps, 0.0)), Outcome::kZero, {}},  // just below
    };
    int row = 0;
    for (const NormalCase& c : cases) {
        const std::string context = "row " + std::to_string(row++);
        const Point location(MathVector(1, 2, 3));
        switch (c.outcome) {
            case Outcome::kStored: {
                const Plane plane(location, c.normal);
                expectNear(plane.getNormal(), c.stored, 1e-15, context);
                EXPECT_NEAR(length(plane.getNormal()), 1.0, 1e-15) << context;
                expectSame(plane.getLocation(), location, context);
                break;
            }
            case Outcome::kDegenerate:
                expectThrowWhat<EGeoDegenerateVector>([&] { (void)Plane(location, c.normal); },
                                                      kDegenerateText, context);
                break;
            case Outcome::kZero:
                expectThrowWhat<EMathZeroVector>([&] { (void)Plane(location, c.normal); },
                                                 kZeroVectorText, context);
                break;
        }
    }
}

TEST(GeoPlaneSetNormal, StoresTheNormalNormalised) {
    Plane plane(Point(), MathVector(0, 0, 1));
    plane.setNormal(MathVector(-2, 0, 0));
    expectSame(plane.getNormal(), MathVector(-1, 0, 0));
    plane.setNormal(MathVector(0, 2.3e-13, 0));
    expectNear(plane.getNormal(), MathVector(0, 1, 0), 1e-15);
}

TEST(GeoPlaneSetNormal, TooShortThrowsZeroVectorAndKeepsTheNormal) {
    const MathVector bad[] = {
        MathVector(0, 0, 1e-17),  // degenerate for the constructor, a zero vector here
        MathVector(0, 0, 1e-14),
        MathVector(0, 0, 0),
        MathVector(0, kNaN, 1),
    };
    for (const MathVector& v : bad) {
        Plane plane(Point(), MathVector(0, 3, 4));
        expectThrowWhat<EMathZeroVector>([&] { plane.setNormal(v); }, kZeroVectorText);
        expectSame(plane.getNormal(), MathVector(0, 0.6, 0.8));
    }
}

TEST(GeoPlane, SetLocationAndCopies) {
    Plane plane(Point(), MathVector(0, 0, 1));
    plane.setLocation(Point(MathVector(4, 5, 6)));
    Plane copy(plane);
    copy.setNormal(MathVector(1, 0, 0));
    expectSame(plane.getNormal(), MathVector(0, 0, 1));
    expectSame(copy.getLocation(), Point(MathVector(4, 5, 6)));
}

TEST(GeoPlaneTransform, TranslationMovesTheLocationOnly) {
    Plane plane(Point(MathVector(1, 2, 3)), MathVector(0, 0.6, 0.8));
    plane.transform(MathMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, MathVector(10, -20, 30)));
    expectSame(plane.getLocation(), Point(MathVector(11, -18, 33)));
    expectSame(plane.getNormal(), MathVector(0, 0.6, 0.8));
}

TEST(GeoPlaneTransform, RotationTurnsTheNormal) {
    Plane plane(Point(MathVector(1, 2, 3)), MathVector(1, 0, 0));
    plane.transform(rotationZ90());
    expectSame(plane.getNormal(), MathVector(0, 1, 0));
    expectSame(plane.getLocation(), Point(MathVector(-2, 1, 3)));
}

// Points of the plane stay on it and its normal stays unit under a general
// rigid motion, with the moved points computed independently.
TEST(GeoPlaneTransform, KeepsItsPointsOnThePlane) {
    const MathVector n(2.0 / 3, -1.0 / 3, 2.0 / 3);
    const MathVector L(100, -50, 25);
    Plane plane(Point(L), n);
    const MathMatrix M = rotation(MathVector(0, 0.6, -0.8), 2.1, MathVector(1e3, 7, -3));
    plane.transform(M);
    EXPECT_NEAR(length(plane.getNormal()), 1.0, 1e-15);
    const MathVector inPlane[] = {L, L + MathVector(1, 2, 0) * 40, L + MathVector(0, 2, 1) * -70};
    for (const MathVector& p : inPlane) {
        const MathVector moved = applied(M, p);
        const double offset = (moved - plane.getLocation().coordinates()).dot(plane.getNormal());
        EXPECT_NEAR(offset, 0.0, 1e-11);
    }
}

TEST(GeoPlaneTransform, DoesNotNormaliseTheRotatedNormal) {
    // |det - 1| = 9 * 2^-52 passes the check; the normal keeps the stretch.
    const MathMatrix M(1 + 2e-15, 0, 0, 0, 1, 0, 0, 0, 1);
    Plane plane(Point(), MathVector(1, 0, 0));
    plane.transform(M);
    EXPECT_EQ(plane.getNormal().x, 1 + 2e-15);
}

TEST(GeoPlaneTransform, NonRotationThrowsAndKeepsThePlane) {
    Plane plane(Point(MathVector(1, 2, 3)), MathVector(0, 0.6, 0.8));
    expectThrowWhat<EMathSingularMatrix>([&] { plane.transform(nonRotation()); }, kSingularText);
    expectSame(plane.getLocation(), Point(MathVector(1, 2, 3)));
    expectSame(plane.getNormal(), MathVector(0, 0.6, 0.8));
}
