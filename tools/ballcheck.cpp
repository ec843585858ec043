// ballcheck: a sphere per scan set, then the distance between every pair of sphere centres.

#include <memory>

#include "FeatSphere.h"
#include "ToolLines.h"
#include "ToolReports.h"
#include "ToolRun.h"

namespace {

std::unique_ptr<KORV::_FeatCommon<double>> makeFeature() {
    return std::make_unique<KORV::_FeatSphere<double>>();
}

const KORV::ToolProfile kBallcheck = {
    "Usage: ballcheck.exe  scanFileName  logFileName",
    "   Creating a sphere point for inspection...",
    "   Invoking the sphere algorithm on the scan data acquired above...",
    "   [Sphere measurement] -\n",
    makeFeature,
    KORV::showSphere,
    KORV::writeBallReport,
};

}  // namespace

int main(int argc, char** argv) {
    return KORV::runTool(kBallcheck, argc, argv);
}
