/*
 * Tests stamp_text, which turns a broken-down time into "HH:MM:SS" and "MM/DD/YY" fields, and the
 * clock that set_local_time_source replaces. The test clocks are plain functions that fill a
 * std::tm and return whether they could.
 */
#include "LocalClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::tm make_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm when;
    std::memset(&when, 0, sizeof when);
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    return when;
}

// A clock that fails, so current_local_time must fall back to a zeroed time.
bool no_time(std::tm&) {
    return false;
}

bool fixed_time(std::tm& out) {
    out = make_time(2031, 12, 24, 23, 59, 58);
    return true;
}

}  // namespace

TEST(stamp_text, WritesTwoDigitFields) {
    struct Case {
        std::tm when;
        const char* time;
        const char* date;
    };
    const Case cases[] = {
        {make_time(2024, 3, 7, 9, 5, 1), "09:05:01", "03/07/24"},
        {make_time(1999, 12, 31, 23, 59, 59), "23:59:59", "12/31/99"},
        {make_time(2000, 1, 1, 0, 0, 0), "00:00:00", "01/01/00"},
        {make_time(2105, 6, 15, 12, 30, 60), "12:30:60", "06/15/05"},  // leap second, 22nd century
    };
    for (const Case& c : cases) {
        const StampText text = stamp_text(c.when);
        EXPECT_STREQ(c.time, text.time);
        EXPECT_STREQ(c.date, text.date);
    }
}

TEST(set_local_time_source, ReplacesAndRestoresTheClock) {
    set_local_time_source(&fixed_time);
    const StampText fixed = stamp_text(current_local_time());
    EXPECT_STREQ("23:59:58", fixed.time);
    EXPECT_STREQ("12/24/31", fixed.date);

    set_local_time_source(&no_time);
    const std::tm none = current_local_time();
    // The failed clock leaves every field at zero, so tm_year 0 stands for 1900.
    EXPECT_EQ(0, none.tm_year);
    EXPECT_EQ(0, none.tm_hour);

    // nullptr puts the system clock back. Only the year and the day of the year are compared,
    // because the seconds may move between the two readings.
    set_local_time_source(nullptr);
    const std::time_t now = std::time(nullptr);
    std::tm expected;
    localtime_r(&now, &expected);
    const std::tm system = current_local_time();
    EXPECT_EQ(expected.tm_year, system.tm_year);
    EXPECT_EQ(expected.tm_yday, system.tm_yday);
}
