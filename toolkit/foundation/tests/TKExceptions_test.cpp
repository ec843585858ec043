/*
 * Checks the what() text of every class in the exception catalogue. Each row throws its class,
 * catches it as the class's direct base, and compares the dynamic type and the exact text. The
 * rows record, level by level, whether a class adds only its class line, the caller's message, or
 * the default message. The distinct names covered are compared with the number of catalogue
 * entries, so a class with no row fails. Further tests pin down classes that drop the caller's
 * message, tag element errors that give their base the default, and a copy narrowed to
 * EFeatException that still names the class raised.
 */
#include "TKExceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace {

// One class line as what() writes it: cls("EGeoException") gives "class KORV::EGeoException\n\t".
std::string cls(const char* name) {
    return std::string("class KORV::") + name + "\n\t";
}
// One message line: the text, then the same line feed and tab.
std::string msg(const char* text) {
    return std::string(text) + "\n\t";
}

// The root's class line begins every text; kNoWhat is the default message as a line.
const std::string kRoot = cls("ETKException");
const std::string kNoWhat = msg("No further information.");

// name feeds the coverage set, and check runs one throw-and-compare.
struct Row {
    const char* name;
    std::function<void()> check;
};

// Raises Class with `raisedWith` (null: the default), catches it as Base and
// checks its dynamic type and exact what() text.
template <class Class, class Base>
Row row(const char* name, const char* raisedWith, std::string expected) {
    // Fails at compile time if Base is not a base of Class; a wrong base would let the throw
    // escape the catch.
    static_assert(std::is_base_of<Base, Class>::value, "wrong base");
    // Captures by value, because the closure runs after row() has returned.
    return {name, [=] {
                try {
                    // A null raisedWith selects the default constructor, the case where the
                    // thrower gives no message.
                    if (raisedWith == nullptr) {
                        throw Class();
                    }
                    throw Class(raisedWith);
                } catch (const Base& e) {
                    // typeid of a reference to a polymorphic type gives the dynamic type, so this
                    // shows that Class itself arrived through the Base handler.
                    EXPECT_EQ(typeid(e), typeid(Class)) << name;
                    EXPECT_EQ(std::string(e.what()), expected) << name;
                }
            }};
}

// Stringising Class gives the row the class's own name, which is what the coverage count compares.
#define ROW(Class, Base, raisedWith, expected) \
    row<KORV::Class, KORV::Base>(#Class, raisedWith, expected)

#define COUNT_ONE(...) +1
// Each entry that the catalogue macro passes to COUNT_ONE becomes "+1", so the expression after 0
// adds up to the number of entries at compile time.
constexpr int kCatalogueSize = 0 KORV_TK_EXCEPTION_CATALOGUE(COUNT_ONE);

}  // namespace

// Each class as it is raised: the default message where the thrower gives
// none, otherwise the thrower's text.
TEST(TKExceptions, WhatTextOfEveryClass) {
    const std::string math = kRoot + cls("EMathException");
    const std::string geoParam = kRoot + cls("EGeoException") + cls("EGeoInvalidParameter");
    const std::string scan = kRoot + cls("EScanException");
    const std::string feat = kRoot + cls("EFeatException");
    const std::string featParam = feat + cls("EFeatInvalidParameter");
    const std::string featIO = kRoot + cls("EFeatIOException");
    // The prefix for ETKIOException's subclasses. That level shows the default message because
    // they hand it NO_WHAT, as a later test shows; the base raised alone with "m" shows "m".
    const std::string tkio = kRoot + cls("ETKIOException") + kNoWhat;
    const char* const completed = "Can't modify a completed surface.";
    const char* const range = "Index out of range.";

    // The expected texts show which levels keep a message. EFeatException, EFeatInvalidParameter,
    // EFeatIOException, the Trans and Geo family bases, and the root add no message line.
    // EScanException and ETKIOException add theirs, and EScanFrameDataException drops "m" after
    // EScanException's default line. The two surface errors pass their text to EScanException as
    // well, so it appears twice. EFeatFeatureNotFound and EFeatExceededFitThreshold have two rows
    // each, one per message raised.
    const Row rows[] = {
        // family bases
        ROW(ETransException, ETKException, nullptr, kRoot + cls("ETransException")),
        ROW(EMathException, ETKException, nullptr, math),
        ROW(EGeoException, ETKException, nullptr, kRoot + cls("EGeoException")),
        ROW(EGeoInvalidParameter, EGeoException, nullptr, geoParam),
        ROW(EGeoSingularityException, EGeoException, nullptr,
            kRoot + cls("EGeoException") + cls("EGeoSingularityException")),
        ROW(EScanException, ETKException, "m", scan + msg("m")),
        ROW(EScanFrameDataException, EScanException, "m",
            scan + kNoWhat + cls("EScanFrameDataException")),
        ROW(EFeatException, ETKException, "m", feat),
        ROW(EFeatInvalidParameter, EFeatException, "m", featParam),
        ROW(EFeatIOException, ETKException, "m", featIO),
        ROW(ETKIOException, ETKException, "m", kRoot + cls("ETKIOException") + msg("m")),
        // scan file: no level adds a message
        ROW(ETransFileOpenFailed, ETransException, nullptr,
            kRoot + cls("ETransException") + cls("ETransFileOpenFailed")),
        ROW(ETransReadHeaderFailed, ETransException, nullptr,
            kRoot + cls("ETransException") + cls("ETransReadHeaderFailed")),
        ROW(ETransReadScanSectionFailed, ETransException, nullptr,
            kRoot + cls("ETransException") + cls("ETransReadScanSectionFailed")),
        // math
        ROW(EMathDivisionByZero, EMathException, nullptr,
            math + cls("EMathDivisionByZero") + kNoWhat),
        ROW(EMathZeroVector, EMathException, nullptr, math + cls("EMathZeroVector") + kNoWhat),
        ROW(EMathSingularMatrix, EMathException, nullptr,
            math + cls("EMathSingularMatrix") + kNoWhat),
        ROW(EMathNonPositiveSampleSize, EMathException, nullptr,
            math + cls("EMathNonPositiveSampleSize") + kNoWhat),
        ROW(EMathNegativeAverageError, EMathException, nullptr,
            math + cls("EMathNegativeAverageError") + kNoWhat),
        ROW(EMathNegativeOneSigmaError, EMathException, nullptr,
            math + cls("EMathNegativeOneSigmaError") + kNoWhat),
        ROW(EMathNegativeMaxError, EMathException, nullptr,
            math + cls("EMathNegativeMaxError") + kNoWhat),
        // geometry
        ROW(EGeoDegenerateVector, EGeoInvalidParameter, nullptr,
            geoParam + cls("EGeoDegenerateVector") + kNoWhat),
        ROW(EGeoAxisIndexOutOfRange, EGeoInvalidParameter, nullptr,
            geoParam + cls("EGeoAxisIndexOutOfRange") + kNoWhat),
        ROW(EGeoNegativeRadius, EGeoInvalidParameter, nullptr,
            geoParam + cls("EGeoNegativeRadius") + kNoWhat),
        ROW(EGeoNegativeBandSize, EGeoInvalidParameter, nullptr,
            geoParam + cls("EGeoNegativeBandSize") + kNoWhat),
        ROW(EGeoLineParallelToPlane, EGeoSingularityException, nullptr,
            kRoot + cls("EGeoException") + cls("EGeoSingularityException") +
                cls("EGeoLineParallelToPlane") + kNoWhat),
        // scan data: the two surface errors hold their text twice
        ROW(EScanSurfaceComplete, EScanException, completed,
            scan + msg(completed) + cls("EScanSurfaceComplete") + msg(completed)),
        ROW(EScanSurfaceRangeException, EScanException, range,
            scan + msg(range) + cls("EScanSurfaceRangeException") + msg(range)),
        ROW(EScanFrameNoScanLine, EScanFrameDataException, nullptr,
            scan + kNoWhat + cls("EScanFrameDataException") + cls("EScanFrameNoScanLine") +
                kNoWhat),
        // features
        ROW(EFeatDegenerateDirectionVector, EFeatInvalidParameter,
            "Cannot accept degenerate vector as feature direction",
            featParam + cls("EFeatDegenerateDirectionVector") +
                msg("Cannot accept degenerate vector as feature direction")),
        ROW(EFeatDegenerateOrientationVector, EFeatInvalidParameter,
            "Cannot accept degenerate vector as feature orientation",
            featParam + cls("EFeatDegenerateOrientationVector") +
                msg("Cannot accept degenerate vector as feature orientation")),
        ROW(EFeatNonPositiveThreshold, EFeatInvalidParameter,
            "Threshold value must be greater than zero",
            featParam + cls("EFeatNonPositiveThreshold") +
                msg("Threshold value must be greater than zero")),
        ROW(EFeatNegativeRadius, EFeatInvalidParameter,
            "Sphere radius must be greater or equal to zero",
            featParam + cls("EFeatNegativeRadius") +
                msg("Sphere radius must be greater or equal to zero")),
        ROW(EFeatNegativeSearchRadius, EFeatInvalidParameter,
            "SearchRadius value must be greater or equal to zero",
            featParam + cls("EFeatNegativeSearchRadius") +
                msg("SearchRadius value must be greater or equal to zero")),
        ROW(EFeatNotFeatureScanPoint, EFeatInvalidParameter,
            "Sphere-fit needs the feature scan points of a working copy.",
            featParam + cls("EFeatNotFeatureScanPoint") +
                msg("Sphere-fit needs the feature scan points of a working copy.")),
        ROW(EFeatFeatureNotFound, EFeatException,
            "Patch: Unable to extract Patch with nominal settings",
            feat + cls("EFeatFeatureNotFound") +
                msg("Patch: Unable to extract Patch with nominal settings")),
        ROW(EFeatFeatureNotFound, EFeatException, "Sphere-fit: Unable to extract feature",
            feat + cls("EFeatFeatureNotFound") + msg("Sphere-fit: Unable to extract feature")),
        ROW(EFeatExceededFitThreshold, EFeatException, "Plane not found after maximal iterations.",
            feat + cls("EFeatExceededFitThreshold") +
                msg("Plane not found after maximal iterations.")),
        ROW(EFeatExceededFitThreshold, EFeatException,
            "Sphere-fit failed because of singularity in point data.",
            feat + cls("EFeatExceededFitThreshold") +
                msg("Sphere-fit failed because of singularity in point data.")),
        ROW(EFeatPlaneFitInsufficientData, EFeatException,
            "Plane-fit failed because number of points < 3.",
            feat + cls("EFeatPlaneFitInsufficientData") +
                msg("Plane-fit failed because number of points < 3.")),
        ROW(EFeatLineFitInsufficientData, EFeatException,
            "Line-fit failed because number of points < 2.",
            feat + cls("EFeatLineFitInsufficientData") +
                msg("Line-fit failed because number of points < 2.")),
        ROW(EFeatLineFitFailed, EFeatException,
            "Line-fit failed because of singularity in point data.",
            feat + cls("EFeatLineFitFailed") +
                msg("Line-fit failed because of singularity in point data.")),
        ROW(EFeatPlaneVectorNoSolution, EFeatException, "Plane normal vector cannot be solved.",
            feat + cls("EFeatPlaneVectorNoSolution") +
                msg("Plane normal vector cannot be solved.")),
        ROW(EFeatAxisStatisticsNotFound, EFeatException, "Feature statistics: axis \"0\" not found",
            feat + cls("EFeatAxisStatisticsNotFound") +
                msg("Feature statistics: axis \"0\" not found")),
        // feature blocks
        ROW(EFeatIOBadHeader, EFeatIOException, "Cannot read FeatPatch start tag from stream",
            featIO + cls("EFeatIOBadHeader") + msg("Cannot read FeatPatch start tag from stream")),
        ROW(EFeatIOBadFooter, EFeatIOException, "Cannot read FeatSphere end tag from stream",
            featIO + cls("EFeatIOBadFooter") + msg("Cannot read FeatSphere end tag from stream")),
        ROW(EFeatIOPatchNotRead, EFeatIOException,
            "Cannot read FeatPatch common attributes from stream",
            featIO + cls("EFeatIOPatchNotRead") +
                msg("Cannot read FeatPatch common attributes from stream")),
        ROW(EFeatIOLocationNotRead, EFeatIOException, "Cannot read feature location from stream",
            featIO + cls("EFeatIOLocationNotRead") +
                msg("Cannot read feature location from stream")),
        ROW(EFeatIOVectorNotRead, EFeatIOException, "Cannot read feature orientation from stream",
            featIO + cls("EFeatIOVectorNotRead") +
                msg("Cannot read feature orientation from stream")),
        ROW(EFeatIOSearchRadiusNotRead, EFeatIOException,
            "Cannot read feature search radius from stream",
            featIO + cls("EFeatIOSearchRadiusNotRead") +
                msg("Cannot read feature search radius from stream")),
        ROW(EFeatIORefSurfDevLimitNotRead, EFeatIOException,
            "Cannot read feature reference surface deviation limit from stream",
            featIO + cls("EFeatIORefSurfDevLimitNotRead") +
                msg("Cannot read feature reference surface deviation limit from stream")),
        ROW(EFeatIOSphereNotRead, EFeatIOException, "Cannot read FeatSphere center from stream",
            featIO + cls("EFeatIOSphereNotRead") +
                msg("Cannot read FeatSphere center from stream")),
        ROW(EFeatIOCylinderNotRead, EFeatIOException,
            "Cannot read FeatSphere-specific attributes from stream",
            featIO + cls("EFeatIOCylinderNotRead") +
                msg("Cannot read FeatSphere-specific attributes from stream")),
        // tag elements: the default message after the base's line and their own
        ROW(ETKIOBadHeader, ETKIOException, nullptr, tkio + cls("ETKIOBadHeader") + kNoWhat),
        ROW(ETKIOAttributeNotRead, ETKIOException, nullptr,
            tkio + cls("ETKIOAttributeNotRead") + kNoWhat),
        ROW(ETKIOBadFooter, ETKIOException, nullptr, tkio + cls("ETKIOBadFooter") + kNoWhat),
    };

    std::set<std::string> covered;
    for (const Row& r : rows) {
        // Each check throws, catches and compares on its own. A failure reports the class name but
        // does not stop the loop.
        r.check();
        // The set keeps each name once, so the classes with two rows count once.
        covered.insert(r.name);
    }
    // Equal only when every catalogue class has at least one row, provided the row names match the
    // catalogue's spelling.
    EXPECT_EQ(static_cast<int>(covered.size()), kCatalogueSize) << "a class has no row";
}

TEST(TKExceptions, ClassesWithoutMessageLinesIgnoreTheirMessage) {
    // No level of ETransReadHeaderFailed adds a message line, so "header too short" does not
    // appear.
    EXPECT_EQ(std::string(KORV::ETransReadHeaderFailed("header too short").what()),
              kRoot + cls("ETransException") + cls("ETransReadHeaderFailed"));
    EXPECT_EQ(std::string(KORV::EGeoInvalidParameter("x").what()),
              kRoot + cls("EGeoException") + cls("EGeoInvalidParameter"));
}

TEST(TKExceptions, TagElementErrorsHandTheBaseTheDefault) {
    // The ETKIOException level receives the default, while the caller's "T" comes after the
    // subclass's own line.
    EXPECT_EQ(std::string(KORV::ETKIOBadHeader("T").what()),
              kRoot + cls("ETKIOException") + kNoWhat + cls("ETKIOBadHeader") + msg("T"));
}

TEST(TKExceptions, NarrowedCopyOfAFitErrorNamesTheRaisedClass) {
    try {
        try {
            throw KORV::EFeatExceededFitThreshold("Plane not found after maximal iterations.");
        } catch (const KORV::EFeatException& e) {
            // Copying the caught object into a plain EFeatException narrows its type but keeps the
            // text built when it was raised.
            throw KORV::EFeatException(e);
        }
    } catch (const KORV::ETKException& e) {
        EXPECT_EQ(typeid(e), typeid(KORV::EFeatException));
        // find, not a full comparison: it is enough that the narrowed copy still holds the raised
        // class's line and its message.
        EXPECT_NE(std::string(e.what()).find(cls("EFeatExceededFitThreshold") +
                                             msg("Plane not found after maximal iterations.")),
                  std::string::npos);
    }
}
