#pragma once

#include <ctime>

// The local wall-clock time that the error lines are stamped with.
//
// The source is replaceable so that tests can stamp lines with a fixed time. It is one
// per copy of this library: each run-time library that links it has its own.

// Fills `out` with the current local time; returns false when there is none.
using LocalTimeSource = bool (*)(std::tm& out);

// Replaces the source; null restores the system clock. Safe to call from any thread.
void set_local_time_source(LocalTimeSource source);

// The local time from the current source, or all fields 0 when it has none.
std::tm current_local_time();

// The time as "HH:MM:SS" (24-hour clock) and the date as "MM/DD/YY".
struct StampText {
    char time[9];
    char date[9];
};
StampText stamp_text(const std::tm& when);
