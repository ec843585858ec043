#include "RobustLineFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "FeatTestSupport.h"
#include "FeatThreshold.h"
#include "FeatWorkingCopy.h"
#include "GeoLine.h"
#include "MathStat.h"
#include "TKExceptions.h"

namespace KORV {
namespace {

using feat_test::expectThrowWhat;
using feat_test::featPoints;
using feat_test::featWhat;
using feat_test::makeSetOfLines;
using feat_test::Points;

constexpr int kLevel = 100;
const std::string kNotFound =
    featWhat("EFeatExceededFitThreshold", "Line not found after maximal iterations.");
const std::string kExhausted = featWhat(
    "EFeatExceededFitThreshold",
    "Line-fit failed after data points exhausted. Minimal of two (2) data points are needed.");
const std::string kSingular =
    featWhat("EFeatExceededFitThreshold", "Line-fit failed because of singularity in point data.");

// A working copy holding one scan line of the points, at the fit level.
struct Profile {
    std::unique_ptr<_ScanSet<double>> set;
    const _ScanLine<double>* line;
    std::vector<_FeatScanPoint<double>*> points;
};

Profile profile(const Points& points) {
    Profile p;
    p.set = makeWorkingSet(*makeSetOfLines({points}), kLevel);
    p.line = p.set->surfaces[0]->frames[0]->scanLine;
    p.points = featPoints(*p.set);
    return p;
}

_GeoLine<double> startLine() {
    return _GeoLine<double>(_GeoPoint<double>(MathVector(-1, -2, -3)), MathVector(0, 0, 1));
}

void expectNear(const MathVector& actual, const MathVector& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

const Points kSix = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}, {500, 0, 40}};

TEST(RobustLineFit, FewerThanTwoPointsAllowNoPass) {
    for (const Points& points : {Points{}, Points{{5, 5, 5}}}) {
        Profile p = profile(points);
        _GeoLine<double> line = startLine();
        MathStat<double> stat;
        stat.SampleSize = 9;
        expectThrowWhat<EFeatExceededFitThreshold>(
            [&] { _robustLineFit(*p.line, line, stat, kLevel, 10.0); }, kNotFound);
        EXPECT_EQ(line.getLocation().coordinates().x, -1.0);  // not written
        EXPECT_EQ(line.getDirection().z, 1.0);
        EXPECT_EQ(stat.SampleSize, 9u);
    }
}

TEST(RobustLineFit, CollinearPointsAreFittedInOnePass) {
    Profile p = profile({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}});
    _GeoLine<double> line = startLine();
    MathStat<double> stat;
    stat.MeanValue = 3.0;
    _robustLineFit(*p.line, line, stat, kLevel, 10.0);
    expectNear(line.getDirection(), MathVector(1, 0, 0), 0.0);
    expectNear(line.getLocation().coordinates(), MathVector(150, 0, 0), 0.0);
    EXPECT_EQ(stat.SampleSize, 4u);
    EXPECT_EQ(stat.MeanValue, 0.0);
    EXPECT_EQ(stat.MaxValue, 0.0);
    EXPECT_EQ(stat.MinValue, 0.0);
    EXPECT_EQ(stat.AverageError, 0.0);
    EXPECT_EQ(stat.OneSigmaError, 0.0);
    EXPECT_EQ(stat.MaxError, 0.0);
}

TEST(RobustLineFit, DirectionPointsIntoThePositiveHalfOfItsAxis) {
    Profile p = profile({{300, 10, 0}, {200, 10, 0}, {100, 10, 0}, {0, 10, 0}});
    _GeoLine<double> line = startLine();
    MathStat<double> stat;
    _robustLineFit(*p.line, line, stat, kLevel, 10.0);
    expectNear(line.getDirection(), MathVector(1, 0, 0), 0.0);

    Profile q = profile({{0, 0, 40}, {0, 0, 30}, {0, 0, 20}});
    _robustLineFit(*q.line, line, stat, kLevel, 10.0);
    expectNear(line.getDirection(), MathVector(0, 0, 1), 0.0);
}

TEST(RobustLineFit, WorstPointIsRemovedUntilTheAverageIsWithinTheThreshold) {
    // t = 2: the first pass has one distance within 2, so A stays 3 and stat is
    // not written; the raised point, which set the overall maximum, is removed;
    // the second pass fits the five collinear points.
    Profile p = profile(kSix);
    _GeoLine<double> line = startLine();
    MathStat<double> stat;
    _robustLineFit(*p.line, line, stat, kLevel, 2.0);
    expectNear(line.getLocation().coordinates(), MathVector(200, 0, 0), 1e-9);
    expectNear(line.getDirection(), MathVector(1, 0, 0), 1e-12);
    EXPECT_EQ(stat.SampleSize, 5u);
    EXPECT_NEAR(stat.AverageError, 0.0, 1e-9);
}

TEST(RobustLineFit, FirstPassIsAcceptedWhenItsAverageIsWithinTheThreshold) {
    // t = 10: A of about 5.7 in the first pass; the line through the centroid
    // of all six is tilted by the raised point, which lies outside the band.
    Profile p = profile(kSix);
    _GeoLine<double> line = startLine();
    MathStat<double> stat;
    _robustLineFit(*p.line, line, stat, kLevel, 10.0);
    expectNear(line.getLocation().coordinates(), MathVector(250, 0, 40.0 / 6), 1e-9);
    EXPECT_GT(line.getDirection().z, 0.01);
    EXPECT_NEAR(stat.AverageError, 5.7, 0.05);

    // The statistics are those of the distances within t, computed here from
    // the fitted line; the raised point is not among them.
    double sum = 0, sumSquares = 0, maxDistance = 0;
    unsigned inBand = 0;
    for (const MathVector& q : kSix) {
        const MathVector& l = line.getLocation().coordinates();
        const MathVector& u = line.getDirection();
        const MathVector r = q - l;
        const MathVector off = r - u * r.dot(u);
        const double d = static_cast<float>(std::sqrt(off.dot(off)));
        if (q.x == 500) {
            EXPECT_GT(d, 10.0);
        }
        if (d <= 10.0) {
            ++inBand;
            sum += d;
            sumSquares += d * d;
            maxDistance = std::max(maxDistance, d);
        }
    }
    EXPECT_EQ(stat.SampleSize, inBand);
    EXPECT_GE(inBand, 4u);
    EXPECT_NEAR(stat.AverageError, sum / inBand, 1e-9);
    EXPECT_NEAR(stat.OneSigmaError, std::sqrt((sumSquares - sum * sum / inBand) / (inBand - 1)),
                1e-6);
    EXPECT_NEAR(stat.MaxError, maxDistance, 1e-9);
    EXPECT_EQ(stat.MaxValue, stat.MaxError);
}

TEST(RobustLineFit, PointsAtOnePositionAreSingular) {
    Profile p = profile({{5, 5, 5}, {5, 5, 5}});
    _GeoLine<double> line = startLine();
    MathStat<double> stat;
    expectThrowWhat<EFeatExceededFitThreshold>(
        [&] { _robustLineFit(*p.line, line, stat, kLevel, 10.0); }, kSingular);
    // The location of the failing pass was written.
    expectNear(line.getLocation().coordinates(), MathVector(5, 5, 5), 0.0);
}

TEST(RobustLineFit, PointsThatCoincideUpToRoundingAreSingular) {
    // Two points one rounding step apart far from the origin have no direction
    // of their own; 1e-3 apart they have one.
    const double far = 1e6;
    struct Case {
        double apart;
        bool singular;
    };
    const Case cases[] = {
        {std::nextafter(far, 2 * far) - far, true},  // one rounding step
        {1e-3, false},
    };
    for (const Case& c : cases) {
        Profile p = profile({{far, far, far}, {far, far + c.apart, far + c.apart}});
        _GeoLine<double> line = startLine();
        MathStat<double> stat;
        if (c.singular) {
            expectThrowWhat<EFeatExceededFitThreshold>(
                [&] { _robustLineFit(*p.line, line, stat, kLevel, 10.0); }, kSingular);
        } else {
            _robustLineFit(*p.line, line, stat, kLevel, 10.0);
            expectNear(line.getDirection(), MathVector(0, 1, 1) / std::sqrt(2.0), 1e-6);
        }
    }
}

TEST(RobustLineFit, PointsBelowTheLevelCountOnlyTowardsThePassLimit) {
    // Four points: two passes allowed. Two of them, far off the line, are below
    // the level and take no part.
    Profile p = profile({{0, 0, 0}, {0, 900, 900}, {100, 0, 0}, {50, -900, 0}});
    p.points[1]->level = kLevel - 1;
    p.points[3]->level = 1;
    _GeoLine<double> line = startLine();
    MathStat<double> stat;
    _robustLineFit(*p.line, line, stat, kLevel, 1.0);
    EXPECT_EQ(stat.SampleSize, 2u);
    expectNear(line.getLocation().coordinates(), MathVector(50, 0, 0), 0.0);

    // Only one point at the level: the pass has too few.
    Profile q = profile({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}});
    q.points[0]->level = 3;
    q.points[2]->level = 3;
    expectThrowWhat<EFeatExceededFitThreshold>(
        [&] { _robustLineFit(*q.line, line, stat, kLevel, 1.0); }, kExhausted);
}

TEST(RobustLineFit, RemovalRunsOutOfPoints) {
    // A zigzag that never averages within t = 1: each pass removes one point;
    // with eight points four passes run, then the fit gives up.
    Profile p = profile({{0, 0, 0},
                         {100, 0, 80},
                         {200, 0, 0},
                         {300, 0, 80},
                         {400, 0, 0},
                         {500, 0, 80},
                         {600, 0, 0},
                         {700, 0, 80}});
    _GeoLine<double> line = startLine();
    MathStat<double> stat;
    expectThrowWhat<EFeatExceededFitThreshold>(
        [&] { _robustLineFit(*p.line, line, stat, kLevel, 1.0); }, kNotFound);
}

TEST(RobustLineFit, InputLineIsNeverChanged) {
    for (const double threshold : {2.0, 10.0, 1e-3}) {
        Profile p = profile(kSix);
        const ScanPointList<double> before = p.line->points;
        for (std::size_t i = 0; i < p.points.size(); ++i) {
            p.points[i]->deviation = 0.5f * static_cast<float>(i);
            p.points[i]->level = kLevel + static_cast<int>(i);
        }
        _GeoLine<double> line = startLine();
        MathStat<double> stat;
        try {
            _robustLineFit(*p.line, line, stat, kLevel, threshold);
        } catch (const EFeatExceededFitThreshold&) {
            // the last threshold fails; the line must be unchanged all the same
        }
        EXPECT_EQ(p.line->points, before);
        for (std::size_t i = 0; i < p.points.size(); ++i) {
            EXPECT_EQ(p.points[i]->deviation, 0.5f * static_cast<float>(i));
            EXPECT_EQ(p.points[i]->level, kLevel + static_cast<int>(i));
            EXPECT_EQ(p.points[i]->getPosition().coordinates().x, kSix[i].x);
            EXPECT_EQ(p.points[i]->getPosition().coordinates().z, kSix[i].z);
        }
    }
}

// Restores the system line threshold when a test ends.
class SystemLineThreshold : public ::testing::Test {
  protected:
    void TearDown() override {
        FeatSystemLineFitThreshold::instance()->setValue(FeatSystemLineFitThreshold::kDefault);
    }
};

TEST_F(SystemLineThreshold, NonPositiveThresholdUsesTheSystemValue) {
    // Distances of about 50 from the fitted line: accepted at 100, never at 10.
    const Points zigzag = {{0, 0, 50}, {100, 0, -50}, {200, 0, 50}, {300, 0, -50}};
    auto fits = [&](double threshold) {
        Profile p = profile(zigzag);
        _GeoLine<double> line = startLine();
        MathStat<double> stat;
        try {
            _robustLineFit(*p.line, line, stat, kLevel, threshold);
        } catch (const EFeatExceededFitThreshold&) {
            return false;
        }
        return true;
    };
    struct Case {
        double threshold;
        bool found;
    };
    const Case cases[] = {
        {100.0, true}, {10.0, false},
        {0.0, true},  // the system value 100
        {-1.0, true},  {std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fits(c.threshold), c.found) << c.threshold;
    }
    FeatSystemLineFitThreshold::instance()->setValue(10.0);
    EXPECT_FALSE(fits(0.0));
}

}  // namespace
}  // namespace KORV
