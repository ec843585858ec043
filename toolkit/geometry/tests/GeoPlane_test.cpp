/*
 * Tests the plane's setters, copies and transform. Setters and copies are independent, and a
 * translation moves only the location. A rotation turns both the normal and the location, and
 * moved points stay on the moved plane. A slightly stretched normal is left unnormalised, and a
 * non-rotation throws EMathSingularMatrix with the plane unchanged.
 */
#include "GeoPlane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GeoTestSupport.h"
#include "TKExceptions.h"

namespace {

using namespace geo_test;
using KORV::EMathSingularMatrix;
using Plane = KORV::_GeoPlane<double>;

}  // namespace

TEST(GeoPlane, SetLocationAndCopies) {
    Plane plane(Point(), MathVector(0, 0, 1));
    plane.setLocation(Point(MathVector(4, 5, 6)));
    // The copy then gets its own normal, which must not reach the original.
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
    // The z rotation maps (x, y) to (-y, x), so (1, 0, 0) goes to (0, 1, 0) and (1, 2, 3) goes to
    // (-2, 1, 3).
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
    // Each point is in the plane, because (1, 2, 0) and (0, 2, 1) both have dot product 0 with n =
    // (2/3, -1/3, 2/3).
    const MathVector inPlane[] = {L, L + MathVector(1, 2, 0) * 40, L + MathVector(0, 2, 1) * -70};
    for (const MathVector& p : inPlane) {
        const MathVector moved = applied(M, p);
        // The moved point's offset from the moved plane, measured along its normal, must be zero.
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
