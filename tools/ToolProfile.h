#pragma once

#include <iosfwd>
#include <memory>

#include "FeatCommon.h"
#include "ToolReports.h"

namespace KORV {

// What sets one measurement tool apart from the others: its texts, its
// measuring feature, the console lines of a feature and its report.
struct ToolProfile {
    // Written to the error stream when fewer than two arguments are given.
    const char* usageLine;
    // Written once the scan file has been read.
    const char* creatingLine;
    // Written once the measuring feature has been made.
    const char* invokingLine;
    // Opens the console lines of every measured feature; it ends in a line
    // feed of its own.
    const char* blockHeader;
    // The default-constructed feature that measures every scan set.
    std::unique_ptr<_FeatCommon<double>> (*makeFeature)();
    // The console lines of one measured feature after its header.
    void (*showFeature)(std::ostream& console, const _FeatCommon<double>& feature);
    // The report over all measured features, in scan-set order.
    void (*writeReport)(const FeatureList& features, ReportWriter& report);
};

}  // namespace KORV
