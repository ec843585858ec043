#include "FormatPrefix.h"

#include <cstring>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Skips the digits or the '*' of a field width or precision.
std::size_t skip_number(const char* format, std::size_t i, std::size_t end) {
    if (i < end && format[i] == '*') {
        ++i;
    }
    while (i < end && is_digit(format[i])) {
        ++i;
    }
    return i;
}

// Returns the index after the conversion that starts with the '%' at `start`, or `end`
// when the conversion is not complete before `end`.
std::size_t skip_conversion(const char* format, std::size_t start, std::size_t end) {
    std::size_t i = start + 1;
    // An argument position "n$" may come first.
    std::size_t digits = i;
    while (digits < end && is_digit(format[digits])) {
        ++digits;
    }
    if (digits > i && digits < end && format[digits] == '$') {
        i = digits + 1;
    }
    while (i < end && std::strchr("-+ #0'", format[i]) != nullptr) {
        ++i;
    }
    i = skip_number(format, i, end);
    if (i < end && format[i] == '.') {
        i = skip_number(format, i + 1, end);
    }
    while (i < end && std::strchr("hlLqjzZt", format[i]) != nullptr) {
        ++i;
    }
    // Any character here ends the conversion, as it does for printf.
    return i < end ? i + 1 : end + 1;
}

}  // namespace

std::size_t format_prefix_length(const char* format, std::size_t max_chars) {
    const std::size_t end = strnlen(format, max_chars);
    std::size_t i = 0;
    while (i < end) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        const std::size_t next = skip_conversion(format, i, end);
        if (next > end) {
            return i;
        }
        i = next;
    }
    return end;
}
