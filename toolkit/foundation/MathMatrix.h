#pragma once

#include "MathVector.h"

namespace KORV {

class MathMatrixRow;
class MathMatrixConstRow;

// Rigid transform: the 4x4 matrix [R T; 0 0 0 1]. Row 3 is implied and not
// stored. Identity by default. Plain value type.
class MathMatrix {
  public:
    double R[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    MathVector T;

    MathMatrix() = default;
    // The rotation row by row (r00 first, r22 last), then the translation.
    MathMatrix(double r00, double r01, double r02, double r10, double r11, double r12, double r20,
               double r21, double r22, const MathVector& t = MathVector());

    // Determinant of R.
    double det() const;
    // The transformed point R p + T (no rotation check).
    MathVector operator*(const MathVector& p) const;

    // Row view for r in 0..3; other rows throw std::out_of_range
    // "row too large".
    MathMatrixRow row(int r);
    MathMatrixConstRow row(int r) const;
};

// Writable row view. column(c) for c in 0..3 refers to element (r, c), column
// 3 being T's component of the row; row 3 refers to the view's own
// (0, 0, 0, 1), so writes there are lost with the view. Other columns throw
// std::out_of_range "column too large". Copies of a view stay valid while the
// matrix lives.
class MathMatrixRow {
  public:
    double& column(int c);
    double column(int c) const;

  private:
    friend class MathMatrix;
    MathMatrixRow(MathMatrix* m, int r) : matrix_(m), row_(r) {}

    MathMatrix* matrix_;
    int row_;
    double unitRow_[4] = {0.0, 0.0, 0.0, 1.0};
};

// Read-only row view; row 3 reads (0, 0, 0, 1).
class MathMatrixConstRow {
  public:
    double column(int c) const;

  private:
    friend class MathMatrix;
    friend class MathMatrixRow;
    MathMatrixConstRow(const MathMatrix* m, int r) : matrix_(m), row_(r) {}

    const MathMatrix* matrix_;
    int row_;
};

// Throws EMathSingularMatrix when |det(R) - 1| exceeds MathTolerance::kRotation.
// The bound itself passes, and so does a NaN determinant.
void checkRotation(const MathMatrix& M);

// The direction R v (T ignored), after checkRotation.
MathVector rotate(const MathMatrix& M, const MathVector& v);

// (-1)^(i+j) times the determinant of the 2x2 minor of R without row i and
// column j. i or j outside 0..2 throws std::out_of_range "row too large" or
// "column too large".
double cofactor(const MathMatrix& M, int i, int j);

}  // namespace KORV
