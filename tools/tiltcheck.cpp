// tiltcheck: a planar patch per scan set, then the angle between every pair of patch normals.

#include <memory>

#include "FeatPatch.h"
#include "ToolLines.h"
#include "ToolReports.h"
#include "ToolRun.h"

namespace {

std::unique_ptr<KORV::_FeatCommon<double>> makeFeature() {
    return std::make_unique<KORV::_FeatPatch<double>>();
}

const KORV::ToolProfile kTiltcheck = {
    "Usage: tiltcheck.exe  scanFileName  logFileName",
    "   Creating a patch point for inspection...",
    "   Invoking the Patch algorithm on the scan data acquired above...",
    "   [Patch measurement] -\n",
    makeFeature,
    KORV::showPatch,
    KORV::writeTiltReport,
};

}  // namespace

int main(int argc, char** argv) {
    return KORV::runTool(kTiltcheck, argc, argv);
}
