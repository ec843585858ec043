/*
 * Tests the volume inside an open cylinder of infinite length. Membership includes the surface and
 * has no caps along the axis, and outside is checked as the complement. Distance to the surface is
 * checked from either side. A transform moves the axis, while a non-rotation throws and leaves the
 * cylinder as it was.
 */
#include "GeoCylinderOpenVol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "GeoTestSupport.h"
#include "TKExceptions.h"

namespace {

using namespace geo_test;
using KORV::EMathSingularMatrix;
using Cylinder = KORV::_GeoCylinderOpen<double>;
using CylinderVol = KORV::_GeoCylinderOpenVol<double>;
using Line = KORV::_GeoLine<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

Point pt(double x, double y, double z) {
    return Point(MathVector(x, y, z));
}

struct PointCase {
    Point p;
    bool contained;
};

}  // namespace

TEST(GeoCylinderOpenVolContains, InfiniteAndWithoutCaps) {
    const CylinderVol vol(Cylinder(Line(pt(0, 0, 0), MathVector(0, 0, 1)), 1));
    // The nextafter row is the first double past radius 1, so the surface bound is closed and
    // exact. A NaN coordinate makes contains false and outside true.
    const PointCase cases[] = {
        {pt(1, 0, 1000), true},   // on the surface, far up the axis
        {pt(0, -1, -1e9), true},  // on the surface, far down
        {pt(0, 0, 0), true},
        {pt(0.7, 0.7, 3), true},
        {pt(1.0001, 0, 0), false},
        {pt(std::nextafter(1.0, 2.0), 0, 0), false},  // just beyond the surface
        {pt(0.71, 0.71, 0), false},
        {pt(kNaN, 0, 0), false},  // NaN distance is outside
        {pt(0, 0, kNaN), false},
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(vol.contains(c.p), c.contained) << c.p[0] << " " << c.p[1] << " " << c.p[2];
        EXPECT_EQ(vol.outside(c.p), !c.contained) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    }
}

// An oblique axis away from the origin: points at a known distance from it,
// built from a unit vector orthogonal to the axis.
TEST(GeoCylinderOpenVolContains, ObliqueAxisAwayFromTheOrigin) {
    const MathVector c0(-300, 150, 42);
    // u is the unit axis, since (2, 2, 1) has length 3.
    const MathVector u(2.0 / 3, 2.0 / 3, 1.0 / 3);
    const MathVector w = MathVector(1, -1, 0) * (1.0 / std::sqrt(2.0));  // w . u = 0
    const CylinderVol vol(Cylinder(Line(Point(c0), MathVector(2, 2, 1)), 10));
    const struct {
        double along, off;
        bool contained;
    } cases[] = {
        {0, 9.9, true},   {-5e3, 9.9, true},   {5e3, -9.9, true},
        {0, 10.1, false}, {-5e3, 10.1, false}, {1e5, -10.1, false},
    };
    for (const auto& c : cases) {
        // The point lies |off| from the axis whatever along is. It is inside for |off| = 9.9 and
        // outside for 10.1, and its distance to the surface is ||off| - 10|, which is 0.1 in both
        // cases.
        const Point p(c0 + u * c.along + w * c.off);
        EXPECT_EQ(vol.contains(p), c.contained) << c.along << " " << c.off;
        EXPECT_NEAR(vol.distance(p), std::fabs(std::fabs(c.off) - 10), 1e-9);
    }
}

TEST(GeoCylinderOpenVolDistance, IsTheDistanceFromTheSurface) {
    const CylinderVol vol(Cylinder(Line(pt(0, 0, 0), MathVector(0, 0, 1)), 1));
    // Distance is |radial distance - radius|: 3 - 1 = 2 outside, 1 - 0 = 1 on the axis, and 0 on
    // the surface.
    EXPECT_EQ(vol.distance(pt(3, 0, 5)), 2.0);
    EXPECT_EQ(vol.distance(pt(0, 0, -7)), 1.0);
    EXPECT_EQ(vol.distance(pt(0, 1, 100)), 0.0);
}

TEST(GeoCylinderOpenVolTransform, MovesTheAxis) {
    CylinderVol vol(Cylinder(Line(pt(0, 0, 0), MathVector(1, 0, 0)), 1));
    // rotationZ90 turns (x, y) into (-y, x) and then adds the vector. The x axis therefore becomes
    // the line x = 5 running along y, and (5, -1e4, 1) lies on the surface.
    vol.transform(rotationZ90(MathVector(5, 0, 0)));  // axis: x = 5, along y
    EXPECT_TRUE(vol.contains(pt(5, -1e4, 1)));
    EXPECT_FALSE(vol.contains(pt(100, 0, 0)));
    EXPECT_EQ(vol.getCylinder().getRadius(), 1.0);
}

TEST(GeoCylinderOpenVolTransform, NonRotationThrowsAndKeepsTheCylinder) {
    CylinderVol vol(Cylinder(Line(pt(1, 2, 3), MathVector(0, 1, 0)), 1));
    expectThrowWhat<EMathSingularMatrix>([&] { vol.transform(nonRotation()); }, kSingularText);
    expectSame(vol.getCylinder().getAxis().getLocation(), pt(1, 2, 3));
    expectSame(vol.getCylinder().getAxis().getDirection(), MathVector(0, 1, 0));
    EXPECT_EQ(vol.getCylinder().getRadius(), 1.0);
}
