/*
 * Tests the open cylinder alone. The axis is kept with its direction normalised. Radii of zero and
 * up are accepted, while negative or NaN radii throw EGeoNegativeRadius. A transform moves the
 * axis but never the radius, and a non-rotation throws EMathSingularMatrix without changing
 * anything.
 */
#include "GeoCylinderOpen.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "GeoTestSupport.h"
#include "TKExceptions.h"

namespace {

using namespace geo_test;
using KORV::EGeoNegativeRadius;
using KORV::EMathSingularMatrix;
using Line = KORV::_GeoLine<double>;
using Cylinder = KORV::_GeoCylinderOpen<double>;

const Line kAxis(Point(MathVector(1, 2, 3)), MathVector(0, 0, 2));

}  // namespace

TEST(GeoCylinderOpen, KeepsTheAxisAndAcceptsRadiiFromZeroUp) {
    // -0.0 passes and compares equal to 0.0, so the radius check rejects only values below zero
    // and NaN.
    const double radii[] = {0.0, -0.0, 3.25};
    for (double r : radii) {
        const Cylinder c(kAxis, r);
        EXPECT_EQ(c.getRadius(), r);
        expectSame(c.getAxis().getLocation(), kAxis.getLocation());
        expectSame(c.getAxis().getDirection(), MathVector(0, 0, 1));
    }
}

TEST(GeoCylinderOpen, NegativeOrNaNRadiusThrows) {
    const double radii[] = {
        -0.001,                                    // negative
        std::numeric_limits<double>::quiet_NaN(),  // not a number
    };
    for (double r : radii) {
        expectThrowWhat<EGeoNegativeRadius>([&] { (void)Cylinder(kAxis, r); }, kRadiusText,
                                            std::to_string(r));
    }
}

TEST(GeoCylinderOpenTransform, MovesTheAxisAndKeepsTheRadius) {
    Cylinder c(Line(Point(MathVector(1, 2, 3)), MathVector(1, 0, 0)), 2);
    c.transform(rotationZ90(MathVector(0, 0, 1)));
    // (1, 2, 3) turned 90 degrees about z is (-2, 1, 3); adding the offset (0, 0, 1) gives (-2, 1,
    // 4).
    expectSame(c.getAxis().getLocation(), Point(MathVector(-2, 1, 4)));
    expectSame(c.getAxis().getDirection(), MathVector(0, 1, 0));
    EXPECT_EQ(c.getRadius(), 2.0);
}

TEST(GeoCylinderOpenTransform, NonRotationThrowsAndKeepsTheCylinder) {
    Cylinder c(kAxis, 2);
    expectThrowWhat<EMathSingularMatrix>([&] { c.transform(nonRotation()); }, kSingularText);
    expectSame(c.getAxis().getLocation(), kAxis.getLocation());
    expectSame(c.getAxis().getDirection(), MathVector(0, 0, 1));
    EXPECT_EQ(c.getRadius(), 2.0);
}
