#include "FormatPrefix.h"

#include <gtest/gtest.h>

#include <string>

TEST(format_prefix_length, KeepsAFormatThatFits) {
    EXPECT_EQ(0u, format_prefix_length("", 200));
    EXPECT_EQ(11u, format_prefix_length("Model %d ok", 200));
    EXPECT_EQ(200u, format_prefix_length(std::string(200, 'a').c_str(), 200));
}

TEST(format_prefix_length, CutsPlainTextAtTheLimit) {
    EXPECT_EQ(200u, format_prefix_length(std::string(250, 'a').c_str(), 200));
}

TEST(format_prefix_length, NeverEndsInsideAConversion) {
    struct Case {
        const char* format;
        std::size_t max;
        std::size_t expected;
    };
    const Case cases[] = {
        {"ab%d", 4, 4},       // conversion complete at the limit
        {"ab%d", 3, 2},       // lone '%' at the end
        {"ab%-10d", 6, 2},    // flags and width without the conversion
        {"ab%.3f", 5, 2},     // precision without the conversion
        {"ab%lld", 5, 2},     // length modifier without the conversion
        {"ab%*d", 4, 2},      // '*' width without the conversion
        {"ab%2$s", 5, 2},     // argument position without the conversion
        {"ab%%cd", 3, 2},     // half of "%%"
        {"ab%%cd", 4, 4},     // "%%" complete
        {"%d%s%", 5, 4},      // a trailing '%' of the format itself
        {"%5.2f x", 200, 7},  // nothing to cut
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, format_prefix_length(c.format, c.max)) << c.format << " " << c.max;
    }
}

TEST(format_prefix_length, MovesThroughConversionsBeforeTheCut) {
    // 198 characters of text, then "%d" cut after its '%' at 199, then more.
    const std::string format = std::string(198, 'a') + "%d%s";
    EXPECT_EQ(200u, format_prefix_length(format.c_str(), 200));
    const std::string shifted = std::string(199, 'a') + "%d";
    EXPECT_EQ(199u, format_prefix_length(shifted.c_str(), 200));
}
