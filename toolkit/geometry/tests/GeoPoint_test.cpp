/*
 * Tests for the double point type: the default origin, reading and writing one axis at a time,
 * copies, and `transform` by a matrix with a rotation part and a translation. Bad axes and
 * matrices that fail the determinant check must throw the shared what() text and leave the
 * coordinates unchanged bit for bit. Transform results are compared with `applied`, which writes
 * out R p + T without using the matrix's own operator.
 */
#include "GeoPoint.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "GeoTestSupport.h"
#include "TKExceptions.h"

namespace {

using namespace geo_test;
using KORV::EGeoAxisIndexOutOfRange;
using KORV::EMathSingularMatrix;

// The NaN coordinate that shows a NaN determinant gets through the check.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(GeoPoint, DefaultIsOriginAndVectorGivesCoordinates) {
    expectSame(Point(), Point(MathVector(0, 0, 0)));
    EXPECT_EQ(Point().coordinates().x, 0.0);
    const Point p(MathVector(1.5, -2, 3e9));
    EXPECT_EQ(p[0], 1.5);
    EXPECT_EQ(p[1], -2.0);
    EXPECT_EQ(p[2], 3e9);
}

TEST(GeoPoint, SetStoresTheThreeCoordinates) {
    Point p(MathVector(9, 9, 9));
    p.set(-1, 0.25, 7);
    expectSame(p.coordinates(), MathVector(-1, 0.25, 7));
}

TEST(GeoPointIndex, GivesWritableAxes) {
    Point p(MathVector(1, 2, 3));
    EXPECT_EQ(p[2], 3.0);
    p[0] = 10;
    p[1] += 5;
    p[2] = -p[2];
    expectSame(p.coordinates(), MathVector(10, 7, -3));
}

TEST(GeoPointIndex, OtherAxesThrowAndLeaveThePoint) {
    // The nearest bad index on each side and both int extremes, so a check that covers only one
    // side, or that overflows, fails here.
    const int axes[] = {-1, 3, 4, INT_MIN, INT_MAX};
    for (int axis : axes) {
        Point p(MathVector(1, 2, 3));
        // Reading through a const reference tests the const operator[] as well as the writable
        // one.
        const Point& cp = p;
        const std::string context = "axis " + std::to_string(axis);
        expectThrowWhat<EGeoAxisIndexOutOfRange>([&] { p[axis] = 5; }, kAxisText, context);
        expectThrowWhat<EGeoAxisIndexOutOfRange>([&] { (void)cp[axis]; }, kAxisText, context);
        expectSame(p.coordinates(), MathVector(1, 2, 3), context);
    }
}

TEST(GeoPoint, CopiesAreIndependentAndSelfAssignmentKeepsValues) {
    Point a(MathVector(1, 2, 3));
    Point b(a);
    b[0] = 100;
    expectSame(a.coordinates(), MathVector(1, 2, 3));
    Point c;
    c = b;
    expectSame(c.coordinates(), MathVector(100, 2, 3));
    Point& self = c;
    // Going through a reference assigns the object to itself without writing `c = c`.
    c = self;
    expectSame(c.coordinates(), MathVector(100, 2, 3));
}

TEST(GeoPointTransform, MovesByRotationAndTranslation) {
    // The axis (0.6, 0, 0.8) is a unit vector because 0.36 + 0.64 = 1. The large z translation
    // shows that T is added, and 1e-12 allows for rounding in a different order.
    const MathMatrix M = rotation(MathVector(0.6, 0, 0.8), 0.7, MathVector(-4, 5, 1e3));
    const MathVector p(12.5, -3, 7);
    Point point(p);
    point.transform(M);
    expectNear(point.coordinates(), applied(M, p), 1e-12);

    Point q(MathVector(1, 2, 3));
    // rotationZ90 maps (x, y, z) to (-y, x, z), so (1, 2, 3) becomes (-2, 1, 3), and adding (10,
    // 0, 0) gives (8, 1, 3).
    q.transform(rotationZ90(MathVector(10, 0, 0)));
    expectSame(q.coordinates(), MathVector(8, 1, 3));
}

TEST(GeoPointTransform, NonRotationThrowsAndKeepsThePoint) {
    // 1 + 3e-15 is rejected here but 1 + 2e-15 passes below, so the tolerance lies between the
    // two.
    const MathMatrix bad[] = {
        nonRotation(),
        MathMatrix(1 + 3e-15, 0, 0, 0, 1, 0, 0, 0, 1, MathVector(1, 0, 0)),  // just above the bound
        MathMatrix(0, 0, 0, 0, 0, 0, 0, 0, 0),                               // determinant 0
    };
    for (const MathMatrix& M : bad) {
        Point p(MathVector(1, 2, 3));
        expectThrowWhat<EMathSingularMatrix>([&] { p.transform(M); }, kSingularText);
        expectSame(p.coordinates(), MathVector(1, 2, 3));
    }
}

TEST(GeoPointTransform, DeterminantWithinTheBoundOrNaNPasses) {
    Point p(MathVector(1, 2, 3));
    p.transform(MathMatrix(1 + 2e-15, 0, 0, 0, 1, 0, 0, 0, 1));
    EXPECT_EQ(p[0], 1 + 2e-15);

    // A NaN determinant passes the check; the result is computed as usual.
    Point q(MathVector(1, 2, 3));
    // Traced: x = NaN·1 + 0 = NaN; y = 2; z = 3 + 1 = 4, so only the NaN row is spoiled.
    q.transform(MathMatrix(kNaN, 0, 0, 0, 1, 0, 0, 0, 1, MathVector(0, 0, 1)));
    EXPECT_TRUE(std::isnan(q[0]));
    EXPECT_EQ(q[1], 2.0);
    EXPECT_EQ(q[2], 4.0);
}

TEST(GeoPoint, IsMovedAndDeletedThroughTheRoot) {
    // Both transform and delete go through the base pointer. The identity plus (1, 2, 3) moves (1,
    // 1, 1) to (2, 3, 4).
    std::unique_ptr<KORV::_GeoEntity<double>> entity(new Point(MathVector(1, 1, 1)));
    entity->transform(MathMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, MathVector(1, 2, 3)));
    expectSame(static_cast<Point&>(*entity).coordinates(), MathVector(2, 3, 4));
}
