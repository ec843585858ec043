#include "ErrorCode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string text_of(ErrorCode code, const char* detail) {
    char out[ERROR_TEXT_SIZE];
    std::memset(out, 'x', sizeof out);
    error_text(code, detail, out);
    return out;
}

}  // namespace

TEST(error_code_text, GivesTheTextOfEveryCodeInTheTable) {
    struct Case {
        ErrorCode code;
        const char* text;
    };
    const Case cases[] = {
        {0, "No Error"},
        {1, "General error"},
        {3000, "File I/O error"},
        {3001, "DSP error"},
        {3002, "Initialization error"},
        {3003, "Parameter error"},
        {3005, "Main error"},
        {3006, "Database error"},
        {3007, "Locator error"},
        {3008, "Master error"},
        {3009, "Sensor error"},
        {3010, "Algorithm error"},
        {3011, "Network error"},
        {3012, "Calibration error"},
        {3014, "Network connection error"},
        {2, "Undefined error"},          // gap after 1
        {3004, "Undefined error"},       // gap in the 3000 block
        {3013, "Undefined error"},       // gap in the 3000 block
        {3015, "Undefined error"},       // past the last code
        {-1, "Undefined error"},         // negative
        {INT32_MIN, "Undefined error"},  // extreme negative
        {INT32_MAX, "Undefined error"},  // extreme positive
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.text, error_code_text(c.code)) << c.code;
    }
}

TEST(error_text, AppendsTheDetailInParentheses) {
    EXPECT_EQ("Parameter error (Model 5 not found)", text_of(3003, "Model 5 not found"));
    EXPECT_EQ("Undefined error (x)", text_of(3013, "x"));
}

TEST(error_text, LeavesOutTheParenthesesWithoutDetail) {
    EXPECT_EQ("Database error", text_of(3006, ""));
    EXPECT_EQ("Database error", text_of(3006, nullptr));
}

TEST(error_text, CutsTheTextAt519Characters) {
    // "Main error (" is 12 characters, so 507 of the detail fit and the ")" is cut.
    const std::string detail(600, 'd');
    const std::string text = text_of(3005, detail.c_str());
    EXPECT_EQ(519u, text.size());
    EXPECT_EQ("Main error (" + std::string(507, 'd'), text);

    // A detail that just fits keeps its closing parenthesis.
    const std::string fits(506, 'e');
    EXPECT_EQ("Main error (" + fits + ")", text_of(3005, fits.c_str()));
}
