#include "mfc_string.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "DialogFixture.h"

namespace {

using mfc_testing::expectThrowText;

TEST(CStringFormat, FormatsAndReplaces) {
    CString s("old");
    s.Format("Model #%d - '%s'", 7, "Line");
    EXPECT_STREQ(s, "Model #7 - 'Line'");
    s.AppendFormat("_%d", 2);
    EXPECT_EQ(s, "Model #7 - 'Line'_2");
    // Longer than any small buffer.
    s.Format("%s", std::string(1000, 'x').c_str());
    EXPECT_EQ(s.GetLength(), 1000);
}

TEST(CStringCompare, CaseAndOrder) {
    struct Case {
        const char* a;
        const char* b;
        int exact;
        int noCase;
    } cases[] = {
        {"Line", "Line", 0, 0}, {"Line", "line", -1, 0}, {"line_1", "LINE_1", 1, 0},
        {"abc", "abd", -1, -1}, {"ab", "abc", -1, -1},   {"", "", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CString(c.a).Compare(c.b), c.exact) << c.a << " " << c.b;
        EXPECT_EQ(CString(c.a).CompareNoCase(c.b), c.noCase) << c.a << " " << c.b;
    }
    EXPECT_TRUE(CString("x") == "x");
    EXPECT_TRUE(CString("x") != CString("X"));
}

TEST(CStringParts, FindAndSubstrings) {
    CString s("P 1_2");
    EXPECT_EQ(s.Find(' '), 1);
    EXPECT_EQ(s.Find('_', 3), 3);
    EXPECT_EQ(s.Find("1_"), 2);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.ReverseFind('_'), 3);
    EXPECT_EQ(s.Left(1), "P");
    EXPECT_EQ(s.Right(3), "1_2");
    EXPECT_EQ(s.Mid(2), "1_2");
    EXPECT_EQ(s.Mid(2, 1), "1");
    EXPECT_EQ(s.Left(99), "P 1_2");
    EXPECT_EQ(s.Mid(99), "");
    CString t("  a b  ");
    EXPECT_EQ(t.Trim(), "a b");
    EXPECT_EQ(CString("Abc").MakeUpper(), "ABC");
    EXPECT_EQ(CString("Abc").MakeLower(), "abc");
    CString r("a-b-c");
    EXPECT_EQ(r.Replace("-", "--"), 2);
    EXPECT_EQ(r, "a--b--c");
}

TEST(CStringBuffer, ReleaseTakesLengthFromZero) {
    CString s;
    char* buffer = s.GetBuffer(256);
    std::snprintf(buffer, 256, "%s", "Edge");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s, "Edge");
}

TEST(CStringGetAt, OutsideThrows) {
    CString s("ab");
    EXPECT_EQ(s[1], 'b');
    expectThrowText<std::out_of_range>([&] { s.GetAt(2); },
                                       "CString::GetAt: index 2 outside a string of 2");
    expectThrowText<std::out_of_range>([&] { s.GetAt(-1); },
                                       "CString::GetAt: index -1 outside a string of 2");
}

}  // namespace
