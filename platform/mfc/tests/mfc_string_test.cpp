/*
 * Checks the CString behaviour the code relies on. Format replaces earlier content and grows past
 * any small buffer. Compare gives -1, 0 or 1 by case-sensitive order. A null pointer, constructed
 * or assigned, gives an empty string. Concatenation works with either operand first.
 */
#include "mfc_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CStringFormat, FormatsAndReplaces) {
    CString s("old");
    s.Format("Model #%d - '%s'", 7, "Line");
    EXPECT_STREQ(s, "Model #7 - 'Line'");
    EXPECT_EQ(s.GetLength(), 17);
    // Longer than any small buffer.
    s.Format("%s", std::string(1000, 'x').c_str());
    EXPECT_EQ(s.GetLength(), 1000);
    EXPECT_EQ(s.str(), std::string(1000, 'x'));
}

TEST(CStringCompare, CaseAndOrder) {
    struct Case {
        const char* a;
        const char* b;
        // Expected Compare result. "Line" against "line" is -1 because 'L' (76) sorts before 'l'
        // (108); "ab" against "abc" is -1 because the shorter prefix comes first.
        int exact;
    } cases[] = {
        {"Line", "Line", 0}, {"Line", "line", -1}, {"line_1", "LINE_1", 1},
        {"abc", "abd", -1},  {"ab", "abc", -1},    {"", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.a).Compare(c.b), c.exact) << c.a << " " << c.b;
        EXPECT_EQ(CString(c.a) == c.b, c.exact == 0) << c.a << " " << c.b;
    }
    EXPECT_TRUE(CString("x") == "x");
    EXPECT_TRUE(CString("x") != CString("X"));
    EXPECT_TRUE(CString("a") < CString("b"));
}

TEST(CStringBuild, NullEmptyAndConcatenation) {
    // The cast picks the const char* constructor; a null pointer yields an empty string whose
    // GetString is "".
    CString none(static_cast<const char*>(nullptr));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_STREQ(none.GetString(), "");
    CString s;
    s = "P";
    s += "1";
    s += CString("_2");
    EXPECT_EQ(s, "P1_2");
    EXPECT_EQ(s + "x", "P1_2x");
    EXPECT_EQ("x" + s, "xP1_2");
    EXPECT_EQ(s + s, "P1_2P1_2");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(CString(std::string("std")).str(), "std");
}

}  // namespace
