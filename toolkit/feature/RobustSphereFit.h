#pragma once

// Robust sphere fit.
//
// Model: the sphere |p - c| = R, fitted algebraically as
//   x^2 + y^2 + z^2 + A x + B y + C z + D = 0,   c = -(A, B, C) / 2,
//   R = sqrt(|c|^2 - D),
// by least squares over the selected points. The residual of a point is
// R - |p - c| (positive inside), stored as float in the point's deviation.
//
// Input: a working copy (every point a _FeatScanPoint), the fit level L and
// the threshold t (> 0; otherwise the current system sphere threshold, 500
// unless changed). The statistics record passed in sets the first band through
// its OneSigmaError: the band b is 2 * OneSigmaError, but never less than t.
//
// Iterations, at most FeatAlgorithmParameters' MaxSphereFitIterations:
//   1. measure every point of level >= L against the current sphere (in the
//      first iteration every deviation is set to 0) and, from the second
//      iteration on, write the statistics of the deviations within b when at
//      least two lie there (SampleSize, MaxValue / MinValue = greatest / least
//      distance from c, MeanValue = R, AverageError, OneSigmaError = sample
//      deviation of the signed deviations, MaxError);
//   2. b from the statistics as above;
//   3. fit the sphere to the points of level >= L with |deviation| <= b;
//   4. converged when the centre moved by at most SphereCenterConvergeTol:
//      return;
//   5. otherwise the shell: points within R + b of c get level 100, the others
//      0; of those, the points within max(R - b, 0) of c drop to 1.
// Running out of iterations is not a failure: the last sphere stands.
//
// Failures:
//   - singular normal equations (fewer than four points, or points that fix no
//     sphere, such as coplanar ones): EFeatExceededFitThreshold "Sphere-fit
//     failed because of singularity in point data."; the sphere holds the
//     previous solution (the origin and radius 0 in the first iteration);
//   - a fitted radius that is not a number: EGeoNegativeRadius;
//   - a point that is not a feature scan point (the set is no working copy):
//     EFeatNotFeatureScanPoint, before anything is changed.
//
// The normal equations are built about the mean of the selected points and
// the centre shifted back afterwards: the same solution in exact arithmetic,
// and exact for balls far from the origin. A variance that rounding takes
// below zero counts as 0. No allocation per point; the 4 x 4 inverse works on
// fixed arrays.

#include "GeoPoint.h"
#include "GeoSphere.h"
#include "MathStat.h"
#include "ScanSet.h"
#include "TKExceptions.h"

// The tool executables export _robustFit under its C++ name; everything else
// keeps the project's hidden default. Linking the CMake target
// toolkit_feature_robustfit_export puts the symbol into an executable's
// dynamic symbol table.
#define KORV_FEAT_EXPORT __attribute__((visibility("default")))

namespace KORV {

// Gauss-Jordan inverse of the leading n x n block (1 <= n <= 4) of M, without
// row exchanges. Returns 0 and writes Inv, or -1 at a pivot that is zero, not a
// number, or negligible against the largest magnitude in its row of M (then
// Inv is partly written). M is not changed.
int invertGaussJordan(int n, const double M[4][4], double Inv[4][4]);

// The algebraic least-squares sphere through the points of level >= level
// whose |deviation| <= band. Returns 0 and writes centre and radius (NaN when
// the points give a negative radicand), or -1 when the normal equations are
// singular (fewer than four points included); nothing is written then.
// Precondition: the set is a working copy.
int sphereLeastSquares(const _ScanSet<double>& set, double band, int level,
                       _GeoPoint<double>& centre, double& radius);

// The robust sphere fit above. Returns when the centre has converged or the
// iterations are used up; throws on the failures above.
KORV_FEAT_EXPORT void _robustFit(const _ScanSet<double>& set, _GeoSphere<double>& sphere,
                                 MathStat<double>& stat, int level, double threshold);

}  // namespace KORV
