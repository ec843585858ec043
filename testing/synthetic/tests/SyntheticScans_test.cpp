/*
 * Checks the synthetic generators: that NoiseSource repeats per seed and spreads over its range,
 * that plane records sit at their grid positions on the described plane, and that ball records lie
 * on the sphere within the coverage or fall below quality 100 outside it, with retainedRecords
 * keeping exactly the others.
 */
#include "SyntheticScans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using korvtest::BallCap;
using korvtest::NoiseSource;
using korvtest::PlanePatch;
using korvtest::ScanFileRecord;

TEST(NoiseSource, SameSeedSameSequenceWithinAmplitude) {
    // a and b share seed 7; c uses 8 and must differ at least once.
    NoiseSource a(7), b(7), c(8);
    bool differs = false;
    double low = 0, high = 0;
    for (int k = 0; k < 10000; ++k) {
        const double v = a.next(3.0);
        EXPECT_EQ(v, b.next(3.0));
        differs = differs || v != c.next(3.0);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_TRUE(differs);
    EXPECT_GE(low, -3.0);
    EXPECT_LE(high, 3.0);
    // 10000 draws come within 0.1 of both ends of the range.
    EXPECT_LT(low, -2.9);  // spread over the whole range
    EXPECT_GT(high, 2.9);
}

TEST(PlaneSection, GridAboutTheCentreOnThePlane) {
    PlanePatch p;
    p.centreX = 1000;
    p.centreY = -500;
    p.z0 = 200;
    p.slopeX = 0.5;
    p.slopeY = -0.25;
    p.numLines = 5;
    p.pointsPerLine = 7;
    p.spacing = 40;
    const korvtest::ScanFileSection s = korvtest::planeSection("p", p);
    ASSERT_EQ(s.lines.size(), 5u);
    ASSERT_EQ(s.lines[0].size(), 7u);
    // 7 points give offsets -3 to 3 and 5 lines give -2 to 2, so the first record sits at 3 and 2
    // spacings below the centre.
    EXPECT_EQ(s.lines[0][0].x, 1000 - 3 * 40);
    EXPECT_EQ(s.lines[0][0].y, -500 - 2 * 40);
    EXPECT_EQ(s.lines[4][6].x, 1000 + 3 * 40);
    for (const auto& line : s.lines) {
        for (const ScanFileRecord& r : line) {
            EXPECT_EQ(r.quality, 100);
            // noise defaults to 0, and x and y are whole numbers here, so z is the plane's value
            // rounded.
            EXPECT_EQ(r.z, std::lround(200 + 0.5 * (r.x - 1000) - 0.25 * (r.y + 500)));
        }
    }
}

TEST(BallSection, PointsOnTheCapAndDroppedOffIt) {
    BallCap b;
    b.centreX = 100;
    b.centreY = 200;
    b.centreZ = 300;
    b.radius = 400;
    b.numLines = 33;
    b.pointsPerLine = 33;
    b.spacing = 25;
    b.coverage = 0.9;
    const korvtest::ScanFileSection s = korvtest::ballSection("b", b);
    size_t kept = 0;
    for (const auto& line : s.lines) {
        EXPECT_EQ(line.size(), 33u);
        for (const ScanFileRecord& r : line) {
            const double dx = r.x - 100.0, dy = r.y - 200.0;
            if (r.quality < 100) {
                // reach is 0.9 * 400 = 360.
                EXPECT_GT(std::hypot(dx, dy), 0.9 * 400);
                continue;
            }
            ++kept;
            EXPECT_LE(std::hypot(dx, dy), 0.9 * 400);
            EXPECT_GE(r.z, 300);
            // Grid offsets of 25 * (-16 to 16) are whole, so only z's rounding, at most 0.5, moves
            // the distance from 400.
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + (r.z - 300.0) * (r.z - 300.0)), 400, 0.5);
        }
    }
    EXPECT_EQ(korvtest::retainedRecords(s).size(), kept);
    // About pi * 360^2 / 25^2, roughly 650 grid points, fall within reach, between 500 and the
    // 1089 of the grid.
    EXPECT_GT(kept, 500u);
    EXPECT_LT(kept, 33u * 33u);
}

}  // namespace
