/*
 * Splits off the line's own end, escapes the body into `out` with room held back for the end, then
 * copies the end and a terminator after it.
 */
#include "OneLine.h"

#include <cstring>

#include "TextBuffer.h"

std::size_t one_line(const char* line, std::size_t length, char* out, std::size_t size,
                     LineEnd end) {
    // The line's own end: CR LF or a line feed as its last bytes.
    std::size_t own_end = 0;
    if (length > 0 && line[length - 1] == '\n') {
        own_end = length > 1 && line[length - 2] == '\r' ? 2 : 1;
    }
    const char* end_text = line + length - own_end;
    std::size_t end_length = own_end;
    if (own_end == 0 && end == LineEnd::Add) {
        end_text = "\r\n";
        end_length = 2;
    }
    // Holding back end_length bytes makes any cut fall in the body, so the end survives. For
    // example, size 10 with a CR LF end leaves 8 bytes here: at most 7 body characters, then CR LF
    // and the terminator at index 9.
    TextBuffer body(out, size - end_length);
    body.append_escaped(line, length - own_end);
    const std::size_t body_length = body.length();
    std::memcpy(out + body_length, end_text, end_length);
    out[body_length + end_length] = '\0';
    return body_length + end_length;
}
