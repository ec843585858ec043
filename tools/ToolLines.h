#pragma once

// The console lines that show one measured feature, after its block header.
// Every line starts with six blanks and ends with a line end.

#include <iosfwd>

#include "FeatCommon.h"
#include "GeoPoint.h"

namespace KORV {

// <GeoPoint X="x" Y="y" Z="z"/> at the stream's current precision, without a
// line end.
void writeGeoPointElement(std::ostream& os, const _GeoPoint<double>& point);

// tiltcheck and flatcheck: the location, the orientation (16 digits), then an
// empty line.
void showPatch(std::ostream& console, const _FeatCommon<double>& patch);

// spancheck: the location, then an empty line.
void showPlane(std::ostream& console, const _FeatCommon<double>& patch);

// ballcheck: the centre, then the radius as a plain number; no empty line.
// The feature must be a _FeatSphere<double> (std::bad_cast otherwise).
void showSphere(std::ostream& console, const _FeatCommon<double>& sphere);

}  // namespace KORV
