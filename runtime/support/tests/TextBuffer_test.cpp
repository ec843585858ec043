/*
 * Tests TextBuffer writing into a caller-owned char array: plain appends, appends of a prefix,
 * formatted appends and truncation. Each test checks that the text stays terminated and is cut
 * once the array is full. format_into builds a va_list so that the tests can call vformat.
 */
#include "TextBuffer.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace {

void format_into(TextBuffer& buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    buffer.vformat(format, args);
    va_end(args);
}

}  // namespace

// Six bytes hold five characters and the terminator, so "defgh" is cut after "de" and a later "x"
// adds nothing. A null text is skipped.
TEST(TextBuffer, AppendsUntilFullAndStaysTerminated) {
    char data[6];
    TextBuffer text(data, sizeof data);
    EXPECT_STREQ("", data);
    text.append("abc");
    text.append(nullptr);
    text.append("defgh");
    EXPECT_STREQ("abcde", data);
    EXPECT_EQ(5u, text.length());
    text.append("x");
    EXPECT_STREQ("abcde", data);
}

TEST(TextBuffer, AppendsAPrefixOfGivenLength) {
    char data[16];
    TextBuffer text(data, sizeof data);
    text.append("abcdef", 2);
    text.append("xyz", 0);
    EXPECT_STREQ("ab", data);
    text.append("cd", 100);  // stops at the terminator
    text.append("e", 1);
    EXPECT_STREQ("abcde", data);
}

// Ten bytes leave nine characters: "n=" plus "42-abcdefgh" cut to "42-abcd", which gives a length
// of 9.
TEST(TextBuffer, FormatsAfterTheTextAndCuts) {
    char data[10];
    TextBuffer text(data, sizeof data);
    text.append("n=");
    format_into(text, "%d-%s", 42, "abcdefgh");
    EXPECT_STREQ("n=42-abcd", data);
    EXPECT_EQ(9u, text.length());
}

// A truncate to more than the current length leaves the text as it is, and appends continue from
// the new end.
TEST(TextBuffer, TruncatesOnlyShorter) {
    char data[10];
    TextBuffer text(data, sizeof data);
    text.append("abcdef");
    text.truncate(8);
    EXPECT_STREQ("abcdef", data);
    text.truncate(3);
    EXPECT_STREQ("abc", data);
    text.append("Z");
    EXPECT_STREQ("abcZ", data);
}
