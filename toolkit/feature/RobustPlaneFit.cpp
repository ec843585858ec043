/*
 * Solves the plane normal from centred moments through cofactors of their symmetric 3 x 3 matrix,
 * scaling the dominant axis' component to 1.0.
 */
#include "RobustPlaneFit.h"

#include <cmath>

#include "MathMatrix.h"

namespace KORV {

void solvePlaneNormal(double Sxx, double Syy, double Szz, double Sxy, double Sxz, double Syz,
                      MathVector& normal) {
    const MathMatrix M(Sxx, Sxy, Sxz, Sxy, Syy, Syz, Sxz, Syz, Szz);
    const double c00 = cofactor(M, 0, 0);
    const double c11 = cofactor(M, 1, 1);
    const double c22 = cofactor(M, 2, 2);
    const double a00 = std::fabs(c00);
    const double a11 = std::fabs(c11);
    const double a22 = std::fabs(c22);
    // The comparisons are strict, so two equal largest magnitudes take no branch and reach the
    // throw: with a00 = a22 = 4 and a11 = 1, all three tests fail.
    if (a22 > a00 && a22 > a11 && c22 != 0.0) {
        normal = MathVector(cofactor(M, 0, 2) / c22, cofactor(M, 1, 2) / c22, 1.0);
    } else if (a00 > a11 && a00 > a22 && c00 != 0.0) {
        normal = MathVector(1.0, cofactor(M, 1, 0) / c00, cofactor(M, 0, 2) / c00);
    } else if (a11 > a00 && a11 > a22 && c11 != 0.0) {
        normal = MathVector(cofactor(M, 0, 1) / c11, 1.0, cofactor(M, 1, 2) / c11);
    } else {
        throw EFeatPlaneVectorNoSolution("Plane normal vector cannot be solved.");
    }
}

}  // namespace KORV
