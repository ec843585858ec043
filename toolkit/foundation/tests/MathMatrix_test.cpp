/*
 * Tests MathMatrix, a 3x3 part R plus a translation T, read as a 4x4 matrix whose fourth row is
 * (0, 0, 0, 1). The tests cover the constructor's element order, the determinant of the 3x3 part,
 * how points are transformed, and the MathMatrixRow view that row() returns. They also cover the
 * free functions checkRotation, rotate and cofactor. Index errors throw std::out_of_range with
 * fixed texts, and a rotation check that fails throws EMathSingularMatrix.
 */
#include "MathMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "TKExceptions.h"
#include "ThrowAssert.h"

namespace {

using korvtest::expectThrowWhat;

// Machine epsilon of double, 2^-52. The rotation check allows a determinant within ten of these of
// 1.
const double kEps = std::ldexp(1.0, -52);

// The what() text of EMathSingularMatrix raised with no message: three class lines, then the
// default message.
const std::string kSingular =
    "class KORV::ETKException\n\tclass KORV::EMathException\n\t"
    "class KORV::EMathSingularMatrix\n\tNo further information.\n\t";

KORV::MathMatrix diagonal(double a, double b, double c) {
    // Nine elements row by row, then the translation. A default MathVector gives no shift, so the
    // determinant is a*b*c.
    return KORV::MathMatrix(a, 0, 0, 0, b, 0, 0, 0, c, KORV::MathVector());
}

// 90 degrees about z, then a shift.
const KORV::MathMatrix kTurnZ(0, -1, 0, 1, 0, 0, 0, 0, 1, KORV::MathVector(10, 20, 30));

}  // namespace

TEST(MathMatrix, DefaultIsIdentity) {
    const KORV::MathMatrix m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The loop runs to row 3, the fourth row, which reads 0, 0, 0, 1 even though it is not
            // stored.
            EXPECT_EQ(m.row(r).column(c), r == c ? 1.0 : 0.0) << r << "," << c;
        }
    }
}

TEST(MathMatrix, ElementsRowByRowThenTranslation) {
    const KORV::MathMatrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, KORV::MathVector(10, 11, 12));
    double expected = 1;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(m.row(r).column(c), expected++);
        }
    }
    // Column 3 of rows 0 to 2 holds the translation, in the order x, y, z.
    EXPECT_EQ(m.row(0).column(3), 10);
    EXPECT_EQ(m.row(1).column(3), 11);
    EXPECT_EQ(m.row(2).column(3), 12);
}

TEST(MathMatrix, Determinant) {
    EXPECT_EQ(KORV::MathMatrix().det(), 1.0);
    EXPECT_EQ(diagonal(2, 3, 4).det(), 24.0);
    EXPECT_EQ(KORV::MathMatrix(0, 1, 0, 1, 0, 0, 0, 0, 1).det(), -1.0);  // a swap
    // The determinant ignores the translation: kTurnZ is shifted by (10, 20, 30) and still gives
    // 1.
    EXPECT_EQ(kTurnZ.det(), 1.0);
    // Expansion along the first column, written out.
    const KORV::MathMatrix m(2, -1, 3, 0, 4, 5, 1, 7, -2);
    // Worked out: 2*(-43) - 0 + 1*(-17) = -103.
    EXPECT_EQ(m.det(), 2 * (4 * -2 - 5 * 7) - 0 * (-1 * -2 - 3 * 7) + 1 * (-1 * 5 - 3 * 4));
}

TEST(MathMatrix, TransformsPoints) {
    // Turning (1, 2, 3) by 90 degrees about z gives (-2, 1, 3). Adding the shift (10, 20, 30) then
    // gives (8, 21, 33).
    const KORV::MathVector p = kTurnZ * KORV::MathVector(1, 2, 3);
    EXPECT_EQ(p.x, -2 + 10.0);
    EXPECT_EQ(p.y, 1 + 20.0);
    EXPECT_EQ(p.z, 3 + 30.0);
}

TEST(MathMatrixRow, IndexErrors) {
    KORV::MathMatrix m;
    const KORV::MathMatrix& cm = m;
    for (int r : {4, -1}) {
        // The mutable and the const row() both reject 4 and -1 with the same text, so a negative
        // index is also reported as "too large".
        expectThrowWhat<std::out_of_range>([&m, r] { m.row(r); }, "row too large");
        expectThrowWhat<std::out_of_range>([&cm, r] { cm.row(r); }, "row too large");
    }
    for (int c : {4, -1}) {
        expectThrowWhat<std::out_of_range>([&m, c] { m.row(0).column(c); }, "column too large");
        expectThrowWhat<std::out_of_range>([&m, c] { m.row(3).column(c); }, "column too large");
        expectThrowWhat<std::out_of_range>([&cm, c] { cm.row(1).column(c); }, "column too large");
    }
}

TEST(MathMatrixRow, WritesReachTheMatrix) {
    KORV::MathMatrix m;
    // The view writes through to the matrix: column 3 of row 1 is T.y, and columns 0 to 2 are R.
    m.row(1).column(3) = 7.5;
    m.row(2).column(0) = -3;
    EXPECT_EQ(m.T.y, 7.5);
    EXPECT_EQ(m.R[2][0], -3);
}

TEST(MathMatrixRow, RowThreeWritesAreLostWithTheView) {
    KORV::MathMatrix m;
    {
        // A row-3 view holds its own copy of (0, 0, 0, 1), so writes change only the view.
        KORV::MathMatrixRow view = m.row(3);
        view.column(0) = 5;
        view.column(3) = 2;
    }
    KORV::MathMatrixRow fresh = m.row(3);
    EXPECT_EQ(fresh.column(0), 0.0);
    EXPECT_EQ(fresh.column(3), 1.0);
    const KORV::MathMatrix& cm = m;
    EXPECT_EQ(cm.row(3).column(3), 1.0);
}

TEST(MathMatrixRow, CopyOfAViewStaysValid) {
    KORV::MathMatrix m;
    KORV::MathMatrixRow copy = m.row(0);
    KORV::MathMatrixRow unit = m.row(0);
    {
        KORV::MathMatrixRow temporary = m.row(3);
        // Assigning a row-3 view turns unit into a view with its own storage, which stays valid
        // after temporary is gone.
        unit = temporary;
    }
    EXPECT_EQ(unit.column(3), 1.0);  // reads the copy's own (0, 0, 0, 1)
    unit.column(1) = 4;
    EXPECT_EQ(unit.column(1), 4.0);
    // Assigning a view of row 2 makes copy write into the matrix again.
    copy = m.row(2);
    copy.column(2) = 6;
    EXPECT_EQ(m.R[2][2], 6);
}

TEST(checkRotation, DeterminantBound) {
    struct Case {
        double r00;
        bool throws;
    };
    const Case cases[] = {
        {1.0, false},
        {1 + 10 * kEps, false},  // |det - 1| equal to the bound passes
        {1 - 10 * kEps, false},
        {1 + 2e-15, false},
        {1 + 3e-15, true},  // beyond 10 epsilons
        {1 + 11 * kEps, true},
        {1 - 11 * kEps, true},
        {1.5, true},
        {-1.0, true},                                       // a reflection
        {std::numeric_limits<double>::quiet_NaN(), false},  // NaN determinant passes
    };
    for (const Case& c : cases) {
        // diagonal(r00, 1, 1) has determinant r00, so each case sets the determinant directly.
        const KORV::MathMatrix m = diagonal(c.r00, 1, 1);
        if (c.throws) {
            // rotate runs the same check before it rotates, and throws the same text.
            expectThrowWhat<KORV::EMathSingularMatrix>([&m] { KORV::checkRotation(m); }, kSingular);
            expectThrowWhat<KORV::EMathSingularMatrix>(
                [&m] { KORV::rotate(m, KORV::MathVector(1, 1, 1)); }, kSingular);
        } else {
            EXPECT_NO_THROW(KORV::checkRotation(m)) << c.r00;
            EXPECT_NO_THROW(KORV::rotate(m, KORV::MathVector(1, 1, 1))) << c.r00;
        }
    }
}

TEST(rotate, IgnoresTheTranslation) {
    const KORV::MathVector v = KORV::rotate(kTurnZ, KORV::MathVector(1, 2, 3));
    KORV::MathMatrix noShift = kTurnZ;
    noShift.T = KORV::MathVector();
    const KORV::MathVector w = noShift * KORV::MathVector(1, 2, 3);
    EXPECT_EQ(v.x, -2.0);
    EXPECT_EQ(v.y, 1.0);
    EXPECT_EQ(v.z, 3.0);
    EXPECT_EQ(v.x, w.x);
    EXPECT_EQ(v.y, w.y);
    EXPECT_EQ(v.z, w.z);

    // The check lets a NaN determinant pass, so rotate computes as usual. For x, NaN*0 + 0*2 + 0*3
    // gives NaN; y is 0*0 + 1*2 + 0*3 = 2.
    const KORV::MathVector n = KORV::rotate(
        diagonal(std::numeric_limits<double>::quiet_NaN(), 1, 1), KORV::MathVector(0, 2, 3));
    EXPECT_TRUE(std::isnan(n.x));  // computed as usual
    EXPECT_EQ(n.y, 2.0);
}

TEST(cofactor, Identity) {
    const KORV::MathMatrix id;
    EXPECT_EQ(KORV::cofactor(id, 0, 0), 1.0);
    EXPECT_EQ(KORV::cofactor(id, 0, 1), 0.0);
    EXPECT_EQ(KORV::cofactor(id, 2, 2), 1.0);
}

TEST(cofactor, ExpansionGivesTheDeterminant) {
    const KORV::MathMatrix m(2, -1, 3, 0, 4, 5, 1, 7, -2);
    // Laplace: sum over j of m(i, j) C(k, j) is det(m) for i == k and 0 otherwise.
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            double sum = 0;
            for (int j = 0; j < 3; ++j) {
                sum += m.R[i][j] * KORV::cofactor(m, k, j);
            }
            EXPECT_EQ(sum, i == k ? m.det() : 0.0) << i << "," << k;
        }
    }
    // Deleting row 0 and column 1 leaves [[0, 5], [1, -2]], whose determinant is -5. Position (0,
    // 1) is odd, so the sign flips and the cofactor is 5.
    EXPECT_EQ(KORV::cofactor(m, 0, 1), -(0 * -2 - 5 * 1));  // sign of an odd position
    // Deleting row 1 and column 2 leaves [[2, -1], [1, 7]], whose determinant is 15. Position (1,
    // 2) is odd, so the cofactor is -15.
    EXPECT_EQ(KORV::cofactor(m, 1, 2), -(2 * 7 - -1 * 1));
}

TEST(cofactor, IndexErrors) {
    const KORV::MathMatrix m;
    for (int i : {3, -1}) {
        // cofactor accepts only indices 0 to 2: 3 is out of range here, while row() accepts it.
        expectThrowWhat<std::out_of_range>([&m, i] { KORV::cofactor(m, i, 0); }, "row too large");
        expectThrowWhat<std::out_of_range>([&m, i] { KORV::cofactor(m, 0, i); },
                                           "column too large");
    }
}
