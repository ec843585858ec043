#include "GeoSphereVol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "GeoTestSupport.h"
#include "TKExceptions.h"

namespace {

using namespace geo_test;
using KORV::EMathSingularMatrix;
using Sphere = KORV::_GeoSphere<double>;
using SphereVol = KORV::_GeoSphereVol<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

Point pt(double x, double y, double z) {
    return Point(MathVector(x, y, z));
}

struct PointCase {
    Point p;
    bool contained;
};

}  // namespace

TEST(GeoSphereVolContains, UnitBallAtTheOrigin) {
    const SphereVol vol(Sphere(pt(0, 0, 0), 1));
    const PointCase cases[] = {
        {pt(1, 0, 0), true},   // on the surface
        {pt(0, 0, -1), true},  // on the surface
        {pt(0, 0, 0), true},
        {pt(0.5, -0.5, 0.5), true},
        {pt(0.8, 0.8, 0), false},    // within the radius on every axis, outside the ball
        {pt(0.6, 0.6, 0.6), false},  // likewise
        {pt(1.5, 0, 0), false},      // rejected on one axis
        {pt(0, std::nextafter(-1.0, -2.0), 0), false},  // just beyond the surface
        {pt(kNaN, 0, 0), true},                         // NaN distance is contained
        {pt(0, kNaN, 5), false},  // NaN passes its axis test, but z rejects the point
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(vol.contains(c.p), c.contained) << c.p[0] << " " << c.p[1] << " " << c.p[2];
        EXPECT_EQ(vol.outside(c.p), !c.contained) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    }
}

// The early per-axis rejection never changes the result: a grid through and
// around a ball away from the origin against |p - c| <= r computed here.
TEST(GeoSphereVolContains, AgreesWithTheDistanceTestOnAGrid) {
    const MathVector c(100, 200, 300);
    const double r = 5;
    const SphereVol vol(Sphere(Point(c), r));
    int inside = 0;
    for (int i = -7; i <= 7; ++i) {
        for (int j = -7; j <= 7; ++j) {
            for (int k = -7; k <= 7; ++k) {
                const Point p(c + MathVector(i, j, k));
                const bool expected = i * i + j * j + k * k <= 25;  // exact in integers
                EXPECT_EQ(vol.contains(p), expected) << i << " " << j << " " << k;
                inside += expected ? 1 : 0;
            }
        }
    }
    EXPECT_GT(inside, 100);  // the grid holds surface points such as (3, 4, 0)
}

TEST(GeoSphereVolDistance, IsTheDistanceFromTheSurface) {
    const SphereVol vol(Sphere(pt(0, 0, 0), 1));
    EXPECT_EQ(vol.distance(pt(3, 0, 0)), 2.0);
    EXPECT_EQ(vol.distance(pt(0, 0, 0)), 1.0);
    EXPECT_EQ(vol.distance(pt(0, -1, 0)), 0.0);
    EXPECT_EQ(SphereVol(Sphere(pt(1, 1, 1), 2)).distance(pt(1, 1, 5)), 2.0);
}

TEST(GeoSphereVol, ZeroRadiusHoldsTheCenterOnly) {
    const SphereVol vol(Sphere(pt(2, 2, 2), 0));
    EXPECT_TRUE(vol.contains(pt(2, 2, 2)));
    EXPECT_FALSE(vol.contains(pt(2, 2, std::nextafter(2.0, 3.0))));
}

TEST(GeoSphereVolTransform, MovesTheCenter) {
    SphereVol vol(Sphere(pt(1, 0, 0), 1));
    vol.transform(rotationZ90(MathVector(0, 0, 10)));  // center (0, 1, 10)
    EXPECT_TRUE(vol.contains(pt(0, 2, 10)));
    EXPECT_FALSE(vol.contains(pt(1, 0, 0)));
    EXPECT_EQ(vol.getSphere().getRadius(), 1.0);
}

TEST(GeoSphereVolTransform, NonRotationThrowsAndKeepsTheSphere) {
    SphereVol vol(Sphere(pt(1, 2, 3), 4));
    expectThrowWhat<EMathSingularMatrix>([&] { vol.transform(nonRotation()); }, kSingularText);
    expectSame(vol.getSphere().getCenter(), pt(1, 2, 3));
    EXPECT_EQ(vol.getSphere().getRadius(), 4.0);
}
