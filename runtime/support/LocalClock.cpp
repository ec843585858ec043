/*
 * Supplies the local time through a replaceable source held in an atomic function pointer and
 * turns a time into fixed-width text. current_local_time reads through whichever source is set,
 * and stamp_text formats the result as two nine-byte strings, with every field taking exactly two
 * digits.
 */
#include "LocalClock.h"

#include <atomic>
#include <cstring>

namespace {

bool system_local_time(std::tm& out) {
    const std::time_t now = std::time(nullptr);
    return now != static_cast<std::time_t>(-1) && localtime_r(&now, &out) != nullptr;
}

// Atomic so that a source can be swapped while other threads read it; set_local_time_source turns
// null into the system clock, so the pointer here is never null.
std::atomic<LocalTimeSource> g_source{&system_local_time};

// Two decimal digits of a field; values outside 0..99 keep their last two digits.
void put_two_digits(char* out, int value) {
    unsigned v = static_cast<unsigned>(value < 0 ? -value : value) % 100U;
    out[0] = static_cast<char>('0' + v / 10U);
    out[1] = static_cast<char>('0' + v % 10U);
}

void put_triple(char (&out)[9], int a, int b, int c, char separator) {
    put_two_digits(out, a);
    out[2] = separator;
    put_two_digits(out + 3, b);
    out[5] = separator;
    put_two_digits(out + 6, c);
    out[8] = '\0';
}

}  // namespace

void set_local_time_source(LocalTimeSource source) {
    g_source.store(source != nullptr ? source : &system_local_time);
}

std::tm current_local_time() {
    std::tm when;
    std::memset(&when, 0, sizeof when);
    // Cleared again because a failing source may already have written some fields.
    if (!g_source.load()(when)) {
        std::memset(&when, 0, sizeof when);
    }
    return when;
}

StampText stamp_text(const std::tm& when) {
    StampText text;
    put_triple(text.time, when.tm_hour, when.tm_min, when.tm_sec, ':');
    // tm_mon counts from 0 and tm_year from 1900, so tm_mon 0 prints "01", tm_year 99 prints "99"
    // and tm_year 100 prints "00".
    put_triple(text.date, when.tm_mon + 1, when.tm_mday, when.tm_year % 100, '/');
    return text;
}
