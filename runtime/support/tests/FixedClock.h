#pragma once

#include <cstring>
#include <ctime>
#include <string>

#include "LocalClock.h"

// The clock of the task support's tests: every line is stamped 2024-03-07 09:05:01.
inline bool fixed_clock(std::tm& out) {
    std::memset(&out, 0, sizeof out);
    out.tm_year = 124;
    out.tm_mon = 2;
    out.tm_mday = 7;
    out.tm_hour = 9;
    out.tm_min = 5;
    out.tm_sec = 1;
    return true;
}

// The stamp that fixed_clock gives a line.
inline const std::string kStamp = "09:05:01 03/07/24 ";

// The fixed clock while it lives.
struct FixedClock {
    FixedClock() { set_local_time_source(&fixed_clock); }
    ~FixedClock() { set_local_time_source(nullptr); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};
