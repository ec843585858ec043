/*
 * Checks the text that what() builds for the exception family. The text has one "class KORV::Name"
 * line for each level of the hierarchy, from the root down, and each line ends in a line feed and
 * a tab. A level that adds a message puts its message line straight after its own class line. The
 * tests pin down the default message, when a level adds a message, how null and empty messages are
 * dropped, and that copies keep the full text. This includes a copy narrowed to a base class,
 * which still names the class that was raised.
 */
#include "ETKException.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "TKExceptions.h"

namespace {

// Every class line: the fixed prefix, the class name, a line feed and a tab.
std::string classLine(const char* name) {
    // For example, classLine("EMathZeroVector") gives "class KORV::EMathZeroVector\n\t", one line
    // of an expected text.
    return std::string("class KORV::") + name + "\n\t";
}
// A message line has no prefix: only the text, then the same line feed and tab.
std::string messageLine(const char* text) {
    return std::string(text) + "\n\t";
}

}  // namespace

TEST(NO_WHAT, IsTheDefaultMessage) {
    EXPECT_STREQ(KORV::NO_WHAT, "No further information.");
    // The texts are compared as strings because each exception holds its own buffer. The default
    // constructor has to match an explicit NO_WHAT only in content.
    EXPECT_EQ(std::string(KORV::EMathZeroVector().what()),
              std::string(KORV::EMathZeroVector(KORV::NO_WHAT).what()));
}

// The root adds only its class line, so any message given to it disappears.
TEST(ETKException, RootNeverAddsItsMessage) {
    EXPECT_EQ(std::string(KORV::ETKException().what()), "class KORV::ETKException\n\t");
    EXPECT_EQ(std::string(KORV::ETKException("something broke").what()),
              "class KORV::ETKException\n\t");
}

TEST(ETKException, OneLinePerLevelThenTheMessage) {
    // Written out in full once; the other tests build texts line by line.
    EXPECT_EQ(
        std::string(
            KORV::EFeatPlaneVectorNoSolution("Plane normal vector cannot be solved.").what()),
        "class KORV::ETKException\n\tclass KORV::EFeatException\n\t"
        "class KORV::EFeatPlaneVectorNoSolution\n\tPlane normal vector cannot be solved.\n\t");
}

// A null pointer and an empty string both drop the message line, leaving the three class lines
// alone.
TEST(ETKException, NullOrEmptyMessageAddsNoLine) {
    const std::string classesOnly =
        classLine("ETKException") + classLine("EMathException") + classLine("EMathZeroVector");
    EXPECT_EQ(std::string(KORV::EMathZeroVector(nullptr).what()), classesOnly);
    EXPECT_EQ(std::string(KORV::EMathZeroVector("").what()), classesOnly);
}

TEST(ETKException, BaseLevelMessageComesBeforeLowerClassLines) {
    // The EScanException level adds the default message right after its own line, before the lower
    // class lines. The caller's "M" appears only at the end.
    EXPECT_EQ(std::string(KORV::EScanFrameNoScanLine("M").what()),
              classLine("ETKException") + classLine("EScanException") + messageLine(KORV::NO_WHAT) +
                  classLine("EScanFrameDataException") + classLine("EScanFrameNoScanLine") +
                  messageLine("M"));
}

TEST(ETKException, CopyKeepsTheText) {
    const KORV::EGeoNegativeRadius original("radius -1");
    const KORV::EGeoNegativeRadius copy(original);
    EXPECT_EQ(std::string(copy.what()), std::string(original.what()));
    // The pointers differ, so the copy owns separate storage and its text does not depend on the
    // original.
    EXPECT_NE(copy.what(), original.what());  // its own storage
}

TEST(ETKException, NarrowedFeatureCopyKeepsTheCaughtText) {
    const std::string raised = classLine("ETKException") + classLine("EFeatException") +
                               classLine("EFeatFeatureNotFound") +
                               messageLine("Patch: Unable to extract Patch with nominal settings");
    try {
        try {
            throw KORV::EFeatFeatureNotFound(
                "Patch: Unable to extract Patch with nominal settings");
        } catch (const KORV::EFeatException& e) {
            // This copy-constructs the base from the caught derived object. The checks below show
            // that the copy's dynamic type is the base, but its text still names
            // EFeatFeatureNotFound.
            throw KORV::EFeatException(e);
        }
    } catch (const KORV::EFeatException& e) {
        EXPECT_EQ(typeid(e), typeid(KORV::EFeatException));
        EXPECT_EQ(std::string(e.what()), raised);
    }
}

TEST(ETKException, EveryFamilyMemberIsAnETKException) {
    static_assert(std::is_base_of<std::exception, KORV::ETKException>::value, "");
    static_assert(std::has_virtual_destructor<KORV::ETKException>::value, "");
    // Equal sizes show that the derived class adds no data members, so the whole text lives in the
    // root.
    static_assert(sizeof(KORV::ETKIOBadFooter) == sizeof(KORV::ETKException), "no data members");
    const KORV::ETKException& e = KORV::ETKIOBadFooter();
    // rfind with position 0 returns 0 only when the text begins with the root's class line.
    EXPECT_EQ(std::string(e.what()).rfind(classLine("ETKException"), 0), 0u);
}
