/*
 * Prints a measured feature's console lines. Each show function indents with kIndent, writes the
 * point with writeGeoPointElement at the stream's precision, and ends each line with std::endl,
 * which also flushes the console.
 */
#include "ToolLines.h"

#include <ostream>

#include "FeatSphere.h"
#include "MathVector.h"
#include "TagStream.h"

namespace KORV {

namespace {

constexpr const char* kIndent = "      ";

}  // namespace

void writeGeoPointElement(std::ostream& os, const _GeoPoint<double>& point) {
    os << "<GeoPoint X=\"" << point[0] << "\" Y=\"" << point[1] << "\" Z=\"" << point[2] << "\"/>";
}

void showPatch(std::ostream& console, const _FeatCommon<double>& patch) {
    console << kIndent;
    writeGeoPointElement(console, patch.location);
    console << std::endl;
    console << kIndent << patch.orientation << std::endl;
    // This empty line closes the feature's block; showSphere writes none.
    console << std::endl;
}

void showPlane(std::ostream& console, const _FeatCommon<double>& patch) {
    console << kIndent;
    writeGeoPointElement(console, patch.location);
    console << std::endl;
    console << std::endl;
}

void showSphere(std::ostream& console, const _FeatCommon<double>& feature) {
    // A reference dynamic_cast throws std::bad_cast for any feature that is not a sphere, before
    // anything is printed.
    const _FeatSphere<double>& sphere = dynamic_cast<const _FeatSphere<double>&>(feature);
    console << kIndent;
    writeGeoPointElement(console, sphere.location);
    console << std::endl;
    console << kIndent << sphere.radius << std::endl;
}

}  // namespace KORV
