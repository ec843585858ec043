#pragma once

#include <cmath>
#include <cstdint>

#include "TKExceptions.h"

namespace KORV {

// Statistics of a fit: how many points, the range and mean of a quantity, and
// the size of the fit errors. Every field is zero at construction. The fits
// write MeanValue, MaxValue and MinValue directly; the other fields go through
// their checking setters, which leave the field unchanged when they throw.
template <class T>
class MathStat {
  public:
    std::uint32_t SampleSize = 0;
    T MeanValue = 0;
    T MaxValue = 0;
    T MinValue = 0;
    T AverageError = 0;
    T OneSigmaError = 0;
    T MaxError = 0;

    // 0 throws EMathNonPositiveSampleSize.
    void setSampleSize(unsigned n) {
        if (n == 0) {
            throw EMathNonPositiveSampleSize();
        }
        SampleSize = n;
    }
    // Below 0 or NaN throws EMathNegativeAverageError.
    void setAverageError(T e) {
        if (!(e >= 0)) {
            throw EMathNegativeAverageError();
        }
        AverageError = e;
    }
    // Below 0 or NaN throws EMathNegativeOneSigmaError.
    void setOneSigmaError(T e) {
        if (!(e >= 0)) {
            throw EMathNegativeOneSigmaError();
        }
        OneSigmaError = e;
    }
    // Below 0 or NaN throws EMathNegativeMaxError.
    void setMaxError(T e) {
        if (!(e >= 0)) {
            throw EMathNegativeMaxError();
        }
        MaxError = e;
    }
};

}  // namespace KORV
