/*
 * Tests the free functions on points, lines and planes: point distance, projection onto a plane,
 * projection onto a line, and line–plane intersection. Intersection is reached both through
 * intersectLinePlane, given a location, a direction, a plane point and a normal, and through
 * intersect on entities. Oblique cases are checked against properties computed in the test rather
 * than by repeating the formulas. The edge cases pin down when a line counts as parallel
 * (EGeoLineParallelToPlane) and when its vectors count as zero (EMathZeroVector).
 */
#include "GeoOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "GeoTestSupport.h"
#include "TKExceptions.h"

namespace {

using namespace geo_test;
using KORV::EGeoLineParallelToPlane;
using KORV::EMathZeroVector;
using KORV::intersect;
using KORV::intersectLinePlane;
using KORV::pointDistance;
using KORV::projectOntoLine;
using KORV::projectOntoPlane;
using Line = KORV::_GeoLine<double>;
using Plane = KORV::_GeoPlane<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

Point pt(double x, double y, double z) {
    return Point(MathVector(x, y, z));
}

// Normalises inside the test, so intersectLinePlane can be given the same unit normal a plane
// would hold.
MathVector unit(const MathVector& v) {
    return v * (1.0 / length(v));
}

const Plane kPlaneZ0(pt(0, 0, 0), MathVector(0, 0, 1));

}  // namespace

TEST(PointDistance, IsTheEuclideanDistance) {
    EXPECT_EQ(pointDistance(pt(0, 0, 0), pt(3, 4, 0)), 5.0);
    EXPECT_EQ(pointDistance(pt(3, 4, 0), pt(0, 0, 0)), 5.0);
    // Offsets of (1, 2, 2) give exactly 3, even with coordinates near 1e6.
    EXPECT_EQ(pointDistance(pt(1e6 + 1, 1e6 + 2, 1e6 + 2), pt(1e6, 1e6, 1e6)), 3.0);
    EXPECT_EQ(pointDistance(pt(-7, 2, 9), pt(-7, 2, 9)), 0.0);
    EXPECT_TRUE(std::isnan(pointDistance(pt(kNaN, 0, 0), pt(0, 0, 0))));
}

TEST(ProjectOntoPlane, DropsThePointAlongTheNormal) {
    const Plane plane(pt(0, 0, 1), MathVector(0, 0, 1));
    expectSame(projectOntoPlane(pt(1, 2, 3), plane), pt(1, 2, 1));
    expectSame(projectOntoPlane(pt(1, 2, -3), plane), pt(1, 2, 1));
}

// The projection lies on the plane and differs from the point by a multiple of
// the normal: both checked independently of the formula.
TEST(ProjectOntoPlane, ObliquePlaneAwayFromTheOrigin) {
    const MathVector n = unit(MathVector(2, -1, 4));
    const Plane plane(pt(120, -40, 15), MathVector(2, -1, 4));
    const Point p = pt(-30, 75.5, 220);
    const MathVector q = projectOntoPlane(p, plane).coordinates();
    // q lies on the plane when q - P is orthogonal to n, and p - q lies along n when their cross
    // product is zero.
    EXPECT_NEAR((q - MathVector(120, -40, 15)).dot(n), 0.0, 1e-11);
    EXPECT_NEAR(length((p.coordinates() - q).cross(n)), 0.0, 1e-11);
}

TEST(ProjectOntoLine, GivesTheFootOfThePerpendicular) {
    const Line xAxis(pt(0, 0, 0), MathVector(1, 0, 0));
    expectSame(projectOntoLine(pt(1, 2, 3), xAxis), pt(1, 0, 0));

    const MathVector u = unit(MathVector(1, 2, 2));
    const Line line(pt(10, 20, 30), MathVector(1, 2, 2));
    const Point p = pt(-5, 8, 100);
    const MathVector q = projectOntoLine(p, line).coordinates();
    // The foot q is correct when p - q is orthogonal to the line and q - L runs along it.
    EXPECT_NEAR((p.coordinates() - q).dot(u), 0.0, 1e-11);
    EXPECT_NEAR(length((q - MathVector(10, 20, 30)).cross(u)), 0.0, 1e-11);
}

TEST(Intersect, LineAlongTheNormalFromEitherSide) {
    expectSame(intersect(Line(pt(0, 0, 5), MathVector(0, 0, -2)), kPlaneZ0), pt(0, 0, 0));
    expectSame(intersect(Line(pt(0, 0, 5), MathVector(0, 0, 2)), kPlaneZ0), pt(0, 0, 0));
    // The direction need not be a unit vector, nor point towards the plane.
    expectSame(
        intersectLinePlane(pt(3, 4, 5), MathVector(0, 0, 7), pt(1, 1, 1), MathVector(0, 0, 1)),
        pt(3, 4, 1));
}

// An oblique line and plane away from the origin, against the independent
// solution t = ((P - L) . n) / (d . n).
TEST(Intersect, ObliqueLineAndPlaneAwayFromTheOrigin) {
    struct Case {
        MathVector L, d, P, nRaw;
    };
    const Case cases[] = {
        {MathVector(100, -50, 30), MathVector(1, 2, -3), MathVector(10, 20, -5),
         MathVector(2, -1, 4)},
        {MathVector(-2e4, 3e4, 1e3), MathVector(-0.3, 0.1, 0.9), MathVector(5e3, 5e3, 5e3),
         MathVector(0, 1, 1)},
        {MathVector(7, 7, 7), MathVector(0, 0, 1e-3), MathVector(0, 0, 1e4), MathVector(0.1, 0, 1)},
    };
    for (const Case& c : cases) {
        const MathVector n = unit(c.nRaw);
        const double t = (c.P - c.L).dot(n) / c.d.dot(n);
        const MathVector expected = c.L + c.d * t;
        const MathVector got = intersectLinePlane(Point(c.L), c.d, Point(c.P), n).coordinates();
        // The tolerance scales with |expected|, so the far-away cases get a relative bound.
        expectNear(got, expected, 1e-9 * (1.0 + length(expected)));
        EXPECT_NEAR((got - c.P).dot(n), 0.0, 1e-9 * (1.0 + length(expected)));

        // The entity route leaves normalising nRaw to the plane, and it must agree with the direct
        // route.
        const Point viaEntities = intersect(Line(Point(c.L), c.d), Plane(Point(c.P), c.nRaw));
        expectNear(viaEntities.coordinates(), expected, 1e-9 * (1.0 + length(expected)));
    }
}

TEST(Intersect, LineThroughAPointOfThePlaneGivesThatPoint) {
    const Plane plane(pt(4, -2, 9), MathVector(1, 1, 1));
    expectSame(intersect(Line(pt(4, -2, 9), MathVector(3, -1, 0.5)), plane), pt(4, -2, 9));
}

TEST(Intersect, ParallelLineThrows) {
    const Point L = pt(0, 0, 5);
    const MathVector n(0, 0, 1);
    // d . n is 0 for the first two directions, even though (3, -4, 0) has length 5. For the third
    // it is 1e-17 against a length of about 1, so the cosine of the angle stays below 2^-52.
    const MathVector parallel[] = {
        MathVector(1, 0, 0),      // parallel above the plane
        MathVector(3, -4, 0),     // parallel, not unit
        MathVector(1, 0, 1e-17),  // within 2^-52 of a right angle
    };
    for (const MathVector& d : parallel) {
        expectThrowWhat<EGeoLineParallelToPlane>(
            [&] { (void)intersectLinePlane(L, d, pt(0, 0, 0), n); }, kParallelText);
    }
    // A line lying in the plane is parallel too.
    expectThrowWhat<EGeoLineParallelToPlane>(
        [&] { (void)intersect(Line(pt(1, 2, 0), MathVector(0, 1, 0)), kPlaneZ0); }, kParallelText);
}

TEST(Intersect, NearlyParallelLineStillMeetsThePlaneFarAway) {
    // The angle is 1e-14 from a right angle, well outside 2^-52.
    const Point x =
        intersectLinePlane(pt(0, 0, 5), MathVector(1, 0, -1e-14), pt(0, 0, 0), MathVector(0, 0, 1));
    // t = -5 / -1e-14 = 5e14, so the point lies 5e14 along x; the tolerance is relative to that.
    EXPECT_NEAR(x[0], 5e14, 5e14 * 1e-9);
    EXPECT_NEAR(x[2], 0.0, 1e-9);
}

TEST(Intersect, ZeroOrNaNDirectionThrowsZeroVector) {
    const MathVector n(0, 0, 1);
    const MathVector bad[] = {
        MathVector(0, 0, 0),      // zero direction
        MathVector(0, 0, 1e-17),  // |n| |d| below 2^-52
        MathVector(kNaN, 0, 1),   // NaN length
    };
    for (const MathVector& d : bad) {
        expectThrowWhat<EMathZeroVector>(
            [&] { (void)intersectLinePlane(pt(0, 0, 5), d, pt(0, 0, 0), n); }, kZeroVectorText);
    }
    // A zero normal throws the same exception as a zero direction.
    expectThrowWhat<EMathZeroVector>(
        [&] {
            (void)intersectLinePlane(pt(0, 0, 5), MathVector(0, 0, 1), pt(0, 0, 0),
                                     MathVector(0, 0, 0));
        },
        kZeroVectorText);
}

// Directions exactly along the normal, where rounding can make |n . d| pass
// |n| |d|: the result is still the foot on the plane, never NaN.
TEST(Intersect, DirectionAlongTheNormalSurvivesRounding) {
    const MathVector raw[] = {MathVector(1, 1, 1), MathVector(0.1, 0.7, -0.3), MathVector(3, 4, 12),
                              MathVector(-1e-3, 2e-3, 5e-4)};
    for (const MathVector& r : raw) {
        const Plane plane(pt(10, 20, 30), r);
        const MathVector& n = plane.getNormal();
        // L is 8 units from the plane along its unit normal. Every direction n * s, of either sign
        // and of any size, must therefore lead back to (10, 20, 30).
        const MathVector L = MathVector(10, 20, 30) + n * 8.0;
        const double scales[] = {1.0, -1.0, 3.0, -1e-6};
        for (double s : scales) {
            const Point x = intersectLinePlane(Point(L), n * s, plane.getLocation(), n);
            expectNear(x.coordinates(), MathVector(10, 20, 30), 1e-12);
        }
    }
}
