/*
 * Tests the tag writers and readers with string streams. For each input it checks both the result
 * and what stays unread, so the readers' consumption rules are fixed along with their answers.
 */
#include "TagIO.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// clear() is needed because a finished or failed read leaves eofbit or failbit set, and getline
// would then read nothing. '\0' occurs in no input, so the whole remainder is read.
std::string rest(std::istream& is) {
    is.clear();
    std::string tail;
    std::getline(is, tail, '\0');
    return tail;
}

}  // namespace

TEST(writeSimpleStartTag, WritesTagAndLineEnd) {
    std::ostringstream os;
    KORV::writeSimpleStartTag(os, "FeatPatch");
    EXPECT_EQ(os.str(), "<FeatPatch>\n");
}

TEST(writeEndTag, WritesTagAndLineEnd) {
    std::ostringstream os;
    KORV::writeEndTag(os, "FeatPatch");
    EXPECT_EQ(os.str(), "</FeatPatch>\n");
}

TEST(writeSimpleStartTag, RejectsNamesTagsCannotCarry) {
    const char* const names[] = {
        "",             // empty
        "Feat Patch",   // white space
        "Feat\tPatch",  // white space
        "Feat<",        // tag characters
        "Feat>",
        "Feat/",
        "Feat\"",
        "Feat=",
    };
    for (const char* name : names) {
        std::ostringstream os;
        EXPECT_THROW(KORV::writeSimpleStartTag(os, name), std::invalid_argument) << name;
        EXPECT_THROW(KORV::writeEndTag(os, name), std::invalid_argument) << name;
        // Validation comes before any output, so a rejected name leaves the stream empty.
        EXPECT_EQ(os.str(), "") << name;
    }
}

TEST(checkStartTag, WholeTag) {
    struct Case {
        const char* input;
        bool found;
        const char* rest;
    };
    // A mismatch keeps what matched consumed. For "<FeatPatchX>" the reader takes "<FeatPatch",
    // finds 'X' where '>' should be, and leaves "X>". White space may stand before '>', not after
    // '<'.
    const Case cases[] = {
        {"<FeatPatch>\n<GeoPoint", true, "\n<GeoPoint"},
        {" \t\r\n<FeatPatch>", true, ""},
        {"<FeatPatch \t>x", true, "x"},
        {"<FeatPatchX>", false, "X>"},           // longer name
        {"<FeatPatc>", false, ">"},              // shorter name
        {"</FeatPatch>", false, "/FeatPatch>"},  // end tag
        {"< FeatPatch>", false, " FeatPatch>"},  // blank before the name
        {"<FeatPatch", false, ""},               // ends before '>'
        {"<FeatPatch/>", false, "/>"},           // not a block start
        {"FeatPatch>", false, "FeatPatch>"},     // no '<'
        {"", false, ""},                         // empty stream
    };
    for (const Case& c : cases) {
        std::istringstream is(c.input);
        EXPECT_EQ(KORV::checkStartTag(is, "FeatPatch", true), c.found) << c.input;
        EXPECT_EQ(rest(is), c.rest) << c.input;
    }
}

TEST(checkStartTag, ElementStartLeavesAttributes) {
    struct Case {
        const char* input;
        bool found;
        const char* rest;
    };
    // Without whole, the character after the name is only peeked, so " X=", "/>" and ">" stay for
    // the caller. "<GeoPoint" fails with nothing left, since eof is no separator.
    const Case cases[] = {
        {"<GeoPoint X=\"1\"", true, " X=\"1\""},
        {"\n  <GeoPoint\tX", true, "\tX"},
        {"<GeoPoint/>", true, "/>"},
        {"<GeoPoint>", true, ">"},
        {"<GeoPointX X=\"1\"", false, "X X=\"1\""},  // another element's name
        {"<GeoPoint", false, ""},                    // ends after the name
        {"<GeoPoin X", false, " X"},                 // shorter name
        {"<MathVector X", false, "MathVector X"},    // another element
    };
    for (const Case& c : cases) {
        std::istringstream is(c.input);
        EXPECT_EQ(KORV::checkStartTag(is, "GeoPoint", false), c.found) << c.input;
        EXPECT_EQ(rest(is), c.rest) << c.input;
    }
}

TEST(checkEndTag, WholeTag) {
    struct Case {
        const char* input;
        bool found;
    };
    const Case cases[] = {
        {"</FeatPatch>", true},
        {"\n\n  </FeatPatch  >\n", true},
        {"<FeatPatch>", false},    // start tag
        {"</FeatPatchX>", false},  // longer name
        {"</FeatSphere>", false},  // another block
        {"< /FeatPatch>", false},  // blank inside
        {"</FeatPatch", false},    // ends before '>'
        {"", false},               // empty stream
    };
    for (const Case& c : cases) {
        std::istringstream is(c.input);
        EXPECT_EQ(KORV::checkEndTag(is, "FeatPatch"), c.found) << c.input;
    }
}

TEST(checkStartTag, ReadsWhatTheWritersWrite) {
    std::stringstream s;
    KORV::writeSimpleStartTag(s, "FeatSphere");
    s << "<SearchRadius value=\"2\"/>\n";
    KORV::writeEndTag(s, "FeatSphere");

    // Each reader's leading white-space skip passes over the line ends the writers wrote, so
    // nothing needs skipping by hand between the tags.
    ASSERT_TRUE(KORV::checkStartTag(s, "FeatSphere", true));
    ASSERT_TRUE(KORV::checkStartTag(s, "SearchRadius", false));
    std::string element;
    // getline takes the rest of the element's line, including its line end, leaving the stream at
    // "</FeatSphere>".
    std::getline(s, element);
    EXPECT_EQ(element, " value=\"2\"/>");
    EXPECT_TRUE(KORV::checkEndTag(s, "FeatSphere"));
}

TEST(ignoreWhiteSpace, StopsAtTheNextOtherCharacter) {
    // Includes \v and \f, which the skip also treats as white space.
    std::istringstream is(" \t\r\n\v\fX Y");
    KORV::ignoreWhiteSpace(is);
    EXPECT_EQ(is.get(), 'X');
    KORV::ignoreWhiteSpace(is);
    EXPECT_EQ(is.get(), 'Y');
    // At the end peek returns eof, which is not white space, so the loop stops at once.
    KORV::ignoreWhiteSpace(is);  // at the end: nothing to skip
    EXPECT_EQ(is.get(), std::istream::traits_type::eof());
}
