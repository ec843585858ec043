#include "BandStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "MathStat.h"
#include "TKExceptions.h"

namespace KORV {
namespace {

// Independent reference: two-pass mean and sample deviation in long double.
struct Reference {
    long double meanMagnitude = 0, sigma = 0;
};

Reference reference(const std::vector<double>& errors) {
    long double mean = 0, magnitude = 0;
    for (double e : errors) {
        mean += e;
        magnitude += std::fabs(e);
    }
    const long double n = errors.size();
    mean /= n;
    long double squares = 0;
    for (double e : errors) {
        squares += (e - mean) * (e - mean);
    }
    return Reference{magnitude / n, std::sqrt(squares / (n - 1))};
}

TEST(BandStatistics, WritesTheStatisticsOfSignedErrors) {
    // Sphere-like: values are distances from the centre, errors their signed deviations.
    const double values[] = {101.5, 98.0, 100.25, 99.5, 103.0};
    std::vector<double> errors;
    BandStatistics band;
    for (double v : values) {
        errors.push_back(100.0 - v);
        band.add(v, 100.0 - v);
    }
    MathStat<double> stat;
    const Reference r = reference(errors);
    EXPECT_NEAR(band.write(stat, 100.0), static_cast<double>(r.sigma), 1e-12);
    EXPECT_EQ(stat.SampleSize, 5u);
    EXPECT_EQ(stat.MaxValue, 103.0);
    EXPECT_EQ(stat.MinValue, 98.0);
    EXPECT_EQ(stat.MeanValue, 100.0);
    EXPECT_NEAR(stat.AverageError, static_cast<double>(r.meanMagnitude), 1e-12);
    EXPECT_NEAR(stat.OneSigmaError, static_cast<double>(r.sigma), 1e-12);
    EXPECT_EQ(stat.MaxError, 3.0);  // the largest magnitude, of a negative error
}

TEST(BandStatistics, DistancesAreValueAndErrorAtOnce) {
    BandStatistics band;
    for (double d : {4.0, 1.0, 2.0, 10.0}) {
        band.add(d);
    }
    MathStat<double> stat;
    band.write(stat, 0.0);
    EXPECT_EQ(stat.MaxValue, 10.0);
    EXPECT_EQ(stat.MinValue, 1.0);
    EXPECT_EQ(stat.MaxError, 10.0);
    EXPECT_EQ(stat.AverageError, 17.0 / 4);
    EXPECT_EQ(stat.MeanValue, 0.0);
}

TEST(BandStatistics, EqualErrorsHaveNoSpread) {
    // Rounding takes the running variance of equal values a little below or above
    // zero: the spread reads as (nearly) 0, never as NaN.
    for (int n = 2; n < 200; ++n) {
        BandStatistics band;
        for (int k = 0; k < n; ++k) {
            band.add(0.1 * 3);
        }
        const double sigma = band.oneSigma();
        EXPECT_FALSE(std::isnan(sigma)) << n;
        EXPECT_LE(sigma, 1e-7) << n;
    }
}

TEST(BandStatistics, ANaNErrorStopsAtTheAverageError) {
    BandStatistics band;
    band.add(1.0, 1.0);
    band.add(2.0, std::numeric_limits<double>::quiet_NaN());
    MathStat<double> stat;
    EXPECT_THROW(band.write(stat, 7.0), EMathNegativeAverageError);
    EXPECT_EQ(stat.SampleSize, 2u);
    EXPECT_EQ(stat.MaxValue, 2.0);
    EXPECT_EQ(stat.MinValue, 1.0);
    EXPECT_EQ(stat.MeanValue, 7.0);
    EXPECT_EQ(stat.AverageError, 0.0);  // left unchanged by the setter
    EXPECT_EQ(stat.OneSigmaError, 0.0);
}

}  // namespace
}  // namespace KORV
