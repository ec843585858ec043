#pragma once

#include "MathStat.h"

namespace KORV {

// The statistics of one fit of a feature, by axis. The extractions store the
// fit that measure ran under axis 0.
struct FitStatisticsRecord {
    MathStat<double> statistics;
    int axis = 0;
};

}  // namespace KORV
