#pragma once

// The reports of the four measurement tools. Every line goes to the console
// first and then, with the same text, to the measurement log. A toolkit error
// ends a report where it stands; the lines written before it stay.

#include <iosfwd>
#include <list>
#include <sstream>
#include <string>

#include "FeatCommon.h"
#include "GeoLine.h"
#include "MathVector.h"

namespace KORV {

// The measured features of one run, in scan-set order; the run owns them.
using FeatureList = std::list<_FeatCommon<double>*>;

// Writes every report line to the console and then to the log. Numbers are
// formatted once, by a stream in its default state (general notation,
// precision 6, classic locale), so both copies are the same bytes.
class ReportWriter {
  public:
    ReportWriter(std::ostream& console, std::ostream& log) : console_(console), log_(log) {}

    template <class... Parts>
    void line(const Parts&... parts) {
        std::ostringstream text;
        (text << ... << parts);
        emit(text.str());
    }
    void emptyLine() { emit(std::string()); }

  private:
    void emit(const std::string& text);

    std::ostream& console_;
    std::ostream& log_;
};

// Sum, sum of squares, maximum and count of a report's pair values.
class PairStatistics {
  public:
    // The maximum becomes v unless it is already greater (a NaN replaces it).
    void add(double v);

    int count() const { return count_; }
    double maximum() const { return maximum_; }
    // sum / count.
    double average() const;
    // 3 times the population standard deviation; a variance that rounding
    // takes below zero counts as 0.
    double threeSigma() const;

  private:
    double sum_ = 0.0;
    double sumSquares_ = 0.0;
    double maximum_ = 0.0;
    int count_ = 0;
};

// Shown in a summary line for the average and the three-sigma value when
// there was no pair (fewer than two features): there is nothing to average.
inline constexpr const char* kNoPairValue = "n/a";

// The angle between two patch normals in degrees, 0 to 180 (opposite normals
// give 180). Normal lengths whose product is below the double epsilon, or
// NaN, throw EMathZeroVector.
double normalAngleDegrees(const MathVector& a, const MathVector& b);

// The line through the mean location along the mean orientation of the
// features. No features: EMathDivisionByZero; a mean orientation too short
// to be a direction: EGeoDegenerateVector or EMathZeroVector.
_GeoLine<double> meanAxis(const FeatureList& features);

// The distance between the points where `axis` crosses the planes of two
// patches (plane through `location` with normal `orientation`). Throws as the
// plane construction and the line-plane intersection do.
double planeSpacing(const _GeoLine<double>& axis, const _FeatCommon<double>& i,
                    const _FeatCommon<double>& j);

// The maximum error of the feature's plane fit (its first fit statistics of
// axis 0); none: EFeatAxisStatisticsNotFound.
double planeMaxError(const _FeatCommon<double>& feature);

// tiltcheck: "Angle_i_j = ... degree" per pair, then an empty line and
// "Average = ... degree<TAB>Max = ... degree".
void writeTiltReport(const FeatureList& features, ReportWriter& report);

// spancheck: "Dist_i_j = ... microns" per pair, measured along the mean axis,
// then an empty line and the average, three-sigma and maximum.
void writeSpanReport(const FeatureList& features, ReportWriter& report);

// flatcheck: per feature an empty line and "Plane_k Max error = ... microns".
void writeFlatReport(const FeatureList& features, ReportWriter& report);

// ballcheck: "Dist_i_j = ... microns" between the sphere centres per pair,
// then an empty line and the average, three-sigma and maximum.
void writeBallReport(const FeatureList& features, ReportWriter& report);

}  // namespace KORV
