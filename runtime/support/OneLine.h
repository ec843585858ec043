#pragma once

#include <cstddef>

// The form in which the channel stores and writes a line, so that one line handed to it
// is one line in the log and no text can start another or steer a terminal: every
// control byte before the line's end is escaped ("\x0d"), and the end is the line's own
// CR LF or line feed.

enum class LineEnd {
    Keep,  // a line without an end stays without one
    Add,   // a line without an end gets CR LF
};

// Writes the one-line form of the first `length` bytes of `line` into `out` (`size`
// bytes, room for the end and a terminator; not overlapping `line`) and returns its
// length. A line too long is shortened before its end, never inside an escape.
std::size_t one_line(const char* line, std::size_t length, char* out, std::size_t size,
                     LineEnd end);
