#include "DialogSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t UNTOUCHED = 4711;

}  // namespace

TEST(parse_number, TakesOnlyAWholeDecimalNumber) {
    struct Case {
        const char* text;
        bool read;
        std::int32_t number;  // UNTOUCHED where nothing is read
    };
    const Case cases[] = {
        {"12", true, 12},
        {"0", true, 0},
        {"007", true, 7},
        {"-5", true, -5},  // a number; the field's range check refuses it
        {"+5", true, 5},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"", false, UNTOUCHED},             // nothing typed
        {"abc", false, UNTOUCHED},          // no digit
        {" 12", false, UNTOUCHED},          // leading blank
        {"12 ", false, UNTOUCHED},          // trailing blank
        {"12abc", false, UNTOUCHED},        // digits, then more
        {"1.5", false, UNTOUCHED},          // not an integer
        {"-", false, UNTOUCHED},            // a sign alone
        {"--5", false, UNTOUCHED},          // two signs
        {"2147483648", false, UNTOUCHED},   // one past INT32_MAX
        {"-2147483649", false, UNTOUCHED},  // one past INT32_MIN
        {"4294967299", false, UNTOUCHED},   // would wrap to 3 in 32 bits
        {"99999999999999999999999", false, UNTOUCHED},  // beyond 64 bits as well
    };
    for (const Case& c : cases) {
        std::int32_t number = UNTOUCHED;
        EXPECT_EQ(parse_number(CString(c.text), number), c.read) << '"' << c.text << '"';
        EXPECT_EQ(number, c.number) << '"' << c.text << '"';
    }
}
