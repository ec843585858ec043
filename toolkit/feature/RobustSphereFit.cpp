#include "RobustSphereFit.h"

#include <cmath>
#include <cstddef>
#include <typeinfo>

#include "BandStatistics.h"
#include "FeatAlgorithmParameters.h"
#include "FeatPointLevels.h"
#include "FeatPointWalk.h"
#include "FeatScanPoint.h"
#include "FeatThreshold.h"
#include "GeoSphereVol.h"
#include "MathVector.h"
#include "PointMoments.h"
#include "ScanFrame.h"
#include "ScanLine.h"
#include "ScanSurface.h"

namespace KORV {
namespace {

// A pivot at most this fraction of the largest magnitude in its row is the
// rounding noise of a matrix that is singular in exact arithmetic (coplanar
// points give about 1e-16); the pivots of a real sphere scan are of the order
// of their row.
constexpr double kNegligiblePivot = 1e-10;

// Levels of the shell marking.
constexpr int kShellLevel = 100;  // within the shell
constexpr int kInnerLevel = 1;    // inside the inner ball
constexpr int kOuterLevel = 0;    // beyond the outer sphere

constexpr const char* kSingular = "Sphere-fit failed because of singularity in point data.";

bool inBand(const _FeatScanPoint<double>& point, int level, double band) {
    return point.level >= level && std::fabs(static_cast<double>(point.deviation)) <= band;
}

// The fit writes through feature scan point pointers: refuse any other point
// before touching one. Walks the set as the fit does; null points are skipped
// there too. Returns whether every point of level >= level already has the
// deviation +0.0 that the first iteration gives it (a fresh working copy), so
// that the first iteration need not write them.
bool requireFeatureScanPoints(const _ScanSet<double>& set, int level) {
    bool zeroDeviations = true;
    feat_detail::forEachScanPoint(set, [&](const _ScanPoint<double>& scanPoint) {
        // The exact class is the common case and cheaper to tell than a cast.
        const _FeatScanPoint<double>* point =
            typeid(scanPoint) == typeid(_FeatScanPoint<double>)
                ? static_cast<const _FeatScanPoint<double>*>(&scanPoint)
                : dynamic_cast<const _FeatScanPoint<double>*>(&scanPoint);
        if (point == nullptr) {
            throw EFeatNotFeatureScanPoint(
                "Sphere-fit needs the feature scan points of a working copy.");
        }
        if (point->level >= level && (point->deviation != 0.0f || std::signbit(point->deviation))) {
            zeroDeviations = false;
        }
    });
    return zeroDeviations;
}

// The shell about a new sphere for the next iteration, in one walk: each
// point is first marked by the outer ball (contains: kShellLevel, else
// kOuterLevel; points of level >= kOuterLevel), then by the inner ball
// (outside: kShellLevel, else kInnerLevel; points of level >= kInnerLevel).
// Every point's marks depend on that point alone, so this is the two
// markByVolume walks one after the other.
void markShell(const _ScanSet<double>& set, const _GeoPoint<double>& centre, double inner,
               double outer) {
    const _GeoSphereVol<double> outerBall(_GeoSphere<double>(centre, outer));
    const _GeoSphereVol<double> innerBall(_GeoSphere<double>(centre, inner));
    // The balls' own tests, called without the virtual dispatch (outside is
    // the negation of contains).
    using Ball = _GeoSphereVol<double>;
    feat_detail::forEachPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level >= kOuterLevel) {
            point.level = outerBall.Ball::contains(point.position) ? kShellLevel : kOuterLevel;
        }
        if (point.level >= kInnerLevel) {
            point.level = !innerBall.Ball::contains(point.position) ? kShellLevel : kInnerLevel;
        }
    });
}

}  // namespace

int invertGaussJordan(int n, const double M[4][4], double Inv[4][4]) {
    if (n < 1 || n > 4) {
        return -1;
    }
    double W[4][4];
    double rowScale[4];
    for (int i = 0; i < n; ++i) {
        rowScale[i] = 0.0;
        for (int j = 0; j < n; ++j) {
            W[i][j] = M[i][j];
            Inv[i][j] = i == j ? 1.0 : 0.0;
            rowScale[i] = std::fmax(rowScale[i], std::fabs(M[i][j]));
        }
    }
    for (int i = 0; i < n; ++i) {
        const double d = W[i][i];
        // Also false for a zero or NaN pivot, and for a NaN row.
        if (!(std::fabs(d) > kNegligiblePivot * rowScale[i])) {
            return -1;
        }
        for (int j = 0; j < n; ++j) {
            W[i][j] /= d;
            Inv[i][j] /= d;
        }
        for (int r = 0; r < n; ++r) {
            if (r == i) {
                continue;
            }
            const double f = W[r][i];
            for (int j = 0; j < n; ++j) {
                W[r][j] -= f * W[i][j];
                Inv[r][j] -= f * Inv[i][j];
            }
        }
    }
    return 0;
}

int sphereLeastSquares(const _ScanSet<double>& set, double band, int level,
                       _GeoPoint<double>& centre, double& radius) {
    // First walk: the moments of the included points about the first of them.
    PointMoments moments;
    feat_detail::forEachPoint(set, [&](_FeatScanPoint<double>& point) {
        if (!inBand(point, level, band)) {
            return;
        }
        moments.add(point.position.coordinates());
    });
    if (moments.n < 4) {
        return -1;
    }
    // Normal equations in coordinates about the mean m, where the first-order
    // sums vanish; coefficients in the order A, B, C, D.
    const double count = static_cast<double>(moments.n);
    const MathVector& origin = moments.origin;
    const MathVector m = moments.meanOffset();
    const double mx = m.x, my = m.y, mz = m.z;
    const PointMoments::Scatter d = moments.scatter();
    const double M[4][4] = {
        {d.xx, d.xy, d.xz, 0.0},
        {d.xy, d.yy, d.yz, 0.0},
        {d.xz, d.yz, d.zz, 0.0},
        {0.0, 0.0, 0.0, count},
    };
    double Inv[4][4];
    if (invertGaussJordan(4, M, Inv) != 0) {
        return -1;
    }

    // Second walk: the right-hand side, w = -|p - m|^2 times (x, y, z, 1).
    double r[4] = {0.0, 0.0, 0.0, 0.0};
    feat_detail::forEachPoint(set, [&](_FeatScanPoint<double>& point) {
        if (!inBand(point, level, band)) {
            return;
        }
        const MathVector& p = point.position.coordinates();
        const double x = (p.x - origin.x) - mx;
        const double y = (p.y - origin.y) - my;
        const double z = (p.z - origin.z) - mz;
        const double w = -(x * x + y * y + z * z);
        r[0] += w * x;
        r[1] += w * y;
        r[2] += w * z;
        r[3] += w;
    });
    double coefficient[4];
    for (int i = 0; i < 4; ++i) {
        coefficient[i] = Inv[i][0] * r[0] + Inv[i][1] * r[1] + Inv[i][2] * r[2] + Inv[i][3] * r[3];
    }
    const double cx = -0.5 * coefficient[0];
    const double cy = -0.5 * coefficient[1];
    const double cz = -0.5 * coefficient[2];
    radius = std::sqrt(cx * cx + cy * cy + cz * cz - coefficient[3]);
    centre = _GeoPoint<double>(
        MathVector(origin.x + (mx + cx), origin.y + (my + cy), origin.z + (mz + cz)));
    return 0;
}

void _robustFit(const _ScanSet<double>& set, _GeoSphere<double>& sphere, MathStat<double>& stat,
                int level, double threshold) {
    const bool zeroDeviations = requireFeatureScanPoints(set, level);
    const FeatAlgorithmParameters* parameters = FeatAlgorithmParameters::instance();
    const int maxIterations = parameters->getMaxSphereFitIterations();
    const double convergeTol = parameters->getSphereCenterConvergeTol();
    const double t =
        threshold > 0.0 ? threshold : FeatSystemSphereFitThreshold::instance()->getValue();
    double band = t;
    if (maxIterations <= 0) {
        return;
    }

    MathVector c;         // current centre
    double R = 0.0;       // current radius
    MathVector previous;  // centre of the last shell
    for (int k = 0; k < maxIterations; ++k) {
        // Deviations against the current sphere, and their statistics.
        BandStatistics shell;
        if (k == 0) {
            // No statistics yet; the deviations start at 0 (already so in a
            // fresh working copy).
            if (!zeroDeviations) {
                feat_detail::forEachPoint(set, [&](_FeatScanPoint<double>& point) {
                    if (point.level >= level) {
                        point.deviation = 0.0f;
                    }
                });
            }
        } else {
            feat_detail::forEachPoint(set, [&](_FeatScanPoint<double>& point) {
                if (point.level < level) {
                    return;
                }
                const MathVector& p = point.position.coordinates();
                const double dx = p.x - c.x;
                const double dy = p.y - c.y;
                const double dz = p.z - c.z;
                const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
                const float deviation = static_cast<float>(R - distance);
                point.deviation = deviation;
                if (!(std::fabs(static_cast<double>(deviation)) <= band)) {
                    return;
                }
                shell.add(distance, deviation);
            });
        }
        if (k >= 1 && shell.n >= 2) {
            shell.write(stat, R);
        }
        band = 2.0 * stat.OneSigmaError >= t ? 2.0 * stat.OneSigmaError : t;

        _GeoPoint<double> fittedCentre;
        double fittedRadius = 0.0;
        const int solved = sphereLeastSquares(set, band, level, fittedCentre, fittedRadius);
        if (solved == 0) {
            c = fittedCentre.coordinates();
            R = fittedRadius;
        }
        sphere = _GeoSphere<double>(_GeoPoint<double>(c), sphere.getRadius());
        sphere = _GeoSphere<double>(_GeoPoint<double>(c), R);  // NaN: EGeoNegativeRadius
        if (solved != 0) {
            throw EFeatExceededFitThreshold(kSingular);
        }

        const double mx = c.x - previous.x;
        const double my = c.y - previous.y;
        const double mz = c.z - previous.z;
        if (std::sqrt(mx * mx + my * my + mz * mz) <= convergeTol) {
            return;
        }

        // The shell about the new sphere for the next iteration.
        const double inner = R - band >= 0.0 ? R - band : 0.0;
        const double outer = R + band;
        markShell(set, _GeoPoint<double>(c), inner, outer);
        previous = c;
    }
}

}  // namespace KORV
