// flatcheck: a planar patch per scan set, then each plane's maximum fit error.

#include <memory>

#include "FeatPatch.h"
#include "ToolLines.h"
#include "ToolReports.h"
#include "ToolRun.h"

namespace {

std::unique_ptr<KORV::_FeatCommon<double>> makeFeature() {
    return std::make_unique<KORV::_FeatPatch<double>>();
}

const KORV::ToolProfile kFlatcheck = {
    "Usage: flatcheck.exe  scanFileName  logFileName",
    "   Creating a patch point for inspection...",
    "   Invoking the Patch algorithm on the scan data acquired above...",
    "   [Patch measurement] -\n",
    makeFeature,
    KORV::showPatch,
    KORV::writeFlatReport,
};

}  // namespace

int main(int argc, char** argv) {
    return KORV::runTool(kFlatcheck, argc, argv);
}
