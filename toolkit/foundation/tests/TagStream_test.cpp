/*
 * Tests the tag stream writers and readers. The writer tests check the exact text for a MathVector
 * element and for a value tag, and how each uses the stream precision. The reader tests feed
 * crafted inputs to readAttribute and readValueTag through expectOutcome. That helper accepts
 * either the returned number or one exact exception class together with its full what() text. rest
 * then shows what a read, failed or not, left in the stream.
 */
#include "TagStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "TKExceptions.h"
#include "TagIO.h"

namespace {

// The expected what() texts repeat, for each level of the exception hierarchy from ETKException
// down, the class line followed by the default message, so a derived class's text extends its
// base's text.
const std::string kNoWhat = "No further information.\n\t";
const std::string kTKIO = "class KORV::ETKException\n\tclass KORV::ETKIOException\n\t" + kNoWhat;
const std::string kAttributeNotRead = kTKIO + "class KORV::ETKIOAttributeNotRead\n\t" + kNoWhat;
const std::string kBadFooter = kTKIO + "class KORV::ETKIOBadFooter\n\t" + kNoWhat;

enum class Outcome { Value, AttributeNotRead, BadFooter };

// Runs f and checks that it throws exactly the class of `outcome` with its
// full what() text, or returns `value` (NaN matches NaN).
template <class F>
void expectOutcome(F&& f, Outcome outcome, double value, const std::string& context) {
    try {
        const double read = f();
        // Reaching this line means f returned; if an exception was expected, the check fails and
        // the message includes the value read.
        EXPECT_EQ(outcome, Outcome::Value) << context << ": read " << read;
        // NaN never compares equal to itself, so a NaN expectation is checked with isnan instead.
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(read)) << context;
        } else {
            EXPECT_EQ(read, value) << context;
        }
    } catch (const KORV::ETKIOException& e) {
        if (outcome == Outcome::AttributeNotRead) {
            // typeid compares the dynamic type exactly, so a further subclass of the expected
            // class would not match.
            EXPECT_EQ(typeid(e), typeid(KORV::ETKIOAttributeNotRead)) << context;
            EXPECT_EQ(std::string(e.what()), kAttributeNotRead) << context;
        } else if (outcome == Outcome::BadFooter) {
            EXPECT_EQ(typeid(e), typeid(KORV::ETKIOBadFooter)) << context;
            EXPECT_EQ(std::string(e.what()), kBadFooter) << context;
        } else {
            // An IO exception arrived where a value was expected.
            ADD_FAILURE() << context << ": " << e.what();
        }
    }
}

std::string rest(std::istream& is) {
    // A failed read leaves failbit or eofbit set; clearing the state lets getline read whatever
    // the read left unconsumed.
    is.clear();
    std::string tail;
    // With '\0' as the delimiter, getline takes everything up to the end of the stream.
    std::getline(is, tail, '\0');
    return tail;
}

}  // namespace

TEST(MathVectorWriter, SixteenDigitsNoLineEndPrecisionKept) {
    std::ostringstream os;
    // Default stream precision is 6, but the element below is written with 16 significant digits,
    // as 1/3 shows.
    EXPECT_EQ(os.precision(), 6);
    os << KORV::MathVector(1, 0.1, 1.0 / 3);
    EXPECT_EQ(os.str(), "<MathVector X=\"1\" Y=\"0.1\" Z=\"0.3333333333333333\"/>");
    // The writer restores the stream's own precision afterwards.
    EXPECT_EQ(os.precision(), 6);

    std::ostringstream three;
    three.precision(3);
    // The trailing 1.0/3 prints as 0.333, proving the precision of 3 is back in force after the
    // vector.
    three << KORV::MathVector(-2.5, 1e-300, 123456789.125) << ' ' << 1.0 / 3;
    EXPECT_EQ(three.str(), "<MathVector X=\"-2.5\" Y=\"1e-300\" Z=\"123456789.125\"/> 0.333");
}

TEST(writeValueTag, StreamPrecisionAndLineEnd) {
    std::ostringstream os;
    // Unlike the vector writer, writeValueTag uses the stream precision: 6 significant digits
    // round 1234.5678 to 1234.57, and a newline follows the tag.
    KORV::writeValueTag(os, "SearchRadius", "value", 1234.5678);
    EXPECT_EQ(os.str(), "<SearchRadius value=\"1234.57\"/>\n");

    std::ostringstream ten;
    ten.precision(10);
    KORV::writeValueTag(ten, "Radius", "value", 1234.5678);
    EXPECT_EQ(ten.str(), "<Radius value=\"1234.5678\"/>\n");
}

TEST(readAttribute, Table) {
    const double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* input;
        bool checkEnd;
        bool selfClosing;
        Outcome outcome;
        double value;
    };
    // checkEnd makes readAttribute also read the tag end after the value; selfClosing chooses "/>"
    // over ">". A '/' followed by anything other than '>' is BadFooter. A missing or wrong first
    // end character, or a missing value, is AttributeNotRead.
    const Case cases[] = {
        {"X=\"5\"", false, false, Outcome::Value, 5},
        {" \n X \t= \"5\"", false, false, Outcome::Value, 5},
        {"X=\"5\"/>", true, true, Outcome::Value, 5},
        {"X=\"-2.5e3\"  />", true, true, Outcome::Value, -2500},
        {"X=\"5\" >", true, false, Outcome::Value, 5},
        {"X=\" +7.25abc\"", false, false, Outcome::Value, 7.25},  // longest leading number
        {"X=\"5e\"", false, false, Outcome::Value, 5},
        {"X=\"inf\"", false, false, Outcome::Value, kInf},  // as the stream writes it
        {"X=\"-nan\"", false, false, Outcome::Value, kNaN},
        {"X=\"5\"/ >", true, true, Outcome::BadFooter, 0},  // blank inside "/>"
        {"X=\"5\"/x", true, true, Outcome::BadFooter, 0},
        {"X=\"5\">", true, true, Outcome::AttributeNotRead, 0},       // lone '>'
        {"X=\"5\"/>", true, false, Outcome::AttributeNotRead, 0},     // expects '>'
        {"X=\"5\"/", true, true, Outcome::AttributeNotRead, 0},       // ends after '/'
        {"X=\"5\"", true, true, Outcome::AttributeNotRead, 0},        // ends before the end
        {"XY=\"5\"", false, false, Outcome::AttributeNotRead, 0},     // longer name
        {"Y=\"5\"", false, false, Outcome::AttributeNotRead, 0},      // other name
        {"X\"5\"", false, false, Outcome::AttributeNotRead, 0},       // no '='
        {"X=5", false, false, Outcome::AttributeNotRead, 0},          // no opening quote
        {"X=\"5", false, false, Outcome::AttributeNotRead, 0},        // no closing quote
        {"X=\"abc\"", false, false, Outcome::AttributeNotRead, 0},    // not a number
        {"X=\"\"", false, false, Outcome::AttributeNotRead, 0},       // empty value
        {"X=\"+-1\"", false, false, Outcome::AttributeNotRead, 0},    // two signs
        {"X=\"1e999\"", false, false, Outcome::AttributeNotRead, 0},  // beyond double
        {"", false, false, Outcome::AttributeNotRead, 0},             // empty stream
    };
    for (const Case& c : cases) {
        // Each case gets a fresh stream, and its input text serves as the failure context.
        std::istringstream is(c.input);
        expectOutcome([&] { return KORV::readAttribute(is, "X", c.checkEnd, c.selfClosing); },
                      c.outcome, c.value, c.input);
    }
}

TEST(readAttribute, LongNameAndWhatStaysConsumed) {
    std::istringstream is("value = \"0.5\" / > tail");
    expectOutcome([&] { return KORV::readAttribute(is, "value", true, true); }, Outcome::BadFooter,
                  0, "value");
    // After BadFooter the stream resumes at "> tail": everything through the offending blank stays
    // consumed.
    EXPECT_EQ(rest(is), "> tail");

    std::istringstream ok("value=\"0.5\" next");
    EXPECT_EQ(KORV::readAttribute(ok, "value", false, false), 0.5);
    // Without checkEnd, nothing after the closing quote is consumed.
    EXPECT_EQ(rest(ok), " next");
}

TEST(readAttribute, ReadsAVectorElementBackExactly) {
    const KORV::MathVector v(1, 0.1, 1.0 / 3);
    std::stringstream s;
    // The 16 digits written let these values read back exactly. EXPECT_EQ treats -0.0 as equal to
    // 0.0, so the sign of the zero is not checked.
    s << v << '\n' << KORV::MathVector(-1e-300, 6.02214076e23, -0.0) << '\n';

    for (const KORV::MathVector& expected : {v, KORV::MathVector(-1e-300, 6.02214076e23, -0.0)}) {
        ASSERT_TRUE(KORV::checkStartTag(s, "MathVector", false));
        EXPECT_EQ(KORV::readAttribute(s, "X", false, false), expected.x);
        EXPECT_EQ(KORV::readAttribute(s, "Y", false, false), expected.y);
        // Only the last attribute reads the "/>"; the newline written after it still stands before
        // the next start tag.
        EXPECT_EQ(KORV::readAttribute(s, "Z", true, true), expected.z);
    }
}

TEST(readAttribute, ReadsAPointElement) {
    std::istringstream is("<GeoPoint X=\"1.5\" Y=\"-2\" Z=\"3e2\"/>\n");
    ASSERT_TRUE(KORV::checkStartTag(is, "GeoPoint", false));
    EXPECT_EQ(KORV::readAttribute(is, "X", false, false), 1.5);
    EXPECT_EQ(KORV::readAttribute(is, "Y", false, false), -2);
    EXPECT_EQ(KORV::readAttribute(is, "Z", true, true), 300);
    // The end check stops at "/>", leaving the newline in the stream.
    EXPECT_EQ(rest(is), "\n");
}

TEST(readValueTag, ReadsWhatWriteValueTagWrites) {
    std::stringstream s;
    // Precision 17 makes 0.1 survive the write and read exactly.
    s.precision(17);
    KORV::writeValueTag(s, "SearchRadius", "value", 0.1);
    KORV::writeValueTag(s, "Radius", "value", -5);
    EXPECT_EQ(KORV::readValueTag(s, "SearchRadius", "value"), 0.1);
    EXPECT_EQ(KORV::readValueTag(s, "Radius", "value"), -5);
}

TEST(readValueTag, OtherElementIsAnAttributeError) {
    // A start tag with another or longer name, an end tag, and an empty stream all surface as
    // AttributeNotRead.
    const char* const inputs[] = {
        "<Radius value=\"2\"/>",         // another element
        "<SearchRadiusX value=\"2\"/>",  // a longer name
        "</SearchRadius>",               // an end tag
        "",                              // nothing
    };
    for (const char* input : inputs) {
        std::istringstream is(input);
        expectOutcome([&] { return KORV::readValueTag(is, "SearchRadius", "value"); },
                      Outcome::AttributeNotRead, 0, input);
    }
    std::istringstream wrongAttribute("<SearchRadius radius=\"2\"/>");
    expectOutcome([&] { return KORV::readValueTag(wrongAttribute, "SearchRadius", "value"); },
                  Outcome::AttributeNotRead, 0, "attribute");
    std::istringstream badEnd("<SearchRadius value=\"2\"/ >");
    // A bad tag end passes through readValueTag unchanged as BadFooter.
    expectOutcome([&] { return KORV::readValueTag(badEnd, "SearchRadius", "value"); },
                  Outcome::BadFooter, 0, "end");
}
