// spancheck: a planar patch per scan set, then the spacing of every pair of
// planes along their common mean axis.

#include <memory>

#include "FeatPatch.h"
#include "ToolLines.h"
#include "ToolReports.h"
#include "ToolRun.h"

namespace {

std::unique_ptr<KORV::_FeatCommon<double>> makeFeature() {
    return std::make_unique<KORV::_FeatPatch<double>>();
}

const KORV::ToolProfile kSpancheck = {
    "Usage: spancheck.exe  scanFileName  logFileName",
    "   Creating a Plane point for inspection...",
    "   Invoking the Plane algorithm on the scan data acquired above...",
    "   [Plane measurement] -\n",
    makeFeature,
    KORV::showPlane,
    KORV::writeSpanReport,
};

}  // namespace

int main(int argc, char** argv) {
    return KORV::runTool(kSpancheck, argc, argv);
}
