/*
 * Builds the tools' reports from measured features, with every line formatted once and emitted to
 * the console and then the log through ReportWriter. writePairs walks every pair in ascending
 * order, names it one-based and feeds its value to a PairStatistics, whose average and three-sigma
 * show as n/a when there is no pair. The geometry helpers give a pair's normal angle, its plane
 * spacing along a mean axis, or a plane-fit error; anything they throw stops the report after the
 * lines already emitted.
 */
#include "ToolReports.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "GeoOperations.h"
#include "GeoPlane.h"
#include "GeoPoint.h"
#include "TKExceptions.h"

namespace KORV {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// A summary figure, or kNoPairValue when there was no pair to compute it from.
struct SummaryFigure {
    bool present;
    double value;
};

// Streams n/a in place of a figure that has no pair behind it, so the summary line keeps its
// shape.
std::ostream& operator<<(std::ostream& os, const SummaryFigure& figure) {
    if (!figure.present) {
        return os << kNoPairValue;
    }
    return os << figure.value;
}

// Calls value(i, j) for every pair of features, i < j, i ascending and then
// j ascending; writes "<name>i_j = <value><unit>" and gathers the values.
template <class PairValue>
PairStatistics writePairs(const FeatureList& features, const char* name, const char* unit,
                          PairValue value, ReportWriter& report) {
    // Copied into a vector for indexed access, which the list lacks. Three features give the pairs
    // 1_2, 1_3 and 2_3.
    const std::vector<const _FeatCommon<double>*> feature(features.begin(), features.end());
    PairStatistics statistics;
    const int n = static_cast<int>(feature.size());
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const double v = value(*feature[i], *feature[j]);
            statistics.add(v);
            report.line(name, i + 1, "_", j + 1, " = ", v, unit);
        }
    }
    return statistics;
}

// An empty line, then the average, three-sigma and maximum in microns.
void writeSpreadSummary(const PairStatistics& statistics, ReportWriter& report) {
    // With no pair, only the maximum is printed as a number: its initial 0.
    const bool present = statistics.count() > 0;
    report.emptyLine();
    report.line(
        "Average = ", SummaryFigure{present, present ? statistics.average() : 0.0},
        " microns\t3-sigma = ", SummaryFigure{present, present ? statistics.threeSigma() : 0.0},
        " microns\tMax = ", statistics.maximum(), " microns");
}

}  // namespace

void ReportWriter::emit(const std::string& text) {
    // Console first, then log; std::endl flushes each, so a line reaches the console before the
    // log gets it.
    console_ << text << std::endl;
    log_ << text << std::endl;
}

void PairStatistics::add(double v) {
    // Written as a negated comparison so that a NaN replaces the maximum; because the maximum
    // starts at 0, it never shows below 0.
    if (!(maximum_ > v)) {
        maximum_ = v;
    }
    sum_ += v;
    sumSquares_ += v * v;
    ++count_;
}

double PairStatistics::average() const {
    // Requires count() > 0; the report writers check this before calling.
    return sum_ / count_;
}

double PairStatistics::threeSigma() const {
    const double mean = average();
    // Population variance as the mean of the squares minus the squared mean. For example, values 1
    // and 3 give 10/2 − 4 = 1, so three-sigma is 3.
    double variance = sumSquares_ / count_ - mean * mean;
    if (variance < 0.0) {
        variance = 0.0;
    }
    return 3.0 * std::sqrt(variance);
}

double normalAngleDegrees(const MathVector& a, const MathVector& b) {
    const double p = std::sqrt(a.dot(a)) * std::sqrt(b.dot(b));
    // NaN fails every comparison, so it needs its own test.
    if (std::fabs(p) < kEpsilon || std::isnan(p)) {
        throw EMathZeroVector(NO_WHAT);
    }
    const double d = a.dot(b);
    double angle;
    if (std::fabs(d) > std::fabs(p)) {
        // Only rounding takes |d| past |p|: the normals are parallel.
        angle = p * d < 0.0 ? kPi : 0.0;
    } else {
        // For example, normals (1,0,0) and (−1,0,0) give d = −1 and p = 1; acos(−1) = π, which is
        // 180 degrees.
        angle = std::acos(d / p);
    }
    return angle * 180.0 / kPi;
}

_GeoLine<double> meanAxis(const FeatureList& features) {
    MathVector locationSum(0.0, 0.0, 0.0);
    MathVector orientationSum(0.0, 0.0, 0.0);
    for (const _FeatCommon<double>* feature : features) {
        locationSum += feature->location.coordinates();
        // Orientations are summed as given, without normalizing, so each one weighs by its length.
        orientationSum += feature->orientation;
    }
    const double n = static_cast<double>(features.size());
    const MathVector meanLocation = locationSum / n;
    const MathVector meanDirection = orientationSum / n;
    return _GeoLine<double>(_GeoPoint<double>(meanLocation), meanDirection);
}

double planeSpacing(const _GeoLine<double>& axis, const _FeatCommon<double>& i,
                    const _FeatCommon<double>& j) {
    const _GeoPlane<double> planeJ(j.location, j.orientation);
    const _GeoPlane<double> planeI(i.location, i.orientation);
    const _GeoPoint<double> crossingJ = intersect(axis, planeJ);
    const _GeoPoint<double> crossingI = intersect(axis, planeI);
    // The spacing is taken between the two crossings on the shared axis, not between the patch
    // locations.
    return pointDistance(crossingI, crossingJ);
}

double planeMaxError(const _FeatCommon<double>& feature) {
    constexpr int kPlaneFitAxis = 0;
    for (const FitStatisticsRecord& record : feature.fitStatistics) {
        // The first record for axis 0 wins; any later ones are ignored.
        if (record.axis == kPlaneFitAxis) {
            return record.statistics.MaxError;
        }
    }
    const std::string message =
        "Feature statistics: axis \"" + std::to_string(kPlaneFitAxis) + "\" not found";
    throw EFeatAxisStatisticsNotFound(message.c_str());
}

void writeTiltReport(const FeatureList& features, ReportWriter& report) {
    const PairStatistics statistics = writePairs(
        features, "Angle_", " degree",
        [](const _FeatCommon<double>& i, const _FeatCommon<double>& j) {
            return normalAngleDegrees(i.orientation, j.orientation);
        },
        report);
    const bool present = statistics.count() > 0;
    report.emptyLine();
    report.line("Average = ", SummaryFigure{present, present ? statistics.average() : 0.0},
                " degree\tMax = ", statistics.maximum(), " degree");
}

void writeSpanReport(const FeatureList& features, ReportWriter& report) {
    // Computed once, before any pair line, so a failure here writes no lines.
    const _GeoLine<double> axis = meanAxis(features);
    const PairStatistics statistics = writePairs(
        features, "Dist_", " microns",
        [&axis](const _FeatCommon<double>& i, const _FeatCommon<double>& j) {
            return planeSpacing(axis, i, j);
        },
        report);
    writeSpreadSummary(statistics, report);
}

void writeFlatReport(const FeatureList& features, ReportWriter& report) {
    // One-based plane numbers in scan-set order.
    int k = 0;
    for (const _FeatCommon<double>* feature : features) {
        ++k;
        // Fetched before the empty line, so a missing record leaves the previous plane's line as
        // the last one written.
        const double maxError = planeMaxError(*feature);
        report.emptyLine();
        report.line("Plane_", k, " Max error = ", maxError, " microns");
    }
}

void writeBallReport(const FeatureList& features, ReportWriter& report) {
    const PairStatistics statistics = writePairs(
        features, "Dist_", " microns",
        [](const _FeatCommon<double>& i, const _FeatCommon<double>& j) {
            return pointDistance(i.location, j.location);
        },
        report);
    writeSpreadSummary(statistics, report);
}

}  // namespace KORV
