/*
 * Tests the line's setters, copies and transform. Setters and copies stay independent. A transform
 * moves the location as a point, turns the direction by the rotation part only and keeps moved
 * points on the line. It leaves a slightly stretched direction unnormalised, and for a
 * non-rotation it throws EMathSingularMatrix with the line unchanged.
 */
#include "GeoLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GeoTestSupport.h"
#include "TKExceptions.h"

namespace {

using namespace geo_test;
using KORV::EMathSingularMatrix;
using Line = KORV::_GeoLine<double>;

}  // namespace

TEST(GeoLine, SetLocationAndCopies) {
    Line line(Point(), MathVector(0, 0, 1));
    line.setLocation(Point(MathVector(4, 5, 6)));
    Line copy(line);
    // Changing the copy must not reach the original, so the copy holds its own direction.
    copy.setDirection(MathVector(1, 0, 0));
    expectSame(line.getDirection(), MathVector(0, 0, 1));
    expectSame(copy.getLocation(), Point(MathVector(4, 5, 6)));
}

TEST(GeoLineTransform, TranslationMovesTheLocationOnly) {
    Line line(Point(MathVector(1, 2, 3)), MathVector(0, 0.6, 0.8));
    // An identity rotation with offset (10, -20, 30) turns (1, 2, 3) into (11, -18, 33). The
    // direction is unaffected by the offset and stays as it was.
    line.transform(MathMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, MathVector(10, -20, 30)));
    expectSame(line.getLocation(), Point(MathVector(11, -18, 33)));
    expectSame(line.getDirection(), MathVector(0, 0.6, 0.8));
}

TEST(GeoLineTransform, RotationTurnsTheDirection) {
    Line line(Point(MathVector(1, 2, 3)), MathVector(1, 0, 0));
    line.transform(rotationZ90());
    expectSame(line.getDirection(), MathVector(0, 1, 0));
    expectSame(line.getLocation(), Point(MathVector(-2, 1, 3)));
}

// Points of the line stay on it and its direction stays unit under a general
// rigid motion, with the moved points computed independently.
TEST(GeoLineTransform, KeepsItsPointsOnTheLine) {
    const MathVector d(2.0 / 3, -1.0 / 3, 2.0 / 3);
    const MathVector L(100, -50, 25);
    Line line(Point(L), d);
    const MathMatrix M = rotation(MathVector(0, 0.6, -0.8), 2.1, MathVector(1e3, 7, -3));
    line.transform(M);
    EXPECT_NEAR(length(line.getDirection()), 1.0, 1e-15);
    const double along[] = {0.0, 40.0, -70.0};
    for (double s : along) {
        const MathVector moved = applied(M, L + d * s);
        const MathVector off =
            (moved - line.getLocation().coordinates()).cross(line.getDirection());
        EXPECT_NEAR(length(off), 0.0, 1e-11) << s;
    }
}

TEST(GeoLineTransform, DoesNotNormaliseTheRotatedDirection) {
    // |det - 1| = 9 * 2^-52 passes the check; the direction keeps the stretch.
    const MathMatrix M(1 + 2e-15, 0, 0, 0, 1, 0, 0, 0, 1);
    Line line(Point(), MathVector(1, 0, 0));
    line.transform(M);
    EXPECT_EQ(line.getDirection().x, 1 + 2e-15);
}

TEST(GeoLineTransform, NonRotationThrowsAndKeepsTheLine) {
    Line line(Point(MathVector(1, 2, 3)), MathVector(0, 0.6, 0.8));
    expectThrowWhat<EMathSingularMatrix>([&] { line.transform(nonRotation()); }, kSingularText);
    expectSame(line.getLocation(), Point(MathVector(1, 2, 3)));
    expectSame(line.getDirection(), MathVector(0, 0.6, 0.8));
}
