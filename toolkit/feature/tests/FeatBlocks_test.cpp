/*
 * Tests the text blocks of _FeatPatch and _FeatSphere. write emits one element per line between a
 * start tag and an end tag, and read parses the same layout back. Each malformed block raises its
 * own EFeatIOException subclass, and the tests compare the full what() text. The patch's deviation
 * limit is present only in extractor format 1, so FormatOverride sets TKPersist's format for one
 * test. A Recorder attached to the feature's subject shows which reads notify: sphere reads do,
 * patch reads do not.
 */
#include "FeatBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FeatPatch.h"
#include "FeatSphere.h"
#include "FeatTestSupport.h"
#include "GeoPoint.h"
#include "MathVector.h"
#include "Subject.h"
#include "TKExceptions.h"
#include "TKPersist.h"

namespace KORV {
namespace {

using feat_test::expectThrowWhat;
using feat_test::featParameterWhat;
using feat_test::whatText;

// The expected what() of a feature I/O error is built by whatText from the class chain,
// ETKException, EFeatIOException and then the leaf class, followed by the message.
std::string featIOWhat(const char* leaf, const std::string& message) {
    return whatText({"ETKException", "EFeatIOException", leaf}, message);
}

// Sets TKPersist's extractor format for one test.
class FormatOverride {
  public:
    // The old format is saved before the new one is set, and the destructor puts it back on every
    // exit from the test's scope. This keeps later tests on the process-wide TKPersist setting
    // they expect.
    explicit FormatOverride(int format) : old_(TKPersist::instance()->getExtractorFormat()) {
        TKPersist::instance()->setExtractorFormat(format);
    }
    ~FormatOverride() { TKPersist::instance()->setExtractorFormat(old_); }

  private:
    int old_;
};

// Records every notification of a feature's subject.
struct Recorder {
    std::vector<std::pair<double, unsigned short>> calls;
    // Stores each notification as its value and mask in call order, so a test can compare the
    // whole sequence at once.
    void onChange(Subject<double, unsigned short>*, double value, unsigned short mask) {
        calls.emplace_back(value, mask);
    }
};

void observe(_FeatCommon<double>& feature, Recorder& recorder) {
    // The mask 0xFFFF subscribes to every change bit. The sphere test shows the bits in use: 1, 2
    // and 4 for x, y and z, and 0x80 for the search radius.
    feature.subject.attach(
        Subject<double, unsigned short>::Callback(&recorder, &Recorder::onChange), 0xFFFF);
}

std::unique_ptr<_FeatPatch<double>> samplePatch() {
    auto patch = std::make_unique<_FeatPatch<double>>();
    // Z has eight significant digits, so at the default stream precision of 6 it is written
    // rounded as 1234.57.
    patch->location = _GeoPoint<double>(MathVector(1.5, -2.0, 1234.5678));
    patch->orientation = MathVector(1.0, 1.0, 1.0);
    patch->orientation.normalize();
    patch->searchRadius = 25.0;
    patch->refSurfaceDeviationLimit = 50.0;
    return patch;
}

// The common head of every expected patch block. The orientation is written with 16 significant
// digits whatever the stream's precision, while the location and the search radius follow the
// stream.
const char* const kPatchBlock =
    "<FeatPatch>\n"
    "<GeoPoint X=\"1.5\" Y=\"-2\" Z=\"1234.57\"/>\n"
    "<MathVector X=\"0.5773502691896258\" Y=\"0.5773502691896258\" Z=\"0.5773502691896258\"/>\n"
    "<SearchRadius value=\"25\"/>\n";

TEST(FeatPatchWrite, WritesFiveLinesInTheBasicFormat) {
    FormatOverride format(0);
    std::ostringstream os;
    samplePatch()->write(os);
    EXPECT_EQ(os.str(), std::string(kPatchBlock) + "</FeatPatch>\n");
    // write must leave the stream's precision as it found it; 6 is the default of a fresh stream.
    EXPECT_EQ(os.precision(), 6);
}

TEST(FeatPatchWrite, AddsTheDeviationLimitInTheExtendedFormat) {
    // In format 1 a RefSurfaceDeviationLimit element comes before the end tag; format 0 omits it.
    FormatOverride format(1);
    std::ostringstream os;
    samplePatch()->write(os);
    EXPECT_EQ(os.str(), std::string(kPatchBlock) +
                            "<RefSurfaceDeviationLimit value=\"50\"/>\n"
                            "</FeatPatch>\n");
}

TEST(FeatPatchWrite, FollowsTheStreamsPrecisionExceptForTheOrientation) {
    FormatOverride format(0);
    std::ostringstream os;
    // At precision 3, 1234.5678 becomes 1.23e+03 and 1.5 keeps its digits, while the orientation
    // is still written at full length.
    os.precision(3);
    samplePatch()->write(os);
    EXPECT_EQ(os.str(),
              "<FeatPatch>\n"
              "<GeoPoint X=\"1.5\" Y=\"-2\" Z=\"1.23e+03\"/>\n"
              "<MathVector X=\"0.5773502691896258\" Y=\"0.5773502691896258\" "
              "Z=\"0.5773502691896258\"/>\n"
              "<SearchRadius value=\"25\"/>\n"
              "</FeatPatch>\n");
    EXPECT_EQ(os.precision(), 3);
}

TEST(FeatPatchRead, ReadsBackWhatWasWritten) {
    struct Case {
        int format;
        double limit;  // read back
    };
    // Format 0 writes no limit, so read sets it to 0 and does not keep the 9 preset below. Format
    // 1 writes 50, and 50 is read back.
    const Case cases[] = {{0, 0.0}, {1, 50.0}};
    for (const Case& c : cases) {
        FormatOverride format(c.format);
        std::stringstream ss;
        // 17 significant digits let the location and radius read back exactly, so the checks can
        // use EXPECT_EQ.
        ss.precision(17);
        const std::unique_ptr<_FeatPatch<double>> written = samplePatch();
        written->write(ss);
        _FeatPatch<double> read;
        // A non-zero preset shows whether read overwrites the limit.
        read.refSurfaceDeviationLimit = 9.0;
        Recorder recorder;
        observe(read, recorder);
        read.read(ss);
        EXPECT_EQ(read.location[0], 1.5);
        EXPECT_EQ(read.location[2], 1234.5678);
        EXPECT_EQ(read.orientation.x, written->orientation.x);
        EXPECT_EQ(read.searchRadius, 25.0);
        EXPECT_EQ(read.refSurfaceDeviationLimit, c.limit) << c.format;
        // Reading a patch sends no notification, unlike reading a sphere.
        EXPECT_TRUE(recorder.calls.empty());
    }
}

TEST(FeatPatchRead, TakesTheValuesAsTheyStand) {
    std::istringstream is(
        "<FeatPatch>\n"
        "<GeoPoint X=\"1\" Y=\"2\" Z=\"3\"/>\n"
        "<MathVector X=\"0\" Y=\"0\" Z=\"2\"/>\n"
        "<SearchRadius value=\"-5\"/>\n"
        "<RefSurfaceDeviationLimit value=\"7.5\"/>\n"
        "</FeatPatch>\n");
    _FeatPatch<double> patch;
    // read takes the values as written, with no normalisation or range check: the orientation
    // keeps length 2 and the search radius stays -5.
    patch.read(is);
    EXPECT_EQ(patch.orientation.z, 2.0);  // not normalised
    EXPECT_EQ(patch.searchRadius, -5.0);
    EXPECT_EQ(patch.refSurfaceDeviationLimit, 7.5);
}

TEST(FeatPatchRead, RaisesTheBlockErrors) {
    const std::string start =
        featIOWhat("EFeatIOBadHeader", "Cannot read FeatPatch start tag from stream");
    const std::string end =
        featIOWhat("EFeatIOBadHeader", "Cannot read FeatPatch end tag from stream");
    const std::string inner =
        featIOWhat("EFeatIOPatchNotRead", "Cannot read FeatPatch common attributes from stream");
    const std::string point = "<GeoPoint X=\"1\" Y=\"2\" Z=\"3\"/>\n";
    const std::string vector = "<MathVector X=\"0\" Y=\"0\" Z=\"1\"/>\n";
    const std::string radius = "<SearchRadius value=\"4\"/>\n";
    struct Case {
        std::string text;
        std::string what;
    };
    // A failure before the common attributes gives the start-tag error. Any failure inside them
    // gives the single EFeatIOPatchNotRead error, not the element's own error. A failure after
    // them gives the end-tag error.
    const Case cases[] = {
        {"<FeatSphere>\n" + point + vector + radius + "</FeatPatch>\n", start},  // other block
        {"", start},                                                             // empty stream
        {"<FeatPatch>\n<GeoPnt X=\"1\" Y=\"2\" Z=\"3\"/>\n" + vector + radius + "</FeatPatch>\n",
         inner},  // misspelt point element
        {"<FeatPatch>\n" + point + "<MathVector X=\"0\" Z=\"1\"/>\n" + radius + "</FeatPatch>\n",
         inner},                                                       // orientation without Y
        {"<FeatPatch>\n" + point + vector + "</FeatPatch>\n", inner},  // no search radius
        {"<FeatPatch>\n" + point + vector + radius +
             "<RefSurfaceDeviationLimit valu=\"5\"/>\n</FeatPatch>\n",
         inner},                                           // limit without its attribute
        {"<FeatPatch>\n" + point + vector + radius, end},  // ends early
        {"<FeatPatch>\n" + point + vector + radius + "</FeatSphere>\n", end},  // other end tag
    };
    for (const Case& c : cases) {
        std::istringstream is(c.text);
        _FeatPatch<double> patch;
        feat_test::expectThrowWhatFrom<EFeatIOException>([&] { patch.read(is); }, c.what);
    }
}

TEST(FeatPatchRead, ABlockEndingAfterTheSearchRadiusHasNoLimit) {
    // The look-ahead runs into the end of the stream; the limit becomes 0.
    std::istringstream is(
        "<FeatPatch>\n<GeoPoint X=\"1\" Y=\"2\" Z=\"3\"/>\n<MathVector X=\"0\" Y=\"0\" Z=\"1\"/>\n"
        "<SearchRadius value=\"4\"/>\n");
    _FeatPatch<double> patch;
    // Without an end tag, the look-ahead for the optional limit finds nothing. The limit is reset
    // to 0 from its preset 9 before the end-tag error is raised, and the search radius read
    // earlier stays.
    patch.refSurfaceDeviationLimit = 9.0;
    expectThrowWhat<EFeatIOBadHeader>(
        [&] { patch.read(is); },
        featIOWhat("EFeatIOBadHeader", "Cannot read FeatPatch end tag from stream"));
    EXPECT_EQ(patch.searchRadius, 4.0);
    EXPECT_EQ(patch.refSurfaceDeviationLimit, 0.0);
}

TEST(ReadCommonAttributes, NamesTheElementThatFailed) {
    const std::string point = "<GeoPoint X=\"1\" Y=\"2\" Z=\"3\"/>\n";
    const std::string vector = "<MathVector X=\"0\" Y=\"0\" Z=\"1\"/>\n";
    const std::string radius = "<SearchRadius value=\"4\"/>\n";
    struct Case {
        std::string text;
        std::string what;
    };
    // Called on its own, readCommonAttributes raises one leaf error per element, in reading order:
    // location, orientation, search radius, then deviation limit. A malformed "/ >" closing counts
    // as a failure.
    const Case cases[] = {
        {"<GeoPoint X=\"1\" Y=\"2\" Z=\"3\">\n" + vector,  // not self-closing
         featIOWhat("EFeatIOLocationNotRead", "Cannot read feature location from stream")},
        {point + "<Vector X=\"0\" Y=\"0\" Z=\"1\"/>\n",  // other element
         featIOWhat("EFeatIOVectorNotRead", "Cannot read feature orientation from stream")},
        {point + vector + "<Radius value=\"4\"/>\n",  // other element
         featIOWhat("EFeatIOSearchRadiusNotRead", "Cannot read feature search radius from stream")},
        {point + vector + radius + "<RefSurfaceDeviationLimit value=\"5\"/ >\n",  // "/ >"
         featIOWhat("EFeatIORefSurfDevLimitNotRead",
                    "Cannot read feature reference surface deviation limit from stream")},
    };
    for (const Case& c : cases) {
        std::istringstream is(c.text);
        _FeatPatch<double> patch;
        feat_test::expectThrowWhatFrom<EFeatIOException>([&] { patch.readCommonAttributes(is); },
                                                         c.what);
    }

    // Values read before the failing element stay.
    std::istringstream is(point + "<MathVector X=\"7\" Q=\"0\" Z=\"1\"/>\n");
    _FeatPatch<double> patch;
    // The orientation element has Q in place of Y. Its x is already 7 when the error is raised,
    // and the location read before it stays.
    EXPECT_THROW(patch.readCommonAttributes(is), EFeatIOVectorNotRead);
    EXPECT_EQ(patch.location[1], 2.0);
    EXPECT_EQ(patch.orientation.x, 7.0);
    EXPECT_EQ(patch.orientation.z, 1.0);
}

std::unique_ptr<_FeatSphere<double>> sampleSphere() {
    auto sphere = std::make_unique<_FeatSphere<double>>();
    // 1e7 / 3 is written as 3.33333e+06 at the default precision, and 1000.125 as 1000.12.
    sphere->location = _GeoPoint<double>(MathVector(3000.25, -4.0, 1e7 / 3));
    sphere->searchRadius = 0.0;
    sphere->radius = 1000.125;
    return sphere;
}

// A sphere block has no orientation element: only the centre, the search radius and the radius, in
// that order.
TEST(FeatSphereWrite, WritesTheCentreAndTheRadii) {
    std::ostringstream os;
    sampleSphere()->write(os);
    EXPECT_EQ(os.str(),
              "<FeatSphere>\n"
              "<GeoPoint X=\"3000.25\" Y=\"-4\" Z=\"3.33333e+06\"/>\n"
              "<SearchRadius value=\"0\"/>\n"
              "<Radius value=\"1000.12\"/>\n"
              "</FeatSphere>\n");
}

TEST(FeatSphereRead, ReadsBackAndNotifiesTheLocationAndSearchRadius) {
    std::istringstream is(
        "<FeatSphere>\n<GeoPoint X=\"1\" Y=\"2\" Z=\"3\"/>\n<SearchRadius value=\"40\"/>\n"
        "<Radius value=\"-7\"/>\n</FeatSphere>\n");
    _FeatSphere<double> sphere;
    Recorder recorder;
    observe(sphere, recorder);
    // Each centre coordinate is notified with its own bit and the search radius with 0x80. The
    // radius sends no notification and is not checked, so -7 is taken.
    sphere.read(is);
    EXPECT_EQ(sphere.radius, -7.0);  // not validated
    EXPECT_EQ(sphere.searchRadius, 40.0);
    const std::vector<std::pair<double, unsigned short>> expected = {
        {1.0, 1}, {2.0, 2}, {3.0, 4}, {40.0, 0x80}};
    EXPECT_EQ(recorder.calls, expected);
}

TEST(FeatSphereRead, RefusesANegativeSearchRadiusAfterTakingTheCentre) {
    std::istringstream is(
        "<FeatSphere>\n<GeoPoint X=\"1\" Y=\"2\" Z=\"3\"/>\n<SearchRadius value=\"-1\"/>\n"
        "<Radius value=\"5\"/>\n</FeatSphere>\n");
    _FeatSphere<double> sphere;
    sphere.searchRadius = 8.0;
    Recorder recorder;
    observe(sphere, recorder);
    // The centre is taken and notified (three calls) and the radius 5 is read before the negative
    // search radius is refused. The refused value never replaces the preset 8.
    expectThrowWhat<EFeatNegativeSearchRadius>(
        [&] { sphere.read(is); },
        featParameterWhat("EFeatNegativeSearchRadius",
                          "SearchRadius value must be greater or equal to zero"));
    EXPECT_EQ(sphere.searchRadius, 8.0);
    EXPECT_EQ(sphere.radius, 5.0);
    EXPECT_EQ(sphere.location[2], 3.0);
    EXPECT_EQ(recorder.calls.size(), 3u);
}

TEST(FeatSphereRead, RaisesTheBlockErrors) {
    const std::string point = "<GeoPoint X=\"1\" Y=\"2\" Z=\"3\"/>\n";
    const std::string radii = "<SearchRadius value=\"4\"/>\n<Radius value=\"5\"/>\n";
    struct Case {
        std::string text;
        std::string what;
    };
    // A missing coordinate raises EFeatIOSphereNotRead. A missing search radius or a missing
    // radius both raise EFeatIOCylinderNotRead. A wrong end tag raises EFeatIOBadFooter, where the
    // patch raises EFeatIOBadHeader.
    const Case cases[] = {
        {"<FeatPatch>\n" + point + radii + "</FeatSphere>\n",  // other block
         featIOWhat("EFeatIOBadHeader", "Cannot read FeatSphere start tag from stream")},
        {"<FeatSphere>\n<GeoPoint X=\"1\" Y=\"2\"/>\n" + radii + "</FeatSphere>\n",  // no Z
         featIOWhat("EFeatIOSphereNotRead", "Cannot read FeatSphere center from stream")},
        {"<FeatSphere>\n" + point + "<Radius value=\"5\"/>\n</FeatSphere>\n",  // no search radius
         featIOWhat("EFeatIOCylinderNotRead",
                    "Cannot read FeatSphere-specific attributes from stream")},
        {"<FeatSphere>\n" + point + "<SearchRadius value=\"4\"/>\n</FeatSphere>\n",  // no radius
         featIOWhat("EFeatIOCylinderNotRead",
                    "Cannot read FeatSphere-specific attributes from stream")},
        {"<FeatSphere>\n" + point + radii + "</FeatPatch>\n",  // other end tag
         featIOWhat("EFeatIOBadFooter", "Cannot read FeatSphere end tag from stream")},
    };
    for (const Case& c : cases) {
        std::istringstream is(c.text);
        _FeatSphere<double> sphere;
        feat_test::expectThrowWhatFrom<EFeatIOException>([&] { sphere.read(is); }, c.what);
    }

    // A missing end tag keeps what was read.
    std::istringstream is("<FeatSphere>\n" + point + radii);
    _FeatSphere<double> sphere;
    EXPECT_THROW(sphere.read(is), EFeatIOBadFooter);
    EXPECT_EQ(sphere.radius, 5.0);
    EXPECT_EQ(sphere.searchRadius, 4.0);
    EXPECT_EQ(sphere.location[0], 1.0);
}

}  // namespace
}  // namespace KORV
