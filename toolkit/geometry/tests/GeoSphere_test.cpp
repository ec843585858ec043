/*
 * Tests for the double sphere. Radii from zero up are accepted, including -0.0 and infinity. A
 * negative or NaN radius must throw EGeoNegativeRadius. transform moves the center and keeps the
 * radius, a rejected matrix leaves both unchanged, and assignment gives an independent copy.
 */
#include "GeoSphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "GeoTestSupport.h"
#include "TKExceptions.h"

namespace {

using namespace geo_test;
using KORV::EGeoNegativeRadius;
using KORV::EMathSingularMatrix;
using Sphere = KORV::_GeoSphere<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(GeoSphere, AcceptsRadiiFromZeroUp) {
    // -0.0 is accepted, and EXPECT_EQ counts it equal to 0.0, so its sign is not checked.
    const double radii[] = {0.0, -0.0, 1e-300, 25.4, std::numeric_limits<double>::infinity()};
    for (double r : radii) {
        const Sphere s(Point(MathVector(1, 2, 3)), r);
        EXPECT_EQ(s.getRadius(), r);
        expectSame(s.getCenter(), Point(MathVector(1, 2, 3)));
    }
}

TEST(GeoSphere, NegativeOrNaNRadiusThrows) {
    // NaN must be rejected along with the negatives, under the same exception.
    const double radii[] = {
        -0.001,                                      // negative
        -std::numeric_limits<double>::denorm_min(),  // smallest negative
        -std::numeric_limits<double>::infinity(),    // negative
        kNaN,                                        // not a number
    };
    for (double r : radii) {
        // std::to_string prints fixed notation, so the denormal's context reads as a negative
        // zero.
        expectThrowWhat<EGeoNegativeRadius>([&] { (void)Sphere(Point(), r); }, kRadiusText,
                                            std::to_string(r));
    }
}

TEST(GeoSphereTransform, MovesTheCenterAndKeepsTheRadius) {
    Sphere s(Point(MathVector(1, 2, 3)), 4.5);
    // (1, 2, 3) rotates to (-2, 1, 3), and the translation (0, 0, -3) gives (-2, 1, 0).
    s.transform(rotationZ90(MathVector(0, 0, -3)));
    expectSame(s.getCenter(), Point(MathVector(-2, 1, 0)));
    EXPECT_EQ(s.getRadius(), 4.5);
}

TEST(GeoSphereTransform, NonRotationThrowsAndKeepsTheSphere) {
    Sphere s(Point(MathVector(1, 2, 3)), 4.5);
    expectThrowWhat<EMathSingularMatrix>([&] { s.transform(nonRotation()); }, kSingularText);
    expectSame(s.getCenter(), Point(MathVector(1, 2, 3)));
    EXPECT_EQ(s.getRadius(), 4.5);
}

TEST(GeoSphere, CopiesMemberWise) {
    const Sphere a(Point(MathVector(1, 2, 3)), 4.5);
    Sphere b(Point(), 0);
    b = a;
    // The identity plus (1, 1, 1) moves only b, which shows that b's center is not shared with a.
    b.transform(MathMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, MathVector(1, 1, 1)));
    expectSame(a.getCenter(), Point(MathVector(1, 2, 3)));
    expectSame(b.getCenter(), Point(MathVector(2, 3, 4)));
    EXPECT_EQ(b.getRadius(), 4.5);
}
