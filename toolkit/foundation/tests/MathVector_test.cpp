/*
 * Tests MathVector: its constructors, including unit vectors along an axis, and indexing, where
 * index 3 reads a fixed 1. It also covers arithmetic, the cross product, division that rejects
 * zero and NaN divisors, and normalize with its minimum length. Failed division and normalisation
 * leave the vector unchanged. The writable index 3 returns a slot outside the vector, kept per
 * thread and reset on each call.
 */
#include "MathVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include "TKExceptions.h"
#include "ThrowAssert.h"

namespace {

using korvtest::expectThrowWhat;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Machine epsilon, 2^-52. normalize requires a length of at least 1000 of these.
const double kEps = std::ldexp(1.0, -52);

const std::string kDivisionByZero =
    "class KORV::ETKException\n\tclass KORV::EMathException\n\t"
    "class KORV::EMathDivisionByZero\n\tNo further information.\n\t";
const std::string kZeroVector =
    "class KORV::ETKException\n\tclass KORV::EMathException\n\t"
    "class KORV::EMathZeroVector\n\tNo further information.\n\t";

void expectVector(const KORV::MathVector& v, double x, double y, double z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

}  // namespace

TEST(MathVector, Constructors) {
    expectVector(KORV::MathVector(), 0, 0, 0);
    expectVector(KORV::MathVector(1.5, -2, 3), 1.5, -2, 3);
    // The single int constructor builds the unit vector along axis 0, 1 or 2. Any other axis
    // throws out_of_range with the text "Axis Index".
    expectVector(KORV::MathVector(0), 1, 0, 0);
    expectVector(KORV::MathVector(1), 0, 1, 0);
    expectVector(KORV::MathVector(2), 0, 0, 1);
    for (int axis : {3, -1, 4}) {
        expectThrowWhat<std::out_of_range>([axis] { KORV::MathVector v(axis); }, "Axis Index");
    }
}

TEST(MathVector, SelfAssignmentChangesNothing) {
    KORV::MathVector v(1, 2, 3);
    KORV::MathVector& alias = v;
    v = alias;
    expectVector(v, 1, 2, 3);
}

TEST(MathVectorIndex, ConstReadsCoordinatesAndOne) {
    const KORV::MathVector v(4, 5, 6);
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(v[2], 6);
    // Index 3 reads 1.0, the same value as the fourth matrix row's last element.
    EXPECT_EQ(v[3], 1.0);
    for (int axis : {-1, 4, 1000}) {
        expectThrowWhat<std::out_of_range>([&v, axis] { (void)v[axis]; }, "Axis Index");
    }
}

TEST(MathVectorIndex, WritableAxisThreeIsNeverStored) {
    KORV::MathVector v(4, 5, 6);
    v[0] = 7;
    v[2] = 9;
    // w refers to a slot outside the vector. The v[3] call below resets it to 1, so the earlier
    // write of 5 is gone.
    double& w = v[3];
    EXPECT_EQ(w, 1.0);
    w = 5.0;
    EXPECT_EQ(v[3], 1.0);
    EXPECT_EQ(w, 1.0);  // the next call reset it
    expectVector(v, 7, 5, 9);
    for (int axis : {-1, 4}) {
        expectThrowWhat<std::out_of_range>([&v, axis] { v[axis] = 0; }, "Axis Index");
    }
}

TEST(MathVectorIndex, AxisThreeSlotIsPerThread) {
    KORV::MathVector v;
    // mine refers to this thread's slot. The other thread resets and writes only its own slot, so
    // mine keeps 7.
    double& mine = v[3];
    mine = 7.0;
    std::thread other([] {
        KORV::MathVector w;
        w[3] = 9.0;  // resets and writes this thread's slot only
    });
    other.join();
    EXPECT_EQ(mine, 7.0);
}

TEST(MathVector, Arithmetic) {
    const KORV::MathVector a(1, 2, 3), b(-4, 5, 0.5);
    // 1 * -4 + 2 * 5 + 3 * 0.5 = -4 + 10 + 1.5 = 7.5.
    EXPECT_EQ(a.dot(b), 1 * -4 + 2 * 5 + 3 * 0.5);
    expectVector(a + b, -3, 7, 3.5);
    expectVector(a - b, 5, -3, 2.5);
    expectVector(a * -2, -2, -4, -6);
    KORV::MathVector c = a;
    c += b;
    expectVector(c, -3, 7, 3.5);
    expectVector(KORV::MathVector(8, -4, 2) / 2, 4, -2, 1);
    KORV::MathVector d(8, -4, 2);
    d /= 4;
    expectVector(d, 2, -1, 0.5);
}

TEST(MathVector, CrossIsRightHandedAndPerpendicular) {
    expectVector(KORV::MathVector(0).cross(KORV::MathVector(1)), 0, 0, 1);
    expectVector(KORV::MathVector(1).cross(KORV::MathVector(2)), 1, 0, 0);
    const KORV::MathVector a(1, 2, 3), b(-4, 5, 0.5);
    const KORV::MathVector n = a.cross(b);
    // These inputs give an exact zero, so no tolerance is needed.
    EXPECT_EQ(n.dot(a), 0.0);
    EXPECT_EQ(n.dot(b), 0.0);
    // |a x b|^2 = |a|^2 |b|^2 - (a.b)^2
    EXPECT_DOUBLE_EQ(n.dot(n), a.dot(a) * b.dot(b) - a.dot(b) * a.dot(b));
}

TEST(MathVectorDivide, ZeroOrNaNThrowsAndLeavesTheVector) {
    // -0.0 and NaN are rejected like 0.0 by both /= and /. The vector still holds (1, 2, 3)
    // afterwards.
    for (double s : {0.0, -0.0, kNaN}) {
        KORV::MathVector v(1, 2, 3);
        expectThrowWhat<KORV::EMathDivisionByZero>([&v, s] { v /= s; }, kDivisionByZero);
        expectThrowWhat<KORV::EMathDivisionByZero>([&v, s] { (void)(v / s); }, kDivisionByZero);
        expectVector(v, 1, 2, 3);
    }
    // Tiny divisors that are not zero are allowed: 1e-300 / 1e-300 gives exactly 1.
    expectVector(KORV::MathVector(1e-300, 0, -2e-300) / 1e-300, 1, 0, -2);
}

TEST(MathVectorNormalize, LengthBound) {
    // The minimum length for normalize.
    const double bound = 1000 * kEps;  // 2.220446049250313e-13
    struct Case {
        KORV::MathVector v;
        bool throws;
    };
    const Case cases[] = {
        {KORV::MathVector(bound, 0, 0), false},  // at the bound: normalised
        {KORV::MathVector(0, -2.3e-13, 0), false},
        {KORV::MathVector(3e-13, 4e-13, 0), false},                  // length 5e-13
        {KORV::MathVector(0, 0, 2.22e-13), true},                    // just below the bound
        {KORV::MathVector(std::nextafter(bound, 0.0), 0, 0), true},  // below the bound
        {KORV::MathVector(), true},                                  // zero vector
        {KORV::MathVector(kNaN, 1, 1), true},                        // NaN length
    };
    for (const Case& c : cases) {
        KORV::MathVector v = c.v;
        if (c.throws) {
            expectThrowWhat<KORV::EMathZeroVector>([&v] { v.normalize(); }, kZeroVector);
            // NaN never equals itself, so x is compared through isnan when the input x is NaN.
            EXPECT_TRUE(v.x == c.v.x || (std::isnan(v.x) && std::isnan(c.v.x)));
            EXPECT_EQ(v.y, c.v.y);
            EXPECT_EQ(v.z, c.v.z);
        } else {
            v.normalize();
            EXPECT_NEAR(std::sqrt(v.dot(v)), 1.0, 4 * kEps);
            // The dot product with the original divided by its length is 1 only when the direction
            // is kept.
            EXPECT_NEAR(v.dot(c.v) / std::sqrt(c.v.dot(c.v)), 1.0, 4 * kEps);  // same direction
        }
    }
}

TEST(MathVectorNormalize, ScalesToUnitLength) {
    KORV::MathVector v(3, 0, -4);
    v.normalize();
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_EQ(v.y, 0.0);
    EXPECT_DOUBLE_EQ(v.z, -0.8);
}

TEST(MathVectorNormalize, LargeComponentsDoNotOverflow) {
    // Each square is 1e400, beyond the range of double, yet the expected result is the unit vector
    // (sqrt(0.5), -sqrt(0.5), 0).
    KORV::MathVector v(1e200, -1e200, 0);  // the squares overflow
    v.normalize();
    EXPECT_DOUBLE_EQ(v.x, std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(v.y, -std::sqrt(0.5));
    EXPECT_EQ(v.z, 0.0);
}
