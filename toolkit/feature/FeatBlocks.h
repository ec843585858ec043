#pragma once

// The tag blocks of the patch and sphere features.
//
//   <FeatPatch>                                <FeatSphere>
//   <GeoPoint X="x" Y="y" Z="z"/>              <GeoPoint X="x" Y="y" Z="z"/>
//   <MathVector X="x" Y="y" Z="z"/>            <SearchRadius value="r"/>
//   <SearchRadius value="r"/>                  <Radius value="r"/>
//   <RefSurfaceDeviationLimit value="l"/>      </FeatSphere>
//   </FeatPatch>
//
// The patch's deviation-limit line is written only while TKPersist's extractor
// format is non-zero, asked at each write; a reader without it sets the limit
// to 0. Numbers are written at the stream's precision, the orientation at 16
// digits. Neither block holds the key, storeProjectedPoints, the fit
// statistics or the intermediate result.
//
// Reading the patch block detects the optional line by looking ahead and
// seeking back, so it needs a seekable stream (file and string streams are).
// A failing read leaves the values read so far in the feature and the stream
// where the failing read stopped. Reading a patch notifies nobody; reading a
// sphere notifies the location (masks 1, 2, 4) and the search radius (0x80).

#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "FeatCommon.h"
#include "FeatPatch.h"
#include "FeatSphere.h"
#include "FeatSubject.h"
#include "GeoPoint.h"
#include "TKExceptions.h"
#include "TKPersist.h"
#include "TagIO.h"
#include "TagStream.h"

namespace KORV {

// Element and attribute names of the feature blocks.
namespace FeatBlockNames {
inline constexpr const char* kFeatPatch = "FeatPatch";
inline constexpr const char* kFeatSphere = "FeatSphere";
inline constexpr const char* kGeoPoint = "GeoPoint";
inline constexpr const char* kMathVector = "MathVector";
inline constexpr const char* kSearchRadius = "SearchRadius";
inline constexpr const char* kRefSurfaceDeviationLimit = "RefSurfaceDeviationLimit";
inline constexpr const char* kRadius = "Radius";
inline constexpr const char* kX = "X";
inline constexpr const char* kY = "Y";
inline constexpr const char* kZ = "Z";
inline constexpr const char* kValue = "value";
}  // namespace FeatBlockNames

namespace feat_detail {

// <GeoPoint X="x" Y="y" Z="z"/> and a line end, at the stream's precision.
template <class T>
void writePointElement(std::ostream& os, const _GeoPoint<T>& p) {
    os << '<' << FeatBlockNames::kGeoPoint << ' ' << FeatBlockNames::kX << "=\"" << p[0] << "\" "
       << FeatBlockNames::kY << "=\"" << p[1] << "\" " << FeatBlockNames::kZ << "=\"" << p[2]
       << "\"/>" << std::endl;
}

// Reads a three-attribute element `name` into x, y, z of `target`, each as soon
// as it is read. Throws the ETKIOException family.
template <class Target>
void readXYZElement(std::istream& is, const char* name, Target& x, Target& y, Target& z) {
    if (!checkStartTag(is, name, false)) {
        throw ETKIOBadHeader();
    }
    x = readAttribute(is, FeatBlockNames::kX, false, false);
    y = readAttribute(is, FeatBlockNames::kY, false, false);
    z = readAttribute(is, FeatBlockNames::kZ, true, true);
}

// Whether the next element's name and attributes (the text between the next
// '<' and the following '/') contain `name`. The stream is sought back to where
// it stood; its state is cleared first, so a look-ahead that ran into the end
// leaves a usable stream. A stream that had already failed, or cannot tell its
// position, is not sought back.
inline bool nextElementContains(std::istream& is, const char* name) {
    const std::streampos invalid(-1);
    const std::streampos start = is.fail() ? invalid : is.tellg();
    is.ignore(std::numeric_limits<std::streamsize>::max(), '<');
    std::string text;
    std::getline(is, text, '/');
    if (start != invalid) {
        is.clear();
        is.seekg(start);
    }
    return text.find(name) != std::string::npos;
}

}  // namespace feat_detail

template <class T>
void _FeatCommon<T>::readCommonAttributes(std::istream& is) {
    try {
        feat_detail::readXYZElement(is, FeatBlockNames::kGeoPoint, location[0], location[1],
                                    location[2]);
    } catch (const ETKIOException&) {
        throw EFeatIOLocationNotRead("Cannot read feature location from stream");
    }
    try {
        feat_detail::readXYZElement(is, FeatBlockNames::kMathVector, orientation.x, orientation.y,
                                    orientation.z);
    } catch (const ETKIOException&) {
        throw EFeatIOVectorNotRead("Cannot read feature orientation from stream");
    }
    try {
        searchRadius = readValueTag(is, FeatBlockNames::kSearchRadius, FeatBlockNames::kValue);
    } catch (const ETKIOException&) {
        throw EFeatIOSearchRadiusNotRead("Cannot read feature search radius from stream");
    }
    try {
        refSurfaceDeviationLimit =
            feat_detail::nextElementContains(is, FeatBlockNames::kRefSurfaceDeviationLimit)
                ? readValueTag(is, FeatBlockNames::kRefSurfaceDeviationLimit,
                               FeatBlockNames::kValue)
                : 0.0;
    } catch (const ETKIOException&) {
        throw EFeatIORefSurfDevLimitNotRead(
            "Cannot read feature reference surface deviation limit from stream");
    }
}

template <class T>
void _FeatPatch<T>::write(std::ostream& os) const {
    writeSimpleStartTag(os, FeatBlockNames::kFeatPatch);
    feat_detail::writePointElement(os, this->location);
    os << this->orientation << std::endl;
    writeValueTag(os, FeatBlockNames::kSearchRadius, FeatBlockNames::kValue, this->searchRadius);
    if (TKPersist::instance()->getExtractorFormat() != 0) {
        writeValueTag(os, FeatBlockNames::kRefSurfaceDeviationLimit, FeatBlockNames::kValue,
                      this->refSurfaceDeviationLimit);
    }
    writeEndTag(os, FeatBlockNames::kFeatPatch);
}

template <class T>
void _FeatPatch<T>::read(std::istream& is) {
    if (!checkStartTag(is, FeatBlockNames::kFeatPatch, true)) {
        throw EFeatIOBadHeader("Cannot read FeatPatch start tag from stream");
    }
    try {
        this->readCommonAttributes(is);
    } catch (const EFeatIOException&) {
        throw EFeatIOPatchNotRead("Cannot read FeatPatch common attributes from stream");
    }
    if (!checkEndTag(is, FeatBlockNames::kFeatPatch)) {
        throw EFeatIOBadHeader("Cannot read FeatPatch end tag from stream");
    }
}

template <class T>
void _FeatSphere<T>::write(std::ostream& os) const {
    writeSimpleStartTag(os, FeatBlockNames::kFeatSphere);
    feat_detail::writePointElement(os, this->location);
    writeValueTag(os, FeatBlockNames::kSearchRadius, FeatBlockNames::kValue, this->searchRadius);
    writeValueTag(os, FeatBlockNames::kRadius, FeatBlockNames::kValue, radius);
    writeEndTag(os, FeatBlockNames::kFeatSphere);
}

template <class T>
void _FeatSphere<T>::read(std::istream& is) {
    if (!checkStartTag(is, FeatBlockNames::kFeatSphere, true)) {
        throw EFeatIOBadHeader("Cannot read FeatSphere start tag from stream");
    }
    _GeoPoint<T> centre;
    try {
        feat_detail::readXYZElement(is, FeatBlockNames::kGeoPoint, centre[0], centre[1], centre[2]);
    } catch (const ETKIOException&) {
        throw EFeatIOSphereNotRead("Cannot read FeatSphere center from stream");
    }
    T search = 0.0;
    T sphereRadius = 0.0;
    try {
        search = readValueTag(is, FeatBlockNames::kSearchRadius, FeatBlockNames::kValue);
        sphereRadius = readValueTag(is, FeatBlockNames::kRadius, FeatBlockNames::kValue);
    } catch (const ETKIOException&) {
        throw EFeatIOCylinderNotRead("Cannot read FeatSphere-specific attributes from stream");
    }
    radius = sphereRadius;
    this->setLocation(centre);
    if (!(search >= 0)) {
        throw EFeatNegativeSearchRadius("SearchRadius value must be greater or equal to zero");
    }
    this->searchRadius = search;
    this->subject.notify(search, _FeatSubject<T>::kSearchRadius);
    if (!checkEndTag(is, FeatBlockNames::kFeatSphere)) {
        throw EFeatIOBadFooter("Cannot read FeatSphere end tag from stream");
    }
}

}  // namespace KORV
