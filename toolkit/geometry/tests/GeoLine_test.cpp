#include "GeoLine.h"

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
using Line = KORV::_GeoLine<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kEps = DBL_EPSILON;  // 2^-52

enum class Outcome { kStored, kDegenerate, kZero };

struct DirectionCase {
    MathVector direction;
    Outcome outcome;
    MathVector stored;  // for kStored
};

}  // namespace

TEST(GeoLine, ConstructorChecksAndNormalisesTheDirection) {
    const DirectionCase cases[] = {
        {MathVector(3, 0, -4), Outcome::kStored, MathVector(0.6, 0, -0.8)},
        {MathVector(0, 0, 1000 * kEps), Outcome::kStored,
         MathVector(0, 0, 1)},                                // at the zero bound
        {MathVector(0, 1e-17, 0), Outcome::kDegenerate, {}},  // below 2^-52
        {MathVector(0, 0, 0), Outcome::kDegenerate, {}},      // zero
        {MathVector(0, 0, kNaN), Outcome::kDegenerate, {}},   // NaN length
        {MathVector(kEps, 0, 0), Outcome::kZero, {}},         // at 2^-52: not degenerate, too short
        {MathVector(0, 0, 1e-14), Outcome::kZero, {}},        // between the two bounds
    };
    int row = 0;
    for (const DirectionCase& c : cases) {
        const std::string context = "row " + std::to_string(row++);
        const Point location(MathVector(1, 2, 3));
        switch (c.outcome) {
            case Outcome::kStored: {
                const Line line(location, c.direction);
                expectNear(line.getDirection(), c.stored, 1e-15, context);
                EXPECT_NEAR(length(line.getDirection()), 1.0, 1e-15) << context;
                expectSame(line.getLocation(), location, context);
                break;
            }
            case Outcome::kDegenerate:
                expectThrowWhat<EGeoDegenerateVector>([&] { (void)Line(location, c.direction); },
                                                      kDegenerateText, context);
                break;
            case Outcome::kZero:
                expectThrowWhat<EMathZeroVector>([&] { (void)Line(location, c.direction); },
                                                 kZeroVectorText, context);
                break;
        }
    }
}

TEST(GeoLineSetDirection, StoresTheDirectionNormalised) {
    Line line(Point(), MathVector(0, 0, 1));
    line.setDirection(MathVector(-2, 0, 0));
    expectSame(line.getDirection(), MathVector(-1, 0, 0));
    line.setDirection(MathVector(0, 2.3e-13, 0));
    expectNear(line.getDirection(), MathVector(0, 1, 0), 1e-15);
}

TEST(GeoLineSetDirection, TooShortThrowsZeroVectorAndKeepsTheDirection) {
    const MathVector bad[] = {
        MathVector(0, 0, 1e-17),  // degenerate for the constructor, a zero vector here
        MathVector(0, 0, 1e-14),
        MathVector(0, 0, 0),
        MathVector(0, kNaN, 1),
    };
    for (const MathVector& v : bad) {
        Line line(Point(), MathVector(0, 3, 4));
        expectThrowWhat<EMathZeroVector>([&] { line.setDirection(v); }, kZeroVectorText);
        expectSame(line.getDirection(), MathVector(0, 0.6, 0.8));
    }
}

TEST(GeoLine, SetLocationAndCopies) {
    Line line(Point(), MathVector(0, 0, 1));
    line.setLocation(Point(MathVector(4, 5, 6)));
    Line copy(line);
    copy.setDirection(MathVector(1, 0, 0));
    expectSame(line.getDirection(), MathVector(0, 0, 1));
    expectSame(copy.getLocation(), Point(MathVector(4, 5, 6)));
}

TEST(GeoLineTransform, TranslationMovesTheLocationOnly) {
    Line line(Point(MathVector(1, 2, 3)), MathVector(0, 0.6, 0.8));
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
