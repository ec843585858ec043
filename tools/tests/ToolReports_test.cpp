/*
 * Tests the report figures of the tools: the pair statistics, the angle between normals, and the
 * tilt, span, flat and ball reports as written through a ReportWriter to two streams that must
 * match. In the first group, features are built by hand in a Features holder, which owns them and
 * hands out the FeatureList of raw pointers that the report functions take. The second group
 * builds synthetic scan files, reads them back with the scan-file reader and measures each set
 * with a patch or sphere feature. It then compares the report figures with closed-form least
 * squares computed here on the same integer points. The failing cases check both the exact what()
 * text and how much of the report was written before the throw.
 */
#include "ToolReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "FeatPatch.h"
#include "FeatSphere.h"
#include "GeoPoint.h"
#include "MathStat.h"
#include "MathVector.h"
#include "ScanFileBuilder.h"
#include "ScanSet.h"
#include "SyntheticScans.h"
#include "TKExceptions.h"
#include "TemporaryFile.h"
#include "ThrowAssert.h"
#include "TransBinType3Reader.h"

namespace {

using korvtest::expectThrowWhat;

using KORV::_FeatCommon;
using KORV::_FeatPatch;
using KORV::_FeatSphere;
using KORV::_GeoPoint;
using KORV::MathVector;

// The what() text of a math or geometry error raised with the default message.
std::string defaultWhat(const std::string& family, const std::string& level,
                        const std::string& name) {
    // The text lists the exception classes from the root down, each as "class KORV::Name" then a
    // newline and a tab, and ends with the default message; family EMathException with no level
    // and name EMathZeroVector gives three class lines.
    std::string text = "class KORV::ETKException\n\tclass KORV::" + family + "\n\t";
    // An empty level is left out, for exceptions that derive straight from their family class.
    if (!level.empty()) {
        text += "class KORV::" + level + "\n\t";
    }
    return text + "class KORV::" + name + "\n\t" + KORV::NO_WHAT + "\n\t";
}

// Features of one report, owned here and handed over as the tools' list.
class Features {
  public:
    // The patch stays alive in owned_ while list_ holds the same pointer, so the list is valid as
    // long as this holder. The returned reference lets a test change the feature after adding it.
    _FeatCommon<double>& patch(const MathVector& location, const MathVector& normal) {
        owned_.push_back(std::make_unique<_FeatPatch<double>>(_GeoPoint<double>(location), normal));
        list_.push_back(owned_.back().get());
        return *owned_.back();
    }
    _FeatCommon<double>& sphere(const MathVector& centre, double radius) {
        // The sphere gets its radius field and its location set after construction.
        auto sphere = std::make_unique<_FeatSphere<double>>();
        sphere->radius = radius;
        sphere->setLocation(_GeoPoint<double>(centre));
        owned_.push_back(std::move(sphere));
        list_.push_back(owned_.back().get());
        return *owned_.back();
    }
    const KORV::FeatureList& list() const { return list_; }

  private:
    std::vector<std::unique_ptr<_FeatCommon<double>>> owned_;
    KORV::FeatureList list_;
};

// Runs a report into two string streams; checks that console and log agree.
struct ReportRun {
    std::ostringstream console;
    std::ostringstream log;
    // The writer is declared after the two streams it refers to, so members are constructed in
    // that order and the streams exist before the writer takes them.
    KORV::ReportWriter writer{console, log};

    // Every test that reads the text through here also checks that console and log got the same
    // bytes.
    std::string text() {
        EXPECT_EQ(console.str(), log.str());
        return console.str();
    }
};

// Fit statistics whose max error is the given value, for the flat-report tests to attach with
// setFitStatistics and read back.
KORV::MathStat<double> statisticsWithMaxError(double maxError) {
    KORV::MathStat<double> statistics;
    statistics.setSampleSize(10);
    statistics.setMaxError(maxError);
    return statistics;
}

TEST(PairStatistics, EqualValuesGiveZeroSpreadNotNan) {
    // 0.1 three times: sum of squares / 3 - average^2 is about -1.7e-18 in
    // doubles, so an unclamped root would give NaN.
    KORV::PairStatistics statistics;
    for (int k = 0; k < 3; ++k) {
        statistics.add(0.1);
    }
    // The result must be exactly zero, not just small, so the slightly negative variance has to be
    // clamped before the root.
    EXPECT_EQ(statistics.threeSigma(), 0.0);
    EXPECT_EQ(statistics.count(), 3);
    EXPECT_DOUBLE_EQ(statistics.average(), 0.1);
}

// The reference is the population deviation, dividing by n and not n-1. Here the mean is 1562.5,
// the variance is 1296875 / 4 = 324218.75, and 3-sigma is about 3 * 569.4 = 1708.2.
TEST(PairStatistics, ThreeSigmaIsThreePopulationDeviations) {
    const std::vector<double> values = {1000.0, 2500.0, 1500.0, 1250.0};
    KORV::PairStatistics statistics;
    double mean = 0.0;
    for (double v : values) {
        statistics.add(v);
        mean += v / static_cast<double>(values.size());
    }
    double variance = 0.0;
    for (double v : values) {
        variance += (v - mean) * (v - mean) / static_cast<double>(values.size());
    }
    EXPECT_NEAR(statistics.threeSigma(), 3.0 * std::sqrt(variance), 1e-9);
    EXPECT_NEAR(statistics.average(), mean, 1e-12);
    EXPECT_EQ(statistics.maximum(), 2500.0);
}

TEST(PairStatistics, MaximumStartsAtZeroAndTakesNan) {
    KORV::PairStatistics statistics;
    statistics.add(-5.0);
    EXPECT_EQ(statistics.maximum(), 0.0);  // nothing above the start value 0
    statistics.add(std::nan(""));
    EXPECT_TRUE(std::isnan(statistics.maximum()));
    statistics.add(7.0);  // NaN is not greater than 7
    EXPECT_EQ(statistics.maximum(), 7.0);
}

TEST(NormalAngleDegrees, AnglesBetweenNormals) {
    struct Case {
        MathVector a, b;
        double degrees;
    };
    // s is sqrt(0.5), so (s, 0, s) and (s, 0, -s) are unit vectors at 45 and 135 degrees from +z.
    const double s = std::sqrt(0.5);
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 1}, 0.0},
        {{0, 0, 1}, {0, 0, -1}, 180.0},  // the signs are kept, never folded
        {{0, 0, 2}, {3, 0, 0}, 90.0},    // lengths do not matter
        {{0, 0, 1}, {s, 0, s}, 45.0},
        {{0, 0, 1}, {s, 0, -s}, 135.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(KORV::normalAngleDegrees(c.a, c.b), c.degrees, 1e-12);
    }
}

TEST(NormalAngleDegrees, ShortOrNanNormalsThrowZeroVector) {
    const std::string text = defaultWhat("EMathException", "", "EMathZeroVector");
    const double nan = std::nan("");
    const MathVector bad[] = {
        {0, 0, 0},     // no direction at all
        {1e-9, 0, 0},  // 1e-9 * 1e-9 is below the double epsilon
        {nan, 0, 1},   // not a number
    };
    for (const MathVector& v : bad) {
        // The second argument is below the limit as well, so each case shows that a call with a
        // short normal throws with the default text, not which argument is checked first.
        expectThrowWhat<KORV::EMathZeroVector>(
            [&] { KORV::normalAngleDegrees(v, MathVector(1e-9, 0, 0)); }, text);
    }
    // 2e-8 * 2e-8 = 4e-16 lies above the epsilon and passes.
    EXPECT_NEAR(KORV::normalAngleDegrees({2e-8, 0, 0}, {0, 2e-8, 0}), 90.0, 1e-9);
}

// The tilt report looks only at the normals, so the 1000 between the patch locations changes
// nothing; the summary comes after a blank line.
TEST(WriteTiltReport, EqualNormalsGiveZero) {
    Features features;
    features.patch({0, 0, 0}, {0, 0, 1});
    features.patch({0, 0, 1000}, {0, 0, 1});
    ReportRun run;
    KORV::writeTiltReport(features.list(), run.writer);
    EXPECT_EQ(run.text(), "Angle_1_2 = 0 degree\n\nAverage = 0 degree\tMax = 0 degree\n");
}

// Pairs are numbered from 1 in list order: 1_2, 1_3, 2_3. The average is (45 + 180 + 135) / 3 =
// 120 and the max is 180.
TEST(WriteTiltReport, PairsInOrderWithAverageAndMax) {
    const double s = std::sqrt(0.5);
    Features features;
    features.patch({0, 0, 0}, {0, 0, 1});
    features.patch({0, 0, 0}, {s, 0, s});
    features.patch({0, 0, 0}, {0, 0, -1});
    ReportRun run;
    KORV::writeTiltReport(features.list(), run.writer);
    EXPECT_EQ(run.text(),
              "Angle_1_2 = 45 degree\n"
              "Angle_1_3 = 180 degree\n"
              "Angle_2_3 = 135 degree\n"
              "\n"
              "Average = 120 degree\tMax = 180 degree\n");
}

// With no pair to measure, the average prints as n/a, while the max shows the start value 0 of the
// statistics.
TEST(WriteTiltReport, FewerThanTwoFeaturesShowNoPairValue) {
    for (int n = 0; n < 2; ++n) {
        Features features;
        if (n == 1) {
            features.patch({0, 0, 0}, {0, 0, 1});
        }
        ReportRun run;
        KORV::writeTiltReport(features.list(), run.writer);
        EXPECT_EQ(run.text(), "\nAverage = n/a degree\tMax = 0 degree\n") << n;
    }
}

TEST(WriteTiltReport, ZeroNormalEndsTheReportWhereItStands) {
    Features features;
    features.patch({0, 0, 0}, {0, 0, 1});
    features.patch({0, 0, 0}, {0, 1, 0});
    // The third patch's orientation is zeroed after construction. The report writes the 1_2 line,
    // then throws at pair 1_3 before writing that line, so only the first line remains in both
    // streams.
    features.patch({0, 0, 0}, {0, 0, 1}).orientation = MathVector(0, 0, 0);
    ReportRun run;
    expectThrowWhat<KORV::EMathZeroVector>(
        [&] { KORV::writeTiltReport(features.list(), run.writer); },
        defaultWhat("EMathException", "", "EMathZeroVector"));
    EXPECT_EQ(run.text(), "Angle_1_2 = 90 degree\n");
}

// The spacing is taken along the mean axis, here the z axis, so the different x and y offsets of
// the two locations do not enter; 3-sigma of the single pair is 0.
TEST(WriteSpanReport, ParallelPlanesThousandApart) {
    Features features;
    features.patch({100, 200, 0}, {0, 0, 1});
    features.patch({-300, 50, 1000}, {0, 0, 1});
    ReportRun run;
    KORV::writeSpanReport(features.list(), run.writer);
    EXPECT_EQ(run.text(),
              "Dist_1_2 = 1000 microns\n\n"
              "Average = 1000 microns\t3-sigma = 0 microns\tMax = 1000 microns\n");
}

TEST(WriteSpanReport, DistancesAlongTheMeanAxis) {
    // Three planes; the axis is the line through the mean location along the
    // mean normal. Crossing points computed here from t = n.(P - L) / n.d.
    Features features;
    const MathVector locations[] = {{0, 0, 0}, {50, -20, 1000}, {10, 30, 2600}};
    const MathVector normals[] = {{0, 0, 1}, {0.05, 0, 1}, {0, -0.08, 1}};
    MathVector meanLocation(0, 0, 0), meanNormal(0, 0, 0);
    std::vector<MathVector> units;
    for (int k = 0; k < 3; ++k) {
        const _FeatCommon<double>& f = features.patch(locations[k], normals[k]);
        units.push_back(f.orientation);
        meanLocation += locations[k] * (1.0 / 3);
        meanNormal += f.orientation * (1.0 / 3);
    }
    // The mean normal is averaged from the orientation each patch holds, then scaled to unit
    // length to give the axis direction d.
    const double length = std::sqrt(meanNormal.dot(meanNormal));
    const MathVector d = meanNormal * (1.0 / length);
    std::vector<MathVector> crossings;
    for (int k = 0; k < 3; ++k) {
        // Setting n.(L + t d - P) = 0 for the axis point L + t d on plane k gives this t; it needs
        // n.d to be nonzero.
        const double t = units[k].dot(locations[k] - meanLocation) / units[k].dot(d);
        crossings.push_back(meanLocation + d * t);
    }
    const KORV::_GeoLine<double> axis = KORV::meanAxis(features.list());
    const auto& list = features.list();
    const _FeatCommon<double>* f[3];
    std::copy(list.begin(), list.end(), f);
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& p : pairs) {
        const MathVector gap = crossings[p[0]] - crossings[p[1]];
        const double expected = std::sqrt(gap.dot(gap));
        // The tolerance is relative: 1e-9 of the expected spacing.
        EXPECT_NEAR(KORV::planeSpacing(axis, *f[p[0]], *f[p[1]]), expected, 1e-9 * expected);
    }
}

// An empty list raises EMathDivisionByZero before any line is written, so both streams stay empty.
TEST(WriteSpanReport, NoFeaturesWritesNothing) {
    Features features;
    ReportRun run;
    expectThrowWhat<KORV::EMathDivisionByZero>(
        [&] { KORV::writeSpanReport(features.list(), run.writer); },
        defaultWhat("EMathException", "", "EMathDivisionByZero"));
    EXPECT_EQ(run.text(), "");
}

// A single plane still has a mean axis, so the report reaches its summary, with n/a for the
// average and 3-sigma and 0 for the max.
TEST(WriteSpanReport, OneFeatureShowsNoPairValue) {
    Features features;
    features.patch({0, 0, 0}, {0, 0, 1});
    ReportRun run;
    KORV::writeSpanReport(features.list(), run.writer);
    EXPECT_EQ(run.text(), "\nAverage = n/a microns\t3-sigma = n/a microns\tMax = 0 microns\n");
}

TEST(WriteSpanReport, AxisFailuresWriteNothing) {
    struct Case {
        std::vector<MathVector> normals;
        std::string what;
    };
    const Case cases[] = {
        // Opposite normals cancel: no mean direction.
        {{{0, 0, 1}, {0, 0, -1}},
         defaultWhat("EGeoException", "EGeoInvalidParameter", "EGeoDegenerateVector")},
        // The mean direction (0, 0, 1/3) lies in the planes of features 2 and 3.
        {{{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}},
         defaultWhat("EGeoException", "EGeoSingularityException", "EGeoLineParallelToPlane")},
    };
    // Each case must throw an ETKException with the exact text and leave both streams empty, so
    // the axis fails before any pair line is written.
    for (const Case& c : cases) {
        Features features;
        for (const MathVector& n : c.normals) {
            features.patch({0, 0, 0}, n);
        }
        ReportRun run;
        try {
            KORV::writeSpanReport(features.list(), run.writer);
            ADD_FAILURE() << "no exception";
        } catch (const KORV::ETKException& e) {
            EXPECT_EQ(std::string(e.what()), c.what);
        }
        EXPECT_EQ(run.text(), "");
    }
}

TEST(WriteFlatReport, OneLinePerPlane) {
    Features features;
    // Each plane's line shows the max error of its fit statistics for axis 0. The value 0.000125
    // shows that small numbers print in default notation.
    features.patch({0, 0, 0}, {0, 0, 1}).setFitStatistics(0, statisticsWithMaxError(12.5));
    _FeatCommon<double>& second = features.patch({0, 0, 0}, {0, 0, 1});
    second.setFitStatistics(1, statisticsWithMaxError(99.0));  // another axis comes first
    second.setFitStatistics(0, statisticsWithMaxError(0.000125));
    ReportRun run;
    KORV::writeFlatReport(features.list(), run.writer);
    EXPECT_EQ(run.text(),
              "\nPlane_1 Max error = 12.5 microns\n"
              "\nPlane_2 Max error = 0.000125 microns\n");
}

TEST(WriteFlatReport, NoFeaturesWriteNothing) {
    Features features;
    ReportRun run;
    KORV::writeFlatReport(features.list(), run.writer);
    EXPECT_EQ(run.text(), "");
}

// Plane 2 has statistics for axis 1 only. The report writes plane 1, then throws
// EFeatAxisStatisticsNotFound for axis 0 and never reaches plane 3.
TEST(WriteFlatReport, MissingPlaneStatisticsEndTheReport) {
    Features features;
    features.patch({0, 0, 0}, {0, 0, 1}).setFitStatistics(0, statisticsWithMaxError(3.0));
    features.patch({0, 0, 0}, {0, 0, 1}).setFitStatistics(1, statisticsWithMaxError(4.0));
    features.patch({0, 0, 0}, {0, 0, 1}).setFitStatistics(0, statisticsWithMaxError(5.0));
    ReportRun run;
    expectThrowWhat<KORV::EFeatAxisStatisticsNotFound>(
        [&] { KORV::writeFlatReport(features.list(), run.writer); },
        "class KORV::ETKException\n\tclass KORV::EFeatException\n\t"
        "class KORV::EFeatAxisStatisticsNotFound\n\t"
        "Feature statistics: axis \"0\" not found\n\t");
    EXPECT_EQ(run.text(), "\nPlane_1 Max error = 3 microns\n");
}

TEST(WriteBallReport, CentreDistances) {
    Features features;
    features.sphere({10000, 20000, 5000}, 325);
    features.sphere({13000, 20000, 5000}, 325);
    features.sphere({10000, 24000, 5000}, 325);
    ReportRun run;
    KORV::writeBallReport(features.list(), run.writer);
    // 3000, 4000, 5000: average 4000, population sigma sqrt(2e6 / 3).
    std::ostringstream threeSigma;
    // The expected 3-sigma goes through the same default stream formatting as the writer, and the
    // last check pins that formatting at 2449.49.
    threeSigma << 3.0 * std::sqrt(2e6 / 3);
    EXPECT_EQ(run.text(),
              "Dist_1_2 = 3000 microns\n"
              "Dist_1_3 = 4000 microns\n"
              "Dist_2_3 = 5000 microns\n"
              "\n"
              "Average = 4000 microns\t3-sigma = " +
                  threeSigma.str() + " microns\tMax = 5000 microns\n");
    EXPECT_EQ(threeSigma.str(), "2449.49");
}

// As in the tilt report, no pair means n/a for the average and 3-sigma and the start value 0 for
// the max.
TEST(WriteBallReport, FewerThanTwoSpheresShowNoPairValue) {
    for (int n = 0; n < 2; ++n) {
        Features features;
        if (n == 1) {
            features.sphere({1, 2, 3}, 10);
        }
        ReportRun run;
        KORV::writeBallReport(features.list(), run.writer);
        EXPECT_EQ(run.text(), "\nAverage = n/a microns\t3-sigma = n/a microns\tMax = 0 microns\n")
            << n;
    }
}

TEST(ReportWriter, NumbersInDefaultNotationAtSixDigits) {
    ReportRun run;
    // Each argument is printed with the stream's default settings: six significant digits,
    // exponent form for very large or small values, negative zero kept as -0, and integers as they
    // are. For example, 1234567 becomes 1.23457e+06.
    run.writer.line("a ", 1234567.0, " b ", -0.0, " c ", 1.5e-7, " d ", 12.3456789, " e ", 7);
    EXPECT_EQ(run.text(), "a 1.23457e+06 b -0 c 1.5e-07 d 12.3457 e 7\n");
}

}  // namespace

namespace {

using korvtest::ScanFileRecord;
using korvtest::ScanFileSection;

// Independent references: closed-form least squares on the integer points.

MathVector toVector(const ScanFileRecord& r) {
    return MathVector(r.x, r.y, r.z);
}

struct ReferencePlane {
    MathVector centroid;
    // The z component is 1 / length, which is always positive, so the normal points up.
    MathVector normal;  // unit, pointing up (positive z)
};

// The regression z = a x + b y + c over the points, solved on centred
// moments by Cramer's rule; the normal is (-a, -b, 1) scaled to unit length.
ReferencePlane regressionPlane(const std::vector<ScanFileRecord>& points) {
    MathVector mean(0, 0, 0);
    for (const ScanFileRecord& r : points) {
        mean += toVector(r) * (1.0 / static_cast<double>(points.size()));
    }
    double sxx = 0, sxy = 0, syy = 0, sxz = 0, syz = 0;
    for (const ScanFileRecord& r : points) {
        const double x = r.x - mean.x, y = r.y - mean.y, z = r.z - mean.z;
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
        sxz += x * z;
        syz += y * z;
    }
    // det is the determinant of the 2x2 matrix of centred x-y moments. Cramer's rule gives a and
    // b, and c is not needed because the plane passes through the mean.
    const double det = sxx * syy - sxy * sxy;
    const double a = (sxz * syy - syz * sxy) / det;
    const double b = (syz * sxx - sxz * sxy) / det;
    const double length = std::sqrt(a * a + b * b + 1.0);
    return {mean, MathVector(-a / length, -b / length, 1.0 / length)};
}

// This is the largest absolute distance from a point to the plane through the centroid, the
// flatness figure that planeMaxError is compared with.
double largestDistance(const std::vector<ScanFileRecord>& points, const ReferencePlane& plane) {
    double largest = 0.0;
    for (const ScanFileRecord& r : points) {
        largest = std::max(largest, std::fabs((toVector(r) - plane.centroid).dot(plane.normal)));
    }
    return largest;
}

double angleDegrees(const MathVector& a, const MathVector& b) {
    const MathVector c = a.cross(b);
    // atan2 of |a x b| and a.b gives the angle in 0 to 180 degrees without unit vectors and
    // without the loss of precision of acos near 0 and 180.
    return std::atan2(std::sqrt(c.dot(c)), a.dot(b)) * 180.0 / M_PI;
}

// Solves the n x n system m x = r by Gaussian elimination with row pivoting.
std::vector<double> solve(std::vector<std::vector<double>> m, std::vector<double> r) {
    const size_t n = r.size();
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t row = col + 1; row < n; ++row) {
            // The row with the largest entry in this column becomes the pivot row, which keeps the
            // divisor below as far from zero as the column allows.
            if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) {
                pivot = row;
            }
        }
        std::swap(m[col], m[pivot]);
        std::swap(r[col], r[pivot]);
        for (size_t row = col + 1; row < n; ++row) {
            const double f = m[row][col] / m[col][col];
            for (size_t k = col; k < n; ++k) {
                m[row][k] -= f * m[col][k];
            }
            r[row] -= f * r[col];
        }
    }
    std::vector<double> x(n);
    // This is back substitution from the last row; the i-- > 0 test lets the unsigned index stop
    // after row 0.
    for (size_t i = n; i-- > 0;) {
        double s = r[i];
        for (size_t k = i + 1; k < n; ++k) {
            s -= m[i][k] * x[k];
        }
        x[i] = s / m[i][i];
    }
    return x;
}

struct ReferenceSphere {
    MathVector centre;
    double radius;
};

// The algebraic sphere u^2 + v^2 + w^2 + A u + B v + C w + D = 0 in
// coordinates centred on the mean, by its normal equations.
ReferenceSphere algebraicSphere(const std::vector<ScanFileRecord>& points) {
    MathVector mean(0, 0, 0);
    for (const ScanFileRecord& r : points) {
        mean += toVector(r) * (1.0 / static_cast<double>(points.size()));
    }
    std::vector<std::vector<double>> m(4, std::vector<double>(4, 0.0));
    std::vector<double> rhs(4, 0.0);
    for (const ScanFileRecord& r : points) {
        const MathVector p = toVector(r) - mean;
        // Each point gives A u + B v + C w + D = -(u^2 + v^2 + w^2). Summing row times row and row
        // times right side builds the 4x4 normal equations.
        const double row[4] = {p.x, p.y, p.z, 1.0};
        const double w = -p.dot(p);
        for (int i = 0; i < 4; ++i) {
            for (int k = 0; k < 4; ++k) {
                m[i][k] += row[i] * row[k];
            }
            rhs[i] += row[i] * w;
        }
    }
    const std::vector<double> c = solve(m, rhs);
    // Completing the square puts the centre at (-A/2, -B/2, -C/2) from the mean, and the squared
    // radius is the squared length of that offset minus D.
    const MathVector offset(-0.5 * c[0], -0.5 * c[1], -0.5 * c[2]);
    return {mean + offset, std::sqrt(offset.dot(offset) - c[3])};
}

void expectRelative(double actual, double expected, const std::string& what) {
    // The tolerance is 1e-6 of the expected value, so an expected value of 0 allows no difference
    // at all.
    EXPECT_NEAR(actual, expected, 1e-6 * std::fabs(expected)) << what;
}

// The features that the tools measure on each section of a scan file, read
// back by the scan-file reader; the run owns them.
class MeasuredFile {
  public:
    template <class Feature>
    static MeasuredFile measure(const std::vector<ScanFileSection>& sections) {
        korvtest::ScanFileBuilder builder;
        for (const ScanFileSection& s : sections) {
            builder.section(s);
        }
        const korvtest::TemporaryFile file(builder.bytes());
        std::list<KORV::_ScanSet<double>*> sets;
        KORV::_TransBinType3Reader<double> reader;
        reader.read(file.path(), sets);
        MeasuredFile measured;
        // One feature of the given type measures every set in turn, and each result it returns is
        // kept in owned_.
        Feature nominal;
        for (KORV::_ScanSet<double>* set : sets) {
            // The set from the reader is taken over here and freed at the end of each iteration,
            // once its feature has been measured.
            std::unique_ptr<KORV::_ScanSet<double>> owned(set);
            measured.owned_.emplace_back(nominal.measure(*owned));
            measured.list_.push_back(measured.owned_.back().get());
        }
        return measured;
    }
    const KORV::FeatureList& list() const { return list_; }
    const _FeatCommon<double>& operator[](size_t k) const { return *owned_[k]; }

  private:
    std::vector<std::unique_ptr<_FeatCommon<double>>> owned_;
    KORV::FeatureList list_;
};

// Each patch's retained records feed both the reference plane and the file that is measured, so
// both fits work on the same integer points.
TEST(ReportFigures, NoisyPlanesAgreeWithLeastSquares) {
    // Three patches, tilted by a few degrees, 800 to 2600 above each other,
    // with +-4 of noise before rounding.
    korvtest::PlanePatch patches[3];
    patches[0] = {0, 0, 0, 0.01, -0.02, 31, 29, 40.0, 4.0, 11};
    patches[1] = {150, -80, 800, 0.05, 0.03, 27, 33, 45.0, 4.0, 12};
    patches[2] = {-60, 40, 2600, -0.04, 0.06, 25, 25, 50.0, 4.0, 13};
    std::vector<ScanFileSection> sections;
    std::vector<ReferencePlane> reference;
    std::vector<std::vector<ScanFileRecord>> points;
    for (const auto& patch : patches) {
        sections.push_back(korvtest::planeSection("patch", patch));
        points.push_back(korvtest::retainedRecords(sections.back()));
        reference.push_back(regressionPlane(points.back()));
    }
    const MeasuredFile measured = MeasuredFile::measure<_FeatPatch<double>>(sections);
    ASSERT_EQ(measured.list().size(), 3u);

    // Mean axis and its crossings with the reference planes.
    MathVector meanLocation(0, 0, 0), meanNormal(0, 0, 0);
    for (const ReferencePlane& p : reference) {
        meanLocation += p.centroid * (1.0 / 3);
        meanNormal += p.normal * (1.0 / 3);
    }
    const MathVector d = meanNormal * (1.0 / std::sqrt(meanNormal.dot(meanNormal)));
    std::vector<MathVector> crossings;
    for (const ReferencePlane& p : reference) {
        crossings.push_back(meanLocation +
                            d * (p.normal.dot(p.centroid - meanLocation) / p.normal.dot(d)));
    }
    const KORV::_GeoLine<double> axis = KORV::meanAxis(measured.list());

    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pair : pairs) {
        const int i = pair[0], j = pair[1];
        const std::string name = "pair " + std::to_string(i + 1) + "_" + std::to_string(j + 1);
        expectRelative(KORV::normalAngleDegrees(measured[i].orientation, measured[j].orientation),
                       angleDegrees(reference[i].normal, reference[j].normal), "angle " + name);
        const MathVector gap = crossings[i] - crossings[j];
        expectRelative(KORV::planeSpacing(axis, measured[i], measured[j]), std::sqrt(gap.dot(gap)),
                       "spacing " + name);
    }
    // Flatness is compared as the largest point-to-plane distance of each reference plane against
    // planeMaxError.
    for (int k = 0; k < 3; ++k) {
        expectRelative(KORV::planeMaxError(measured[k]), largestDistance(points[k], reference[k]),
                       "flatness " + std::to_string(k + 1));
    }
}

// The algebraic reference sphere is fitted on each cap's retained records, the same points the
// file carries. Radii and all six centre distances must agree to 1e-6 relative.
TEST(ReportFigures, NoisyBallCentresAgreeWithLeastSquares) {
    // Four caps of radius 500 to 800, +-2 of noise before rounding.
    korvtest::BallCap caps[4];
    caps[0] = {0, 0, 0, 500, 41, 41, 25.0, 0.95, 2.0, 21};
    caps[1] = {3000, 100, -50, 600, 45, 43, 27.0, 0.9, 2.0, 22};
    caps[2] = {-200, 3100, 400, 700, 39, 47, 33.0, 0.95, 2.0, 23};
    caps[3] = {2800, 2900, 250, 800, 51, 49, 30.0, 0.85, 2.0, 24};
    std::vector<ScanFileSection> sections;
    std::vector<ReferenceSphere> reference;
    for (const auto& cap : caps) {
        sections.push_back(korvtest::ballSection("ball", cap));
        reference.push_back(algebraicSphere(korvtest::retainedRecords(sections.back())));
    }
    const MeasuredFile measured = MeasuredFile::measure<_FeatSphere<double>>(sections);
    ASSERT_EQ(measured.list().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // dynamic_cast to a reference throws std::bad_cast if the measured feature is not a
        // sphere.
        const auto& sphere = dynamic_cast<const _FeatSphere<double>&>(measured[i]);
        expectRelative(sphere.radius, reference[i].radius, "radius " + std::to_string(i + 1));
        for (int j = i + 1; j < 4; ++j) {
            const MathVector gap = reference[i].centre - reference[j].centre;
            expectRelative(KORV::pointDistance(measured[i].location, measured[j].location),
                           std::sqrt(gap.dot(gap)),
                           "distance " + std::to_string(i + 1) + "_" + std::to_string(j + 1));
        }
    }
}

}  // namespace
