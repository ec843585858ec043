#include "FeatPointLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "FeatTestSupport.h"
#include "FeatWorkingCopy.h"
#include "GeoPlane.h"
#include "GeoPlaneBoxVol.h"
#include "GeoSphere.h"
#include "GeoSphereVol.h"
#include "TKExceptions.h"

namespace KORV {
namespace {

using feat_test::expectThrowWhat;
using feat_test::featPoints;
using feat_test::featWhat;
using feat_test::FrameSpec;
using feat_test::makeSet;
using feat_test::makeSetOfLines;
using feat_test::Points;

// A unit ball at the origin: contains (0.5, 0, 0) and (1, 0, 0) (on the
// surface), not (2, 0, 0).
const _GeoSphereVol<double> kUnitBall(_GeoSphere<double>(_GeoPoint<double>(), 1.0));

struct Fixture {
    std::unique_ptr<_ScanSet<double>> work;
    std::vector<_FeatScanPoint<double>*> points;
};

// A working copy of the given points (on two surfaces, to walk several), with
// the given levels and deviations.
Fixture working(const Points& positions, const std::vector<int>& levels,
                const std::vector<float>& deviations = {}) {
    const std::size_t half = positions.size() / 2;
    const Points first(positions.begin(), positions.begin() + half);
    const Points second(positions.begin() + half, positions.end());
    const auto source = makeSet(
        {{FrameSpec{first}, FrameSpec{Points{}, false}}, {FrameSpec{Points{}}, FrameSpec{second}}});
    Fixture f{makeWorkingSet(*source, 1), {}};
    f.points = featPoints(*f.work);
    for (std::size_t i = 0; i < f.points.size(); ++i) {
        f.points[i]->level = levels[i];
        f.points[i]->deviation = deviations.empty() ? 0.25f * static_cast<float>(i) : deviations[i];
    }
    return f;
}

std::vector<int> levelsOf(const Fixture& f) {
    std::vector<int> levels;
    for (const auto* point : f.points) {
        levels.push_back(point->level);
    }
    return levels;
}

std::vector<float> deviationsOf(const Fixture& f) {
    std::vector<float> deviations;
    for (const auto* point : f.points) {
        deviations.push_back(point->deviation);
    }
    return deviations;
}

// inside, on the surface, outside, inside; the last one below every minLevel used.
const Points kPositions = {{0.5, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 0.2, 0}};
const std::vector<int> kLevels = {100, 50, 100, 7, -3};

TEST(MarkByVolume, SetsInAndOutLevelsAndCountsThePassedPoints) {
    struct Case {
        int useOutside;
        int minLevel;
        bool keepOthers;
        int count;
        std::vector<int> levels;  // after marking with inLevel 200, outLevel 1
    };
    const Case cases[] = {
        {0, 1, false, 3, {200, 200, 1, 200, -3}},
        {0, 1, true, 3, {200, 200, 100, 200, -3}},
        // outside: the point on the surface is contained, so it fails
        {1, 1, false, 1, {1, 1, 200, 1, -3}},
        {1, 1, true, 1, {100, 50, 200, 7, -3}},
        // only the points of level 50 or more take part
        {0, 50, false, 2, {200, 200, 1, 7, -3}},
        // signed levels: -3 takes part at minLevel -3
        {0, -3, false, 4, {200, 200, 1, 200, 200}},
    };
    for (const Case& c : cases) {
        Fixture f = working(kPositions, kLevels);
        const std::vector<float> deviations = deviationsOf(f);
        EXPECT_EQ(markByVolume(*f.work, kUnitBall, c.useOutside, c.minLevel, 200, 1, c.keepOthers),
                  c.count);
        EXPECT_EQ(levelsOf(f), c.levels)
            << c.useOutside << " " << c.minLevel << " " << c.keepOthers;
        EXPECT_EQ(deviationsOf(f), deviations);
    }
}

TEST(MarkByVolume, PointsBelowMinLevelKeepTheirLevel) {
    // outLevel and inLevel both beyond the level of the skipped point
    Fixture f = working({{5, 0, 0}, {0, 0, 0}}, {3, 2});
    EXPECT_EQ(markByVolume(*f.work, kUnitBall, 0, 3, 1000, -1000, false), 0);
    EXPECT_EQ(levelsOf(f), (std::vector<int>{-1000, 2}));
}

TEST(MarkByVolume, EmptySetsCountNothing) {
    const _ScanSet<double> noSurfaces(0);
    EXPECT_EQ(markByVolume(noSurfaces, kUnitBall, 0, 1, 100, 1, false), 0);
    const auto noLines =
        makeWorkingSet(*makeSet({{FrameSpec{Points{}, false}, FrameSpec{Points{}}}, {}}), 100);
    EXPECT_EQ(markByVolume(*noLines, kUnitBall, 0, 1, 100, 1, false), 0);
}

TEST(MarkByVolume, ThenTheFitLevelHoldsExactlyTheContainedPoints) {
    Fixture f = working(kPositions, {1, 1, 1, 1, 1});
    markByVolume(*f.work, kUnitBall, 0, 1, 100, 1, false);
    std::vector<bool> fitted;
    for (const auto* point : f.points) {
        fitted.push_back(point->level >= 100);
    }
    std::vector<bool> contained;
    for (const MathVector& p : kPositions) {
        contained.push_back(kUnitBall.contains(_GeoPoint<double>(p)));
    }
    EXPECT_EQ(fitted, contained);
}

TEST(MarkLineByVolume, MarksOnlyTheLine) {
    const auto source = makeSetOfLines({{{0, 0, 0}, {3, 0, 0}}, {{0, 0, 0}}});
    const auto work = makeWorkingSet(*source, 10);
    const _ScanLine<double>& line = *work->surfaces[0]->frames[0]->scanLine;
    EXPECT_EQ(markLineByVolume(line, kUnitBall, 0, 1, 100, 1, false), 1);
    const auto points = featPoints(*work);
    EXPECT_EQ(points[0]->level, 100);
    EXPECT_EQ(points[1]->level, 1);
    EXPECT_EQ(points[2]->level, 10);  // the other line
    EXPECT_EQ(markLineByVolume(line, kUnitBall, 1, 1, 7, 8, true), 1);
    EXPECT_EQ(points[0]->level, 100);
    EXPECT_EQ(points[1]->level, 7);
}

TEST(ResetLevels, RaisesTheDemotedPointsOnly) {
    // fit level 100: demoted points at 99, others at 98 and below stay
    Fixture f = working(kPositions, {100, 99, 98, 99, -3});
    const std::vector<float> deviations = deviationsOf(f);
    resetLevels(*f.work, 99, 100);
    EXPECT_EQ(levelsOf(f), (std::vector<int>{100, 100, 98, 100, -3}));
    EXPECT_EQ(deviationsOf(f), deviations);
    // newLevel may also be lower than the points' levels
    resetLevels(*f.work, 100, 5);
    EXPECT_EQ(levelsOf(f), (std::vector<int>{5, 5, 98, 5, -3}));
}

TEST(DemoteOutliers, ComparesTheSignedDeviationStrictlyInFloat) {
    const float limit = 2.5f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> deviations = {
        limit,                         // equal: stays
        std::nextafter(limit, 10.0f),  // next float above: demoted
        -100.0f,                       // signed, not absolute: stays
        nan,                           // not a number: stays
        50.0f,                         // above, but below minLevel: stays
        1e30f,                         // far above: demoted
    };
    Fixture f = working({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}},
                        {100, 100, 100, 100, 42, 200}, deviations);
    demoteOutliers(*f.work, 100, limit, 99);
    EXPECT_EQ(levelsOf(f), (std::vector<int>{100, 99, 100, 100, 42, 99}));
    const std::vector<float> after = deviationsOf(f);
    for (std::size_t i = 0; i < deviations.size(); ++i) {
        if (std::isnan(deviations[i])) {
            EXPECT_TRUE(std::isnan(after[i]));
        } else {
            EXPECT_EQ(after[i], deviations[i]);
        }
    }
}

TEST(NearestLinePoint, TakesTheFirstOfTheNearestPoints) {
    const _GeoPlane<double> plane(_GeoPoint<double>(), MathVector(0, 0, 1));
    struct Case {
        Points line;
        MathVector expected;
    };
    const Case cases[] = {
        {{{0, 0, 3}, {5, 0, 3}, {9, 1, -3}}, {0, 0, 3}},      // all at one distance: the first
        {{{0, 0, 3}, {5, 0, -2}, {9, 1, 0.5}}, {9, 1, 0.5}},  // the last is nearest
        {{{0, 0, 1e-3}, {5, 0, -1e-3}}, {0, 0, 1e-3}},        // a tie by absolute distance
        {{{7, 7, 1e120}}, {7, 7, 1e120}},                     // beyond the starting best distance
    };
    for (const Case& c : cases) {
        const auto source = makeSetOfLines({c.line});
        const _ScanLine<double>& line = *source->surfaces[0]->frames[0]->scanLine;
        const _GeoPoint<double> nearest = nearestLinePoint(line, plane);
        EXPECT_EQ(nearest.coordinates().x, c.expected.x);
        EXPECT_EQ(nearest.coordinates().y, c.expected.y);
        EXPECT_EQ(nearest.coordinates().z, c.expected.z);
    }
}

TEST(NearestLinePoint, AnEmptyLineHasNoNearestPoint) {
    const _ScanLine<double> empty(0u);
    const _GeoPlane<double> plane(_GeoPoint<double>(), MathVector(0, 0, 1));
    expectThrowWhat<EFeatFeatureNotFound>(
        [&] { nearestLinePoint(empty, plane); },
        featWhat("EFeatFeatureNotFound", "Cannot find the nearest point of an empty scan line"));
}

}  // namespace
}  // namespace KORV
