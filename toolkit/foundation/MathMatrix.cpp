/*
 * Implements the rigid transform: its determinant and point mapping, bounds-checked row views in
 * which row 3 is the implied (0, 0, 0, 1) and column 3 is the translation, and free helpers that
 * check a rotation, rotate a direction and take cofactors of R.
 */
#include "MathMatrix.h"

#include <cmath>
#include <stdexcept>

#include "MathTolerance.h"
#include "TKExceptions.h"

namespace KORV {

namespace {

// last is inclusive, so the valid indices are 0..last.
void checkRowIndex(int r, int last) {
    if (r < 0 || r > last) {
        throw std::out_of_range("row too large");
    }
}

void checkColumnIndex(int c, int last) {
    if (c < 0 || c > last) {
        throw std::out_of_range("column too large");
    }
}

}  // namespace

MathMatrix::MathMatrix(double r00, double r01, double r02, double r10, double r11, double r12,
                       double r20, double r21, double r22, const MathVector& t)
    : R{{r00, r01, r02}, {r10, r11, r12}, {r20, r21, r22}}, T(t) {}

double MathMatrix::det() const {
    // Expansion by the rule of Sarrus: three positive and three negative diagonal products.
    return R[0][0] * R[1][1] * R[2][2] + R[0][1] * R[1][2] * R[2][0] + R[0][2] * R[1][0] * R[2][1] -
           R[0][2] * R[1][1] * R[2][0] - R[0][0] * R[1][2] * R[2][1] - R[0][1] * R[1][0] * R[2][2];
}

MathVector MathMatrix::operator*(const MathVector& p) const {
    return MathVector(R[0][0] * p.x + R[0][1] * p.y + R[0][2] * p.z + T.x,
                      R[1][0] * p.x + R[1][1] * p.y + R[1][2] * p.z + T.y,
                      R[2][0] * p.x + R[2][1] * p.y + R[2][2] * p.z + T.z);
}

MathMatrixRow MathMatrix::row(int r) {
    checkRowIndex(r, 3);
    return MathMatrixRow(this, r);
}

MathMatrixConstRow MathMatrix::row(int r) const {
    checkRowIndex(r, 3);
    return MathMatrixConstRow(this, r);
}

double& MathMatrixRow::column(int c) {
    checkColumnIndex(c, 3);
    // Row 3 returns the view's own copy, so a write changes only this view.
    if (row_ == 3) {
        return unitRow_[c];
    }
    // T[row_] uses MathVector's indexing, which for 0..2 refers to x, y and z.
    return c == 3 ? matrix_->T[row_] : matrix_->R[row_][c];
}

double MathMatrixRow::column(int c) const {
    // Reads through a const view, so row 3 reads (0, 0, 0, 1) even after a write into unitRow_.
    return MathMatrixConstRow(matrix_, row_).column(c);
}

double MathMatrixConstRow::column(int c) const {
    checkColumnIndex(c, 3);
    if (row_ == 3) {
        return c == 3 ? 1.0 : 0.0;
    }
    return c == 3 ? matrix_->T[row_] : matrix_->R[row_][c];
}

void checkRotation(const MathMatrix& M) {
    // A NaN determinant compares false and passes.
    if (std::fabs(M.det() - 1.0) > MathTolerance::kRotation) {
        throw EMathSingularMatrix();
    }
}

MathVector rotate(const MathMatrix& M, const MathVector& v) {
    checkRotation(M);
    const double(&R)[3][3] = M.R;
    return MathVector(R[0][0] * v.x + R[0][1] * v.y + R[0][2] * v.z,
                      R[1][0] * v.x + R[1][1] * v.y + R[1][2] * v.z,
                      R[2][0] * v.x + R[2][1] * v.y + R[2][2] * v.z);
}

double cofactor(const MathMatrix& M, int i, int j) {
    // Unlike the row views, only 0..2 are valid here.
    checkRowIndex(i, 2);
    checkColumnIndex(j, 2);
    // The two rows other than i and the two columns other than j, in order.
    const int r0 = i == 0 ? 1 : 0, r1 = i == 2 ? 1 : 2;
    const int c0 = j == 0 ? 1 : 0, c1 = j == 2 ? 1 : 2;
    const double minor = M.R[r0][c0] * M.R[r1][c1] - M.R[r0][c1] * M.R[r1][c0];
    return (i + j) % 2 == 0 ? minor : -minor;
}

}  // namespace KORV
