#pragma once

#include <cmath>
#include <cstddef>

#include "MathStat.h"

namespace KORV {

// The running statistics of a fit's residuals within its band: how many, the
// range of the measured value, and the size of the errors (the mean of their
// magnitudes, their sample standard deviation with divisor n - 1, the largest
// magnitude). The plane and line fits measure distances, which are value and
// error at once; the sphere fit measures the distance from the centre and its
// signed error. Summed in doubles; nothing is kept per point.
struct BandStatistics {
    std::size_t n = 0;
    double sum = 0.0;           // of the errors
    double sumMagnitude = 0.0;  // of their magnitudes
    double sumSquares = 0.0;    // of their squares
    double maxValue = 0.0;      // the first value added sets both extremes
    double minValue = 0.0;
    double maxError = 0.0;  // the largest magnitude

    void add(double value, double error) {
        if (n == 0) {
            maxValue = value;
            minValue = value;
        } else if (value > maxValue) {
            maxValue = value;
        } else if (value < minValue) {
            minValue = value;
        }
        ++n;
        const double magnitude = std::fabs(error);
        sum += error;
        sumMagnitude += magnitude;
        sumSquares += error * error;
        if (magnitude > maxError) {
            maxError = magnitude;
        }
    }
    // A distance: value and error at once.
    void add(double distance) { add(distance, distance); }

    // Needs n > 0.
    double averageError() const { return sumMagnitude / static_cast<double>(n); }

    // Needs n > 1. A variance that rounding takes below zero counts as 0.
    double oneSigma() const {
        const double count = static_cast<double>(n);
        const double mean = sum / count;
        const double variance = (sumSquares - count * mean * mean) / (count - 1.0);
        return std::sqrt(variance < 0.0 ? 0.0 : variance);
    }

    // Writes every field of stat, the errors through their checking setters (in the
    // order SampleSize, MaxValue, MinValue, MeanValue, AverageError, OneSigmaError,
    // MaxError), and returns the one-sigma error. Needs n > 1.
    template <class T>
    double write(MathStat<T>& stat, T mean) const {
        stat.setSampleSize(static_cast<unsigned>(n));
        stat.MaxValue = maxValue;
        stat.MinValue = minValue;
        stat.MeanValue = mean;
        stat.setAverageError(averageError());
        const double oneSigmaError = oneSigma();
        stat.setOneSigmaError(oneSigmaError);
        stat.setMaxError(maxError);
        return oneSigmaError;
    }
};

}  // namespace KORV
