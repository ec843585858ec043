#include "RobustSphereFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "FeatAlgorithmParameters.h"
#include "FeatTestSupport.h"
#include "FeatWorkingCopy.h"
#include "GeoSphere.h"
#include "MathStat.h"
#include "TKExceptions.h"

namespace KORV {
namespace {

using feat_test::expectThrowWhat;
using feat_test::featParameterWhat;
using feat_test::featPoints;
using feat_test::featWhat;
using feat_test::makeSetOfLines;
using feat_test::Points;

constexpr int kLevel = 100;
const double kPi = std::acos(-1.0);
const std::string kSingular = featWhat("EFeatExceededFitThreshold",
                                       "Sphere-fit failed because of singularity in point data.");

_GeoSphere<double> startSphere() {
    return _GeoSphere<double>(_GeoPoint<double>(), 0.0);
}

// nLat rings of nLon points on a sphere, the poles left out.
Points spherePoints(const MathVector& centre, double radius, int nLat, int nLon) {
    Points points;
    for (int i = 0; i < nLat; ++i) {
        const double theta = (i + 0.5) * kPi / nLat;
        for (int j = 0; j < nLon; ++j) {
            const double phi = j * 2.0 * kPi / nLon;
            points.push_back({centre.x + radius * std::sin(theta) * std::cos(phi),
                              centre.y + radius * std::sin(theta) * std::sin(phi),
                              centre.z + radius * std::cos(theta)});
        }
    }
    return points;
}

// A working copy at the fit level, one scan line per `perLine` points.
std::unique_ptr<_ScanSet<double>> work(const Points& points, std::size_t perLine = 12) {
    std::vector<Points> lines;
    for (std::size_t i = 0; i < points.size(); i += perLine) {
        lines.emplace_back(
            points.begin() + static_cast<std::ptrdiff_t>(i),
            points.begin() + static_cast<std::ptrdiff_t>(std::min(points.size(), i + perLine)));
    }
    return makeWorkingSet(*makeSetOfLines(lines), kLevel);
}

double distance(const MathVector& a, const MathVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// Changes the sphere fit's parameters for one test.
class ParameterOverride {
  public:
    ParameterOverride(int iterations, double tolerance)
        : parameters_(FeatAlgorithmParameters::instance()),
          iterations_(parameters_->MaxSphereFitIterations),
          tolerance_(parameters_->SphereCenterConvergeTol) {
        parameters_->MaxSphereFitIterations = iterations;
        parameters_->SphereCenterConvergeTol = tolerance;
    }
    ~ParameterOverride() {
        parameters_->MaxSphereFitIterations = iterations_;
        parameters_->SphereCenterConvergeTol = tolerance_;
    }

  private:
    FeatAlgorithmParameters* parameters_;
    int iterations_;
    double tolerance_;
};

// Independent reference: the algebraic sphere x^2 + y^2 + z^2 + A x + B y + C z
// + D = 0 by linear least squares on the design matrix [x y z 1], solved with
// modified Gram-Schmidt in long double.
struct Sphere {
    MathVector centre;
    double radius;
};

Sphere algebraicSphere(const Points& points) {
    const std::size_t n = points.size();
    std::vector<long double> q[4];
    std::vector<long double> rhs(n);
    for (auto& column : q) {
        column.resize(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const MathVector& p = points[i];
        q[0][i] = p.x;
        q[1][i] = p.y;
        q[2][i] = p.z;
        q[3][i] = 1.0L;
        rhs[i] = -(static_cast<long double>(p.x) * p.x + static_cast<long double>(p.y) * p.y +
                   static_cast<long double>(p.z) * p.z);
    }
    long double r[4][4] = {};
    for (int k = 0; k < 4; ++k) {
        long double norm = 0;
        for (std::size_t i = 0; i < n; ++i) {
            norm += q[k][i] * q[k][i];
        }
        r[k][k] = std::sqrt(norm);
        for (std::size_t i = 0; i < n; ++i) {
            q[k][i] /= r[k][k];
        }
        for (int j = k + 1; j < 4; ++j) {
            long double dot = 0;
            for (std::size_t i = 0; i < n; ++i) {
                dot += q[k][i] * q[j][i];
            }
            r[k][j] = dot;
            for (std::size_t i = 0; i < n; ++i) {
                q[j][i] -= dot * q[k][i];
            }
        }
    }
    long double qtb[4];
    for (int k = 0; k < 4; ++k) {
        qtb[k] = 0;
        for (std::size_t i = 0; i < n; ++i) {
            qtb[k] += q[k][i] * rhs[i];
        }
    }
    long double coefficient[4];
    for (int k = 3; k >= 0; --k) {
        long double s = qtb[k];
        for (int j = k + 1; j < 4; ++j) {
            s -= r[k][j] * coefficient[j];
        }
        coefficient[k] = s / r[k][k];
    }
    const long double cx = -0.5L * coefficient[0];
    const long double cy = -0.5L * coefficient[1];
    const long double cz = -0.5L * coefficient[2];
    return Sphere{
        MathVector(static_cast<double>(cx), static_cast<double>(cy), static_cast<double>(cz)),
        static_cast<double>(std::sqrt(cx * cx + cy * cy + cz * cz - coefficient[3]))};
}

TEST(RobustFit, FindsAPerfectSphereInTwoIterations) {
    // 144 points on the sphere of radius 1000 about (3000, 0, 0): iteration 0
    // finds it, moves 3000 from the origin and marks the shell; iteration 1
    // measures every point against it and converges.
    auto set = work(spherePoints({3000, 0, 0}, 1000, 12, 12));
    _GeoSphere<double> sphere = startSphere();
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, kLevel, 500.0);

    EXPECT_NEAR(sphere.getCenter()[0], 3000.0, 1e-9);
    EXPECT_NEAR(sphere.getCenter()[1], 0.0, 1e-9);
    EXPECT_NEAR(sphere.getCenter()[2], 0.0, 1e-9);
    EXPECT_NEAR(sphere.getRadius(), 1000.0, 1e-9);
    EXPECT_EQ(stat.SampleSize, 144u);
    EXPECT_NEAR(stat.MeanValue, 1000.0, 1e-9);
    EXPECT_NEAR(stat.MinValue, 1000.0, 1e-9);
    EXPECT_NEAR(stat.MaxValue, 1000.0, 1e-9);
    EXPECT_NEAR(stat.AverageError, 0.0, 1e-9);
    EXPECT_NEAR(stat.OneSigmaError, 0.0, 1e-9);
    EXPECT_NEAR(stat.MaxError, 0.0, 1e-9);
    for (const _FeatScanPoint<double>* point : featPoints(*set)) {
        EXPECT_EQ(point->level, 100);
        EXPECT_NEAR(point->deviation, 0.0f, 1e-6f);
    }
}

TEST(RobustFit, ReturnsAfterTheFirstSolutionWhenTheCentreStaysNearTheOrigin) {
    // About (2, 1, 0) the first centre lies within 5.0 of the origin: no
    // statistics, no shell. A point below the fit level would otherwise be
    // re-levelled by the shell marking.
    Points points = spherePoints({2, 1, 0}, 1000, 12, 12);
    points.push_back({50000, 0, 0});
    auto set = work(points);
    std::vector<_FeatScanPoint<double>*> fp = featPoints(*set);
    fp.back()->level = 50;
    fp.back()->deviation = 7.0f;
    fp.front()->deviation = 3.0f;

    _GeoSphere<double> sphere = startSphere();
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, kLevel, 500.0);

    EXPECT_NEAR(distance(sphere.getCenter().coordinates(), {2, 1, 0}), 0.0, 1e-9);
    EXPECT_NEAR(sphere.getRadius(), 1000.0, 1e-9);
    EXPECT_EQ(stat.SampleSize, 0u);
    EXPECT_EQ(stat.MeanValue, 0.0);
    EXPECT_EQ(fp.back()->level, 50);
    EXPECT_EQ(fp.back()->deviation, 7.0f);   // below the level: not measured
    EXPECT_EQ(fp.front()->deviation, 0.0f);  // iteration 0 clears the deviations
    EXPECT_EQ(fp.front()->level, kLevel);
}

TEST(RobustFit, IterationZeroClearsEveryDeviationToPositiveZero) {
    // Only a deviation of +0.0 needs no clearing: -0.0 and NaN are cleared too.
    Points points = spherePoints({2, 1, 0}, 1000, 12, 12);
    auto set = work(points);
    std::vector<_FeatScanPoint<double>*> fp = featPoints(*set);
    fp[5]->deviation = -0.0f;
    fp[9]->deviation = std::numeric_limits<float>::quiet_NaN();

    _GeoSphere<double> sphere = startSphere();
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, kLevel, 500.0);

    for (const _FeatScanPoint<double>* point : fp) {
        EXPECT_EQ(point->deviation, 0.0f);
        EXPECT_FALSE(std::signbit(point->deviation));
    }
}

TEST(RobustFit, NoIterationsLeaveEverythingAsItWas) {
    const int limits[] = {0, -3};
    for (int limit : limits) {
        ParameterOverride override(limit, 5.0);
        auto set = work(spherePoints({3000, 0, 0}, 1000, 6, 6));
        featPoints(*set).front()->deviation = 4.0f;
        _GeoSphere<double> sphere(_GeoPoint<double>(MathVector(1, 2, 3)), 5.0);
        MathStat<double> stat;
        stat.MeanValue = 42.0;
        _robustFit(*set, sphere, stat, kLevel, 500.0);
        EXPECT_EQ(sphere.getCenter()[0], 1.0) << limit;
        EXPECT_EQ(sphere.getRadius(), 5.0) << limit;
        EXPECT_EQ(stat.MeanValue, 42.0) << limit;
        EXPECT_EQ(featPoints(*set).front()->deviation, 4.0f) << limit;
    }
}

TEST(RobustFit, RunningOutOfIterationsReturnsTheLastSphere) {
    // One iteration: the first solution stands, with its shell marked.
    ParameterOverride override(1, 5.0);
    auto set = work(spherePoints({3000, 0, 0}, 1000, 6, 6));
    _GeoSphere<double> sphere = startSphere();
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, kLevel, 500.0);
    EXPECT_NEAR(sphere.getCenter()[0], 3000.0, 1e-9);
    EXPECT_NEAR(sphere.getRadius(), 1000.0, 1e-9);
    EXPECT_EQ(stat.SampleSize, 0u);
}

TEST(RobustFit, SetsWithoutPointsAtTheLevelAreSingular) {
    auto set = work(spherePoints({3000, 0, 0}, 1000, 6, 6));
    _GeoSphere<double> sphere(_GeoPoint<double>(MathVector(1, 2, 3)), 5.0);
    MathStat<double> stat;
    expectThrowWhat<EFeatExceededFitThreshold>(
        [&] { _robustFit(*set, sphere, stat, kLevel + 1, 500.0); }, kSingular);
    // The sphere holds the start of iteration 0: the origin and radius 0.
    EXPECT_EQ(distance(sphere.getCenter().coordinates(), {0, 0, 0}), 0.0);
    EXPECT_EQ(sphere.getRadius(), 0.0);
}

TEST(RobustFit, DegeneratePointSetsAreSingular) {
    // A single profile across a ball is a circle: coplanar points fix no
    // sphere; the fit must not report the huge sphere that rounding gives.
    Points flatCircle;
    Points tiltedCircle;
    const MathVector u(0.6, 0.0, 0.8);
    const MathVector v(0.0, 1.0, 0.0);
    for (int i = 0; i < 90; ++i) {
        const double a = i * 2.0 * kPi / 90;
        flatCircle.push_back({3000 + 1000 * std::cos(a), 1000 * std::sin(a), 250.0});
        tiltedCircle.push_back({3000 + 1000 * (std::cos(a) * u.x + std::sin(a) * v.x),
                                1000 * (std::cos(a) * u.y + std::sin(a) * v.y),
                                1000 * (std::cos(a) * u.z + std::sin(a) * v.z)});
    }
    const Points threePoints = {{1000, 0, 0}, {0, 1000, 0}, {0, 0, 1000}};
    const Points cases[] = {flatCircle, tiltedCircle, threePoints};
    for (const Points& points : cases) {
        auto set = work(points);
        _GeoSphere<double> sphere = startSphere();
        MathStat<double> stat;
        expectThrowWhat<EFeatExceededFitThreshold>(
            [&] { _robustFit(*set, sphere, stat, kLevel, 500.0); }, kSingular);
    }
}

TEST(RobustFit, FitsANoisyCapLikeTheAlgebraicReference) {
    // Normal noise of 5 on a cap of radius 2500; every point stays in the
    // band, so the fit is the algebraic least-squares sphere of all points.
    std::mt19937 random(20240611);
    std::normal_distribution<double> noise(0.0, 5.0);
    const MathVector centre(1234.0, -567.0, 890.0);
    Points points;
    for (const MathVector& p : spherePoints({0, 0, 0}, 1.0, 20, 36)) {
        if (p.z < 0.2) {
            continue;  // the upper cap only
        }
        const double r = 2500.0 + noise(random);
        points.push_back({centre.x + r * p.x, centre.y + r * p.y, centre.z + r * p.z});
    }
    const Sphere reference = algebraicSphere(points);
    auto set = work(points, 36);
    _GeoSphere<double> sphere = startSphere();
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, kLevel, 500.0);

    EXPECT_NEAR(distance(sphere.getCenter().coordinates(), reference.centre), 0.0, 1e-9 * 2500);
    EXPECT_NEAR(sphere.getRadius(), reference.radius, 1e-9 * 2500);
    EXPECT_EQ(stat.SampleSize, points.size());
    EXPECT_NEAR(stat.OneSigmaError, 5.0, 1.0);
    EXPECT_GT(stat.MaxError, stat.AverageError);
}

TEST(RobustFit, LeavesGrossOutliersOutsideTheShell) {
    // Points 3000 beyond the surface take part in the first solution only; the
    // shell drops them to level 0 and the result is the sphere of the others.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 2.0);
    Points inliers;
    for (const MathVector& p : spherePoints({0, 0, 0}, 1.0, 12, 24)) {
        const double r = 1500.0 + noise(random);
        inliers.push_back({4000.0 + r * p.x, 1000.0 + r * p.y, -2000.0 + r * p.z});
    }
    Points points = inliers;
    for (int i = 0; i < 12; ++i) {
        const double a = i * 2.0 * kPi / 12;
        points.push_back({4000.0 + 4500.0 * std::cos(a), 1000.0 + 4500.0 * std::sin(a), -2000.0});
    }
    const Sphere reference = algebraicSphere(inliers);
    auto set = work(points, 24);
    _GeoSphere<double> sphere = startSphere();
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, kLevel, 500.0);

    EXPECT_NEAR(distance(sphere.getCenter().coordinates(), reference.centre), 0.0, 1e-9 * 1500);
    EXPECT_NEAR(sphere.getRadius(), reference.radius, 1e-9 * 1500);
    EXPECT_EQ(stat.SampleSize, inliers.size());
    const std::vector<_FeatScanPoint<double>*> fp = featPoints(*set);
    for (std::size_t i = inliers.size(); i < fp.size(); ++i) {
        EXPECT_EQ(fp[i]->level, 0) << i;
    }
}

TEST(RobustFit, FitsABallFarFromTheOrigin) {
    const MathVector centre(1.0e6, -2.0e6, 1.5e6);
    auto set = work(spherePoints(centre, 1000.0, 12, 12));
    _GeoSphere<double> sphere = startSphere();
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, kLevel, 500.0);
    EXPECT_NEAR(distance(sphere.getCenter().coordinates(), centre), 0.0, 1e-6);
    EXPECT_NEAR(sphere.getRadius(), 1000.0, 1e-6);
    EXPECT_EQ(stat.SampleSize, 144u);
    EXPECT_NEAR(stat.MaxError, 0.0, 1e-6);
}

TEST(RobustFit, TheFirstBandFollowsTheRecordAndTheThreshold) {
    // One iteration on a sphere of radius 1000 about (3000, 0, 0); probe points
    // below the fit level do not disturb the fit, and the shell marking puts
    // them at 100 within R + band of the centre and at 0 beyond.
    struct Case {
        double oneSigma;
        double threshold;
        double band;
    };
    const Case cases[] = {
        {0.0, 500.0, 500.0},
        {400.0, 500.0, 800.0},  // 2 * 400 >= t
        {200.0, 500.0, 500.0},  // 2 * 200 < t
        {0.0, 900.0, 900.0},
        {0.0, 0.0, 500.0},   // not > 0: the system threshold
        {0.0, -5.0, 500.0},  // not > 0: the system threshold
        {0.0, std::numeric_limits<double>::quiet_NaN(), 500.0},
    };
    ParameterOverride override(1, 5.0);
    for (const Case& c : cases) {
        Points points = spherePoints({3000, 0, 0}, 1000, 6, 6);
        points.push_back({3000 + 1000 + c.band - 1.0, 0, 0});
        points.push_back({3000 + 1000 + c.band + 1.0, 0, 0});
        auto set = work(points);
        std::vector<_FeatScanPoint<double>*> fp = featPoints(*set);
        fp[fp.size() - 2]->level = 50;
        fp[fp.size() - 1]->level = 50;
        _GeoSphere<double> sphere = startSphere();
        MathStat<double> stat;
        stat.OneSigmaError = c.oneSigma;
        _robustFit(*set, sphere, stat, kLevel, c.threshold);
        EXPECT_EQ(fp[fp.size() - 2]->level, 100) << c.band;
        EXPECT_EQ(fp[fp.size() - 1]->level, 0) << c.band;
    }
}

TEST(RobustFit, AnEmptyInnerBallHoldsOnlyTheCentre) {
    // R - band < 0: the inner radius is 0, so only a point exactly at the
    // centre is not outside the inner ball and gets level 1. Probes below the
    // fit level do not change the fit, so a first run tells where the centre
    // will be.
    ParameterOverride override(1, 5.0);
    const Points sphere300 = spherePoints({3000, 0, 0}, 300, 6, 6);
    MathVector centre;
    {
        auto set = work(sphere300);
        _GeoSphere<double> sphere = startSphere();
        MathStat<double> stat;
        _robustFit(*set, sphere, stat, kLevel, 500.0);
        centre = sphere.getCenter().coordinates();
    }
    Points points = sphere300;
    points.push_back(centre);
    points.push_back({centre.x + 0.5, centre.y, centre.z});
    auto set = work(points);
    std::vector<_FeatScanPoint<double>*> fp = featPoints(*set);
    fp[fp.size() - 2]->level = 50;
    fp[fp.size() - 1]->level = 50;
    _GeoSphere<double> sphere = startSphere();
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, kLevel, 500.0);
    ASSERT_EQ(distance(sphere.getCenter().coordinates(), centre), 0.0);
    EXPECT_EQ(fp[fp.size() - 2]->level, 1);
    EXPECT_EQ(fp[fp.size() - 1]->level, 100);
}

TEST(RobustFit, PointsBelowTheLevelJoinOnceTheShellTakesThemIn) {
    // A point below the fit level on the sphere is re-levelled to 100 by the
    // first shell and counted from iteration 1 on; a far one drops to 0.
    Points points = spherePoints({3000, 0, 0}, 1000, 12, 12);
    points.push_back({3000, 1000, 0});
    points.push_back({3000, 9000, 0});
    auto set = work(points);
    std::vector<_FeatScanPoint<double>*> fp = featPoints(*set);
    fp[fp.size() - 2]->level = 50;
    fp[fp.size() - 1]->level = 50;
    _GeoSphere<double> sphere = startSphere();
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, kLevel, 500.0);
    EXPECT_EQ(stat.SampleSize, 145u);
    EXPECT_EQ(fp[fp.size() - 2]->level, 100);
    EXPECT_EQ(fp[fp.size() - 1]->level, 0);
}

TEST(RobustFit, RefusesPointsThatAreNotFeatureScanPoints) {
    auto set = makeSetOfLines({spherePoints({3000, 0, 0}, 1000, 6, 6)});
    _GeoSphere<double> sphere(_GeoPoint<double>(MathVector(1, 2, 3)), 5.0);
    MathStat<double> stat;
    expectThrowWhat<EFeatNotFeatureScanPoint>(
        [&] { _robustFit(*set, sphere, stat, kLevel, 500.0); },
        featParameterWhat("EFeatNotFeatureScanPoint",
                          "Sphere-fit needs the feature scan points of a working copy."));
    EXPECT_EQ(sphere.getRadius(), 5.0);
    EXPECT_EQ(sphere.getCenter()[0], 1.0);
}

TEST(SphereLeastSquares, UsesThePointsAtTheLevelWithinTheBand) {
    // The exact sphere plus points whose deviation or level leaves them out.
    Points points = spherePoints({100, 200, 300}, 700, 6, 6);
    const std::size_t onSphere = points.size();
    points.push_back({5000, 0, 0});
    points.push_back({0, 5000, 0});
    points.push_back({0, 0, 5000});
    auto set = work(points);
    std::vector<_FeatScanPoint<double>*> fp = featPoints(*set);
    fp[onSphere]->deviation = 10.5f;       // beyond the band
    fp[onSphere + 1]->deviation = -11.0f;  // beyond the band, with its sign
    fp[onSphere + 2]->level = kLevel - 1;  // below the level
    fp[0]->deviation = -10.0f;             // on the band: included
    _GeoPoint<double> centre;
    double radius = 0.0;
    ASSERT_EQ(sphereLeastSquares(*set, 10.0, kLevel, centre, radius), 0);
    EXPECT_NEAR(distance(centre.coordinates(), {100, 200, 300}), 0.0, 1e-9);
    EXPECT_NEAR(radius, 700.0, 1e-9);
}

TEST(SphereLeastSquares, FewerThanFourPointsWriteNothing) {
    auto set = work({{1000, 0, 0}, {0, 1000, 0}, {0, 0, 1000}});
    _GeoPoint<double> centre(MathVector(7, 8, 9));
    double radius = 6.0;
    EXPECT_EQ(sphereLeastSquares(*set, 10.0, kLevel, centre, radius), -1);
    EXPECT_EQ(centre[0], 7.0);
    EXPECT_EQ(radius, 6.0);
}

TEST(InvertGaussJordan, InvertsWithoutChangingTheInput) {
    const double M[4][4] = {{4, 1, 0, 2}, {1, 5, 1, 0}, {0, 1, 6, 1}, {2, 0, 1, 7}};
    double copy[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            copy[i][j] = M[i][j];
        }
    }
    double inverse[4][4];
    ASSERT_EQ(invertGaussJordan(4, M, inverse), 0);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double product = 0.0;
            for (int k = 0; k < 4; ++k) {
                product += M[i][k] * inverse[k][j];
            }
            EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 1e-14) << i << ' ' << j;
            EXPECT_EQ(M[i][j], copy[i][j]);
        }
    }
}

TEST(InvertGaussJordan, RefusesZeroNegligibleAndNanPivots) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int n;
        double M[4][4];
    };
    const Case cases[] = {
        {2, {{0, 1}, {1, 0}}},                           // regular, but no row exchanges
        {3, {{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}},          // rank 2
        {3, {{1, 2, 3}, {2, 4 + 1e-15, 6}, {1, 0, 1}}},  // rank 2 up to rounding
        {2, {{nan, 1}, {1, 1}}},                         // not a number
        {0, {{1}}},                                      // no matrix
        {5, {{1}}},                                      // larger than 4 x 4
    };
    for (const Case& c : cases) {
        double inverse[4][4];
        EXPECT_EQ(invertGaussJordan(c.n, c.M, inverse), -1) << c.n;
    }
    const double small[4][4] = {{1e-200, 0}, {0, 3e-200}};
    double inverse[4][4];
    ASSERT_EQ(invertGaussJordan(2, small, inverse), 0);  // the scale does not matter
    EXPECT_DOUBLE_EQ(inverse[0][0], 1e200);
}

}  // namespace
}  // namespace KORV
