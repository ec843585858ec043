#include "RobustPlaneFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FeatPointWalk.h"
#include "FeatTestSupport.h"
#include "FeatThreshold.h"
#include "FeatWorkingCopy.h"
#include "GeoPlane.h"
#include "MathStat.h"
#include "PointMoments.h"
#include "TKExceptions.h"

namespace KORV {
namespace {

using feat_test::expectSameCoordinates;
using feat_test::expectThrowWhat;
using feat_test::featPoints;
using feat_test::featWhat;
using feat_test::makeSetOfLines;
using feat_test::momentsOf;
using feat_test::Points;

constexpr int kLevel = 100;
const std::string kNotFound =
    featWhat("EFeatExceededFitThreshold", "Plane not found after maximal iterations.");
const std::string kNoSolution =
    featWhat("EFeatPlaneVectorNoSolution", "Plane normal vector cannot be solved.");

_GeoPlane<double> startPlane() {
    return _GeoPlane<double>(_GeoPoint<double>(), MathVector(0, 0, 1));
}

// A working copy of the points (one line per row of ten) at the fit level.
std::unique_ptr<_ScanSet<double>> work(const Points& points) {
    std::vector<Points> lines;
    for (std::size_t i = 0; i < points.size(); i += 10) {
        lines.emplace_back(points.begin() + i, points.begin() + std::min(points.size(), i + 10));
    }
    return makeWorkingSet(*makeSetOfLines(lines), kLevel);
}

Points grid(int nx, int ny, double spacing, double z = 0.0) {
    Points points;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            points.push_back({i * spacing, j * spacing, z});
        }
    }
    return points;
}

// Independent reference: least-squares regression z = a x + b y + c, solved from
// the normal equations about the mean in long double (Cramer's rule).
struct Regression {
    double a, b, c;
    MathVector centroid;

    MathVector unitNormal() const {
        const double length = std::sqrt(a * a + b * b + 1.0);
        return MathVector(-a / length, -b / length, 1.0 / length);
    }
    double distance(const MathVector& p) const {
        return std::fabs(a * p.x + b * p.y + c - p.z) / std::sqrt(a * a + b * b + 1.0);
    }
};

Regression regress(const Points& points) {
    long double mx = 0, my = 0, mz = 0;
    for (const MathVector& p : points) {
        mx += p.x;
        my += p.y;
        mz += p.z;
    }
    const long double n = points.size();
    mx /= n;
    my /= n;
    mz /= n;
    long double xx = 0, yy = 0, xy = 0, xz = 0, yz = 0;
    for (const MathVector& p : points) {
        const long double x = p.x - mx, y = p.y - my, z = p.z - mz;
        xx += x * x;
        yy += y * y;
        xy += x * y;
        xz += x * z;
        yz += y * z;
    }
    const long double det = xx * yy - xy * xy;
    const long double a = (xz * yy - yz * xy) / det;
    const long double b = (xx * yz - xy * xz) / det;
    return Regression{
        static_cast<double>(a), static_cast<double>(b), static_cast<double>(mz - a * mx - b * my),
        MathVector(static_cast<double>(mx), static_cast<double>(my), static_cast<double>(mz))};
}

void expectNear(const MathVector& actual, const MathVector& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Deterministic noise in [-1, 1), the same for every test.
class Noise : public feat_test::Noise {
  public:
    Noise() : feat_test::Noise(12345) {}
};

TEST(RobustPlaneFit, ThirteenPointExampleDropsTheRaisedPointInTheSecondPass) {
    Points points = grid(4, 3, 100.0);
    const MathVector raised(300, 200, 100);
    points.push_back(raised);

    // The example's first pass, computed independently: 3 s of about 56.5 and
    // the raised point at about 73.1, the only point beyond 1.5 s.
    const Regression first = regress(points);
    double sum = 0, sumSquares = 0;
    for (const MathVector& p : points) {
        const double d = static_cast<float>(first.distance(p));
        sum += d;
        sumSquares += d * d;
    }
    const double firstSigma = std::sqrt((sumSquares - sum * sum / 13) / 12);
    EXPECT_NEAR(3 * firstSigma, 56.5, 0.05);
    EXPECT_NEAR(first.distance(raised), 73.1, 0.05);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        ASSERT_LE(first.distance(points[i]), 1.5 * firstSigma);
    }

    const auto set = work(points);
    _GeoPlane<double> plane = startPlane();
    MathStat<double> stat;
    _robustPlaneFit(*set, plane, stat, kLevel, 50.0);

    expectNear(plane.getNormal(), MathVector(0, 0, 1), 1e-12);
    expectNear(plane.getLocation().coordinates(), MathVector(150, 100, 0), 1e-9);
    EXPECT_EQ(stat.SampleSize, 12u);
    EXPECT_NEAR(stat.AverageError, 0.0, 1e-9);
    EXPECT_NEAR(stat.MaxError, 0.0, 1e-9);
    EXPECT_EQ(stat.MeanValue, 0.0);

    const auto fitted = featPoints(*set);
    const _FeatScanPoint<double>& last = *fitted.back();
    EXPECT_EQ(last.level, kLevel);  // back at the fit level
    // Still its distance from the first pass's plane.
    EXPECT_NEAR(last.deviation, static_cast<float>(first.distance(raised)), 1e-3);
    for (std::size_t i = 0; i + 1 < fitted.size(); ++i) {
        EXPECT_EQ(fitted[i]->level, kLevel);
        EXPECT_NEAR(fitted[i]->deviation, 0.0, 1e-9);
    }
}

TEST(RobustPlaneFit, ExactPlaneIsAcceptedAtItsCentroid) {
    const Points points = {{0, 0, 5},     {1000, 0, 5}, {0, 700, 5},   {1000, 700, 5},
                           {250, 100, 5}, {30, 650, 5}, {999, 333, 5}, {-400, -20, 5}};
    const auto set = work(points);
    _GeoPlane<double> plane = startPlane();
    MathStat<double> stat;
    _robustPlaneFit(*set, plane, stat, kLevel, 1.0);
    expectNear(plane.getNormal(), MathVector(0, 0, 1), 1e-15);
    const Regression reference = regress(points);
    expectNear(plane.getLocation().coordinates(), reference.centroid, 1e-9);
    EXPECT_EQ(plane.getLocation().coordinates().z, 5.0);
    EXPECT_EQ(stat.SampleSize, points.size());
    EXPECT_EQ(stat.OneSigmaError, 0.0);
}

TEST(RobustPlaneFit, NoisyTiltedPlaneMatchesTheLeastSquaresRegression) {
    // Near the origin and far from it: the result must not depend on where the
    // scan lies.
    for (const double offset : {0.0, 2e6}) {
        Noise noise;
        Points points;
        for (int j = 0; j < 40; ++j) {
            for (int i = 0; i < 40; ++i) {
                const double x = offset + i * 50.0 + 7.0 * noise.next();
                const double y = offset - j * 45.0 + 7.0 * noise.next();
                points.push_back({x, y, 0.3 * x - 0.2 * y + 1000.0 + noise.next()});
            }
        }
        const Regression reference = regress(points);
        const auto set = work(points);
        _GeoPlane<double> plane = startPlane();
        MathStat<double> stat;
        _robustPlaneFit(*set, plane, stat, kLevel, 500.0);

        const MathVector normal = plane.getNormal();
        const MathVector expected = reference.unitNormal();
        EXPECT_NEAR(normal.x, expected.x, 1e-9 * std::fabs(expected.x)) << offset;
        EXPECT_NEAR(normal.y, expected.y, 1e-9 * std::fabs(expected.y)) << offset;
        EXPECT_NEAR(normal.z, expected.z, 1e-9 * std::fabs(expected.z)) << offset;
        const MathVector& location = plane.getLocation().coordinates();
        EXPECT_NEAR(location.x, reference.centroid.x, 1e-9 * (std::fabs(offset) + 1000)) << offset;
        EXPECT_NEAR(location.y, reference.centroid.y, 1e-9 * (std::fabs(offset) + 1000)) << offset;
        EXPECT_NEAR(location.z, reference.centroid.z, 1e-9 * (std::fabs(offset) + 1000)) << offset;

        // Statistics of the float distances from the reference plane.
        double sum = 0, maxDistance = 0;
        for (const MathVector& p : points) {
            const double d = reference.distance(p);
            sum += d;
            maxDistance = std::max(maxDistance, d);
        }
        EXPECT_EQ(stat.SampleSize, points.size());
        EXPECT_NEAR(stat.AverageError, sum / static_cast<double>(points.size()), 1e-4);
        EXPECT_NEAR(stat.MaxError, maxDistance, 1e-4);
        EXPECT_EQ(stat.MaxValue, stat.MaxError);
        EXPECT_LE(stat.MinValue, stat.AverageError);
    }
}

TEST(RobustPlaneFit, NormalPointsIntoThePositiveHalfOfTheDominantAxis) {
    struct Case {
        MathVector normal;  // of the points' plane, any sign
        MathVector expected;
    };
    const Case cases[] = {
        {{0, 0, -1}, {0, 0, 1}},
        {{-1, 0, 0}, {1, 0, 0}},
        {{0, -1, 0}, {0, 1, 0}},
        {{1, -1, -1.5}, MathVector(-1, 1, 1.5) / std::sqrt(4.25)},              // z dominant
        {{-1, 0.5, 0}, MathVector(1, -0.5, 0) / std::sqrt(1.25)},               // x dominant
        {{0.6, -0.79, 0.1}, MathVector(-0.6, 0.79, -0.1) / std::sqrt(0.9941)},  // y dominant
    };
    for (const Case& c : cases) {
        // Two directions in the plane, spanned unevenly so no axis ties.
        MathVector u = c.normal.cross(MathVector(0.3, 0.5, 0.7));
        u.normalize();
        MathVector v = c.normal.cross(u);
        v.normalize();
        Points points;
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 4; ++j) {
                points.push_back(u * (i * 100.0) + v * (j * 70.0) + MathVector(10, 20, 30));
            }
        }
        const auto set = work(points);
        _GeoPlane<double> plane = startPlane();
        MathStat<double> stat;
        _robustPlaneFit(*set, plane, stat, kLevel, 1.0);
        expectNear(plane.getNormal(), c.expected, 1e-12);
    }
}

TEST(RobustPlaneFit, TiedCofactorsHaveNoSolution) {
    // C00 and C11 are equal and larger than C22: no axis is strictly dominant.
    const Points points = {
        {1000, 1000, 0}, {-1000, 1000, 0}, {1000, -1000, 0}, {-1000, -1000, 0}, {0, 0, 5000}};
    const auto set = work(points);
    _GeoPlane<double> plane = startPlane();
    MathStat<double> stat;
    expectThrowWhat<EFeatPlaneVectorNoSolution>(
        [&] { _robustPlaneFit(*set, plane, stat, kLevel, 10.0); }, kNoSolution);
}

TEST(RobustPlaneFit, TooFewPointsDoubleTheThresholdUntilThePassesRunOut) {
    // Two points: every pass finds fewer than three, t runs 10 ... 160.
    const auto two = work({{0, 0, 0}, {100, 0, 0}});
    _GeoPlane<double> plane = startPlane();
    MathStat<double> stat;
    expectThrowWhat<EFeatExceededFitThreshold>(
        [&] { _robustPlaneFit(*two, plane, stat, kLevel, 10.0); }, kNotFound);
    EXPECT_EQ(stat.SampleSize, 0u);  // never written

    // Points whose deviation on entry keeps them out until t has grown past it:
    // t is 10, 20, 40, 80, 160 in the five passes; the gather test is strict.
    struct Case {
        float entryDeviation;
        bool found;
    };
    const Case cases[] = {
        {9.99f, true},    // first pass
        {15.0f, true},    // second pass
        {159.0f, true},   // fifth pass
        {160.0f, false},  // equal to the fifth pass's t: never gathered
        {1e6f, false},
    };
    for (const Case& c : cases) {
        const auto set = work({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}});
        for (auto* point : featPoints(*set)) {
            point->deviation = c.entryDeviation;
        }
        _GeoPlane<double> fitted = startPlane();
        MathStat<double> fitStat;
        if (c.found) {
            _robustPlaneFit(*set, fitted, fitStat, kLevel, 10.0);
            EXPECT_EQ(fitStat.SampleSize, 4u) << c.entryDeviation;
        } else {
            expectThrowWhat<EFeatExceededFitThreshold>(
                [&] { _robustPlaneFit(*set, fitted, fitStat, kLevel, 10.0); }, kNotFound);
        }
    }
}

TEST(RobustPlaneFit, DistanceEqualToTheBandIsCounted) {
    // The grid is fitted; the extra point is kept out of the gather by its
    // deviation on entry and only measured. t = 10, band 30.
    struct Case {
        double z;
        unsigned sampleSize;
        double maxError;
    };
    const Case cases[] = {
        {30.0, 101, 30.0}, {30.5, 100, 0.0},  // beyond the band
    };
    for (const Case& c : cases) {
        Points points = grid(10, 10, 100.0);
        points.push_back({450, 450, c.z});
        const auto set = work(points);
        featPoints(*set).back()->deviation = 1000.0f;
        _GeoPlane<double> plane = startPlane();
        MathStat<double> stat;
        _robustPlaneFit(*set, plane, stat, kLevel, 10.0);
        EXPECT_EQ(stat.SampleSize, c.sampleSize) << c.z;
        EXPECT_EQ(stat.MaxError, c.maxError) << c.z;
        EXPECT_EQ(featPoints(*set).back()->deviation, static_cast<float>(c.z));
    }
}

TEST(RobustPlaneFit, FittedPointBeyondTheBandIsDemotedAndTheNextPassFitsWithoutIt) {
    // The outlier at the grid's centre lifts the first plane by 2000 / 101, so
    // every grid point lies within the band 3 t and 3 s is 0; the outlier was
    // fitted but lies beyond the band, so that plane is not accepted. The grid
    // points sit at 19.8 from it, not below t = 10: the second pass gathers
    // nothing and t doubles; the third fits the grid alone.
    Points points = grid(10, 10, 100.0);
    const MathVector spike(450, 450, 2000);
    points.push_back(spike);
    const Regression first = regress(points);
    ASSERT_NEAR(first.distance(points[0]), 2000.0 / 101, 1e-9);
    const auto set = work(points);
    _GeoPlane<double> plane = startPlane();
    MathStat<double> stat;
    _robustPlaneFit(*set, plane, stat, kLevel, 10.0);
    expectNear(plane.getNormal(), MathVector(0, 0, 1), 1e-12);
    expectNear(plane.getLocation().coordinates(), MathVector(450, 450, 0), 1e-9);
    EXPECT_EQ(stat.SampleSize, 100u);
    EXPECT_EQ(stat.MaxError, 0.0);
    const auto* outlier = featPoints(*set).back();
    EXPECT_EQ(outlier->level, kLevel);
    // Its distance from the first plane, the last that measured it.
    EXPECT_NEAR(outlier->deviation, first.distance(spike), 1e-3);
}

TEST(RobustPlaneFit, SpikeBeyondTheBandNeverTiltsThePlane) {
    // 400 points on z = 0 and one spike; t = 500, band 1500. A spike within
    // the band is part of the fit by design; one beyond it is left out,
    // however far it pulled the first plane.
    struct Case {
        double height;
        bool fitted;
    };
    const Case cases[] = {
        {1500.0, true},  // within the band: fitted and counted
        {2000.0, false}, {3000.0, false}, {5000.0, false}, {10000.0, false},
    };
    for (const Case& c : cases) {
        Points points = grid(20, 20, 100.0);
        const MathVector spike(400, 1300, c.height);  // off the centre: no tie of cofactors
        points.push_back(spike);
        const auto set = work(points);
        _GeoPlane<double> plane = startPlane();
        MathStat<double> stat;
        _robustPlaneFit(*set, plane, stat, kLevel, 500.0);
        if (c.fitted) {
            const Regression all = regress(points);
            expectNear(plane.getNormal(), all.unitNormal(), 1e-12);
            EXPECT_EQ(stat.SampleSize, 401u) << c.height;
        } else {
            expectNear(plane.getNormal(), MathVector(0, 0, 1), 1e-12);
            EXPECT_NEAR(plane.getLocation().coordinates().z, 0.0, 1e-9) << c.height;
            EXPECT_EQ(stat.MaxError, 0.0) << c.height;
        }
        for (const auto* point : featPoints(*set)) {
            EXPECT_EQ(point->level, kLevel) << c.height;
        }
    }
}

// Rows of 30 points of a noisy tilted plane far from the origin, with a spike
// that a pass demotes.
std::unique_ptr<_ScanSet<double>> noisyPlaneWithSpike() {
    Noise noise;
    Points points;
    for (int j = 0; j < 30; ++j) {
        for (int i = 0; i < 30; ++i) {
            points.push_back({1e6 + i * 50.0, j * 40.0, 0.02 * i - 0.01 * j + 3.0 * noise.next()});
        }
    }
    points.push_back({1e6 + 700.0, 300.0, 1200.0});
    std::vector<Points> lines;
    for (std::size_t i = 0; i < points.size(); i += 30) {
        lines.emplace_back(points.begin() + i, points.begin() + std::min(points.size(), i + 30));
    }
    return makeSetOfLines(lines);
}

// A fit and the working copy it left.
struct FitResult {
    std::unique_ptr<_ScanSet<double>> work;
    _GeoPlane<double> plane = startPlane();
    MathStat<double> stat;
};

void expectSameFit(const FitResult& a, const FitResult& b) {
    expectSameCoordinates(a.plane.getNormal(), b.plane.getNormal());
    expectSameCoordinates(a.plane.getLocation().coordinates(), b.plane.getLocation().coordinates());
    feat_test::expectSameStat(a.stat, b.stat);
    const auto pa = featPoints(*a.work), pb = featPoints(*b.work);
    ASSERT_EQ(pa.size(), pb.size());
    for (std::size_t i = 0; i < pa.size(); ++i) {
        EXPECT_EQ(pa[i]->deviation, pb[i]->deviation) << i;
        EXPECT_EQ(pa[i]->level, pb[i]->level) << i;
    }
}

TEST(RobustPlaneFit, AFirstPassMadeWhileCopyingGivesTheSameFit) {
    // Every pass after the first still walks the set, and the result is the
    // same bit for bit: with t = 20 the spike is set aside and the next pass
    // accepted; with t = 4 the noise (3 s > t) also demotes points.
    const auto source = noisyPlaneWithSpike();
    const PointMoments everyPoint = momentsOf(*source);
    PointMoments fewer = everyPoint;
    fewer.n -= 1;  // moments of other points: the fit walks the copy itself

    for (const double t : {20.0, 4.0}) {
        FitResult walked;
        walked.work = makeWorkingSet(*source, kLevel);
        _robustPlaneFit(*walked.work, walked.plane, walked.stat, kLevel, t);
        EXPECT_LT(walked.stat.SampleSize, 30u * 30u + 1u) << t;  // the spike was left out

        FitResult summed;
        PointMoments copied;
        summed.work = makeWorkingSet(*source, kLevel, [&](const _ScanLine<double>& line) {
            feat_detail::addLinePositions(line, copied);
        });
        _robustPlaneFit(*summed.work, summed.plane, summed.stat, kLevel, t, &copied);
        expectSameFit(walked, summed);

        for (const PointMoments& given : {everyPoint, fewer}) {
            FitResult first;
            PlaneFirstPass<double> pass(given, kLevel, t);
            first.work = makeWorkingSet(*source, kLevel,
                                        [&](const _ScanLine<double>& line) { pass.addLine(line); });
            EXPECT_EQ(pass.done(), given.n == everyPoint.n) << t;
            _robustPlaneFit(*first.work, first.plane, first.stat, pass);
            expectSameFit(walked, first);
        }
    }
}

TEST(RobustPlaneFit, AFirstPassMadeWhileCopyingMeasuresTheCopyAgainstTheFirstPlane) {
    // After the copy every point holds its distance from the plane of all the
    // points, the spike is set aside; the source is untouched.
    const auto source = noisyPlaneWithSpike();
    const PointMoments everyPoint = momentsOf(*source);
    PlaneFirstPass<double> pass(everyPoint, kLevel, 20.0);
    const auto copy =
        makeWorkingSet(*source, kLevel, [&](const _ScanLine<double>& line) { pass.addLine(line); });
    ASSERT_TRUE(pass.done());

    const MathVector& n = pass.plane().getNormal();
    const MathVector c = everyPoint.mean();
    const auto points = featPoints(*copy);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const MathVector p = points[i]->position.coordinates();
        const double distance = std::fabs((p - c).dot(n));
        EXPECT_NEAR(points[i]->deviation, distance, 1e-6 * (1.0 + distance)) << i;
        EXPECT_EQ(points[i]->level, distance > 60.0 ? kLevel - 1 : kLevel) << i;
    }
    EXPECT_EQ(points.back()->level, kLevel - 1);  // the spike
    EXPECT_EQ(pass.sums().strays, 1u);
    EXPECT_EQ(pass.sums().distances.n, points.size() - 1);
}

TEST(RobustPlaneFit, WithoutAFirstPlaneTheFitMakesItsOwnFirstPass) {
    // Two points: no first plane, the copy stays fresh, and the fit fails as
    // the walking fit does.
    const auto source = makeSetOfLines({Points{{0, 0, 0}, {10, 0, 1}}});
    PlaneFirstPass<double> pass(momentsOf(*source), kLevel, 20.0);
    const auto copy =
        makeWorkingSet(*source, kLevel, [&](const _ScanLine<double>& line) { pass.addLine(line); });
    EXPECT_FALSE(pass.done());
    for (const auto* point : featPoints(*copy)) {
        EXPECT_EQ(point->deviation, 0.0f);
        EXPECT_EQ(point->level, kLevel);
    }
    _GeoPlane<double> plane = startPlane();
    MathStat<double> stat;
    expectThrowWhat<EFeatExceededFitThreshold>([&] { _robustPlaneFit(*copy, plane, stat, pass); },
                                               kNotFound);
}

TEST(RobustPlaneFit, AFirstPassWithoutAPlaneNormalFailsAsTheFitDoes) {
    // Collinear points have no plane normal: the first pass fails at once, with
    // the fit's text.
    const auto source = makeSetOfLines({Points{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}});
    expectThrowWhat<EFeatPlaneVectorNoSolution>(
        [&] { PlaneFirstPass<double> pass(momentsOf(*source), kLevel, 20.0); }, kNoSolution);
    const auto copy = makeWorkingSet(*source, kLevel);
    _GeoPlane<double> plane = startPlane();
    MathStat<double> stat;
    expectThrowWhat<EFeatPlaneVectorNoSolution>(
        [&] { _robustPlaneFit(*copy, plane, stat, kLevel, 20.0); }, kNoSolution);
}

// Restores the system plane threshold when a test ends.
class SystemPlaneThreshold : public ::testing::Test {
  protected:
    void TearDown() override {
        FeatSystemPlaneFitThreshold::instance()->setValue(FeatSystemPlaneFitThreshold::kDefault);
    }
};

TEST_F(SystemPlaneThreshold, NonPositiveThresholdUsesTheSystemValue) {
    // One point at 1400 from the grid's plane, kept out of the gather: the band
    // 3 t counts it for t = 500 (3 s is then about 418, accepted), not for 250.
    auto sampleSize = [](double threshold) {
        Points points = grid(10, 10, 100.0);
        points.push_back({450, 450, 1400});
        const auto set = work(points);
        featPoints(*set).back()->deviation = 1e6f;
        _GeoPlane<double> plane = startPlane();
        MathStat<double> stat;
        _robustPlaneFit(*set, plane, stat, kLevel, threshold);
        return stat.SampleSize;
    };
    struct Case {
        double threshold;
        unsigned sampleSize;
    };
    const Case cases[] = {
        {500.0, 101}, {250.0, 100},
        {0.0, 101},  // the system value 500
        {-5.0, 101},  {std::numeric_limits<double>::quiet_NaN(), 101},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sampleSize(c.threshold), c.sampleSize) << c.threshold;
    }
    FeatSystemPlaneFitThreshold::instance()->setValue(250.0);
    EXPECT_EQ(sampleSize(0.0), 100u);
}

TEST(RobustPlaneFit, SuccessBringsEveryPointFromTheOutlierLevelUpToTheFitLevel) {
    Points points = grid(5, 4, 100.0);
    points.push_back({50, 50, 1e4});   // level L - 1 on entry: not fitted, raised at the end
    points.push_back({60, 60, -1e4});  // level L - 2: untouched
    const auto set = work(points);
    auto fitted = featPoints(*set);
    fitted[3]->level = kLevel + 50;  // above L: takes part, ends at L
    fitted[20]->level = kLevel - 1;
    fitted[21]->level = kLevel - 2;
    fitted[20]->deviation = 7.0f;
    fitted[21]->deviation = 8.0f;

    _GeoPlane<double> plane = startPlane();
    MathStat<double> stat;
    _robustPlaneFit(*set, plane, stat, kLevel, 10.0);
    EXPECT_EQ(stat.SampleSize, 20u);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(fitted[i]->level, kLevel) << i;
    }
    EXPECT_EQ(fitted[21]->level, kLevel - 2);
    EXPECT_EQ(fitted[20]->deviation, 7.0f);  // not measured
    EXPECT_EQ(fitted[21]->deviation, 8.0f);
}

TEST(RobustPlaneFit, PassWithoutTwoPointsInTheBandIsNotAccepted) {
    // A saddle: its least-squares plane leaves every point at 250 / sqrt(1.5)
    // (about 204.1). With t = 10 or 60 the band (30, 180) holds none of them:
    // the pass has no statistics and is not accepted (a reported flatness of 0
    // would be false); the points it fitted lie beyond the band and are
    // demoted, so no later pass has anything to fit and the fit fails.
    const Points saddle = {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {1000, 1000, 1000}};
    const double distance = 250.0 / std::sqrt(1.5);
    for (double threshold : {10.0, 60.0}) {
        const auto set = work(saddle);
        _GeoPlane<double> plane = startPlane();
        MathStat<double> stat;
        expectThrowWhat<EFeatExceededFitThreshold>(
            [&] { _robustPlaneFit(*set, plane, stat, kLevel, threshold); }, kNotFound);
        EXPECT_EQ(stat.SampleSize, 0u);
        expectNear(plane.getNormal(), regress(saddle).unitNormal(), 1e-12);
        for (const auto* point : featPoints(*set)) {
            EXPECT_EQ(point->level, kLevel - 1) << threshold;
            EXPECT_NEAR(point->deviation, distance, 1e-3);
        }
    }
    {
        // With t = 70 the band 210 holds all four: accepted with true statistics.
        const auto set = work(saddle);
        _GeoPlane<double> plane = startPlane();
        MathStat<double> stat;
        _robustPlaneFit(*set, plane, stat, kLevel, 70.0);
        EXPECT_EQ(stat.SampleSize, 4u);
        EXPECT_NEAR(stat.AverageError, distance, 1e-3);
        EXPECT_NEAR(stat.MaxError, distance, 1e-3);
        EXPECT_EQ(stat.OneSigmaError, 0.0);
    }
}

TEST(RobustPlaneFit, FailureLeavesTheDemotedPointsAtTheOutlierLevel) {
    // Six scattered points, t = 10: the first pass gives 3 s above t and
    // demotes all but two, which no later pass can fit.
    const Points points = {{-48.8, -6.8, 35.0}, {24.0, -29.2, -32.3}, {9.0, 24.3, 0.1},
                           {76.5, 55.3, -0.0},  {-1.6, 4.8, 5.0},     {47.9, 84.7, -5.5}};
    const auto set = work(points);
    _GeoPlane<double> plane = startPlane();
    MathStat<double> stat;
    expectThrowWhat<EFeatExceededFitThreshold>(
        [&] { _robustPlaneFit(*set, plane, stat, kLevel, 10.0); }, kNotFound);
    int demoted = 0;
    for (const auto* point : featPoints(*set)) {
        EXPECT_TRUE(point->level == kLevel || point->level == kLevel - 1);
        demoted += point->level == kLevel - 1;
    }
    EXPECT_EQ(demoted, 4);
    // The plane and statistics of the first pass, the last that completed.
    const Regression first = regress(points);
    expectNear(plane.getNormal(), first.unitNormal(), 1e-12);
    EXPECT_EQ(stat.SampleSize, 6u);
    EXPECT_GT(3 * stat.OneSigmaError, 10.0);
}

TEST(RobustPlaneFit, LowestLevelIsRefused) {
    const auto set = work(grid(3, 3, 10.0));
    _GeoPlane<double> plane = startPlane();
    MathStat<double> stat;
    expectThrowWhat<EFeatFeatureNotFound>(
        [&] { _robustPlaneFit(*set, plane, stat, std::numeric_limits<int>::min(), 1.0); },
        featWhat("EFeatFeatureNotFound", "Plane-fit level leaves no level for outliers"));
}

TEST(PlaneResidualStats, FewerThanTwoPointsInTheBandLeaveTheStatistics) {
    const auto set = work({{0, 0, 1}, {0, 0, 50}, {0, 0, -70}, {0, 0, 3}});
    auto points = featPoints(*set);
    points[3]->level = kLevel - 1;
    points[3]->deviation = 9.0f;
    MathStat<double> stat;
    stat.SampleSize = 77;
    stat.AverageError = 7.0;
    const _GeoPlane<double> plane(_GeoPoint<double>(), MathVector(0, 0, 1));
    EXPECT_EQ(planeResidualStats(*set, kLevel, 10.0, plane, stat), -1.0);
    EXPECT_EQ(stat.SampleSize, 77u);
    EXPECT_EQ(stat.AverageError, 7.0);
    // Every point of the level has its distance, inside the band or not.
    EXPECT_EQ(points[0]->deviation, 1.0f);
    EXPECT_EQ(points[1]->deviation, 50.0f);
    EXPECT_EQ(points[2]->deviation, 70.0f);
    EXPECT_EQ(points[3]->deviation, 9.0f);  // below the level
}

TEST(PlaneResidualStats, WritesTheBandStatistics) {
    const auto set = work({{0, 0, 1}, {0, 0, -4}, {5, 5, 2}, {0, 0, 30}, {1, 1, 10}});
    const _GeoPlane<double> plane(_GeoPoint<double>(), MathVector(0, 0, 1));
    MathStat<double> stat;
    stat.MeanValue = 5.0;
    // band 10: distances 1, 4, 2, 10 (30 is out); sample deviation with n - 1
    const double average = 17.0 / 4;
    const double sigma = std::sqrt((1 + 16 + 4 + 100 - 4 * average * average) / 3);
    EXPECT_DOUBLE_EQ(planeResidualStats(*set, kLevel, 10.0, plane, stat), sigma);
    EXPECT_EQ(stat.SampleSize, 4u);
    EXPECT_EQ(stat.MaxValue, 10.0);
    EXPECT_EQ(stat.MinValue, 1.0);
    EXPECT_EQ(stat.MeanValue, 0.0);
    EXPECT_DOUBLE_EQ(stat.AverageError, average);
    EXPECT_DOUBLE_EQ(stat.OneSigmaError, sigma);
    EXPECT_EQ(stat.MaxError, 10.0);
}

TEST(PlaneResidualStats, DemotesOnlyTheFittedPointsBeyondTheBand) {
    // band 10, gather limit 5: the points at 30 and 40 lie beyond the band;
    // only the one whose deviation on entry was below 5 had been fitted.
    const auto set = work({{0, 0, 1}, {0, 0, 2}, {0, 0, 30}, {0, 0, 40}, {0, 0, 3}});
    auto points = featPoints(*set);
    points[3]->deviation = 5.0f;  // not below the limit: not fitted
    points[4]->deviation = -4.0f;
    const _GeoPlane<double> plane(_GeoPoint<double>(), MathVector(0, 0, 1));
    MathStat<double> stat;
    PlaneBandStrays strays{5.0, kLevel - 1};
    planeResidualStats(*set, kLevel, 10.0, plane, stat, &strays);
    EXPECT_EQ(strays.count, 1u);
    const int levels[] = {kLevel, kLevel, kLevel - 1, kLevel, kLevel};
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i]->level, levels[i]) << i;
    }
    EXPECT_EQ(points[2]->deviation, 30.0f);
    EXPECT_EQ(stat.SampleSize, 3u);
}

TEST(PlaneResidualStats, RoundingBelowZeroVarianceCountsAsZero) {
    // Equal distances: find a count for which the running sums give a negative
    // variance, as the formula computes it, and check that it reads as 0.
    const float d = 0.1f;
    std::size_t count = 0;
    for (std::size_t n = 3; n < 2000 && count == 0; ++n) {
        double sum = 0, sumSquares = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += d;
            sumSquares += static_cast<double>(d) * d;
        }
        const double j = static_cast<double>(n);
        const double average = sum / j;
        if ((sumSquares - j * average * average) / (j - 1) < 0.0) {
            count = n;
        }
    }
    ASSERT_GT(count, 0u) << "no negative rounding found";
    Points points;
    for (std::size_t i = 0; i < count; ++i) {
        points.push_back({static_cast<double>(i), 0, static_cast<double>(d)});
    }
    const auto set = work(points);
    const _GeoPlane<double> plane(_GeoPoint<double>(), MathVector(0, 0, 1));
    MathStat<double> stat;
    EXPECT_EQ(planeResidualStats(*set, kLevel, 1.0, plane, stat), 0.0);
    EXPECT_EQ(stat.OneSigmaError, 0.0);
    EXPECT_EQ(stat.SampleSize, count);
}

TEST(SolvePlaneNormal, TakesTheStrictlyDominantDiagonalCofactor) {
    struct Case {
        double sxx, syy, szz, sxy, sxz, syz;
        MathVector expected;
    };
    const Case cases[] = {
        // points in z = 0: C22 = Sxx Syy - Sxy^2 dominates
        {4, 9, 0, 1, 0, 0, {0, 0, 1}},
        // in x = 0 and y = 0
        {0, 4, 9, 0, 0, 1, {1, 0, 0}},
        {4, 0, 9, 0, 1, 0, {0, 1, 0}},
        // z = x / 2 over x, y in {-1, 1}: C22 = 16 > C00 = 4 > C11 = 0
        {4, 4, 1, 0, 2, 0, {-0.5, 0, 1}},
        // x = y / 2 + z / 5 over y, z in {-1, 1}: C00 = 16 > C11 = 4 > C22 = 0.64
        {1.16, 4, 4, 2, 0.8, 0, {1, -0.5, -0.2}},
    };
    for (const Case& c : cases) {
        MathVector normal(7, 7, 7);
        solvePlaneNormal(c.sxx, c.syy, c.szz, c.sxy, c.sxz, c.syz, normal);
        expectNear(normal, c.expected, 1e-12);
    }
}

TEST(SolvePlaneNormal, WithoutAStrictlyDominantCofactorThrows) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double sxx, syy, szz, sxy, sxz, syz;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},        // all cofactors zero: one position
        {1, 1, 1, 0, 0, 0},        // three equal
        {1, 1, 2, 0, 0, 0},        // C00 = C11 = 2 > C22 = 1
        {3, 1, 1, 0, 0, 0},        // C11 = C22 = 3 > C00 = 1
        {nan, 1, 1, 0, 0, 0},      // not a number
        {1e3, 1e3, 0, 1e3, 0, 0},  // points on a line: every cofactor zero
    };
    for (const Case& c : cases) {
        MathVector normal(7, 7, 7);
        expectThrowWhat<EFeatPlaneVectorNoSolution>(
            [&] { solvePlaneNormal(c.sxx, c.syy, c.szz, c.sxy, c.sxz, c.syz, normal); },
            kNoSolution);
        EXPECT_EQ(normal.x, 7.0);
    }
}

}  // namespace
}  // namespace KORV
