/*
 * Takes the fields of one line from the left, split at blanks and tabs, and converts each as
 * asked: 32-bit decimals and hexadecimals through parse_digits, floats through strtof, and words
 * copied into fixed slots. The first failure is kept in fault_, and every later read then returns
 * false at once, so a caller can chain reads with && and look at the fault once.
 */
#include "LineFields.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "NameRule.h"

namespace {

bool is_separator(char c) {
    return c == ' ' || c == '\t';
}

int digit_value(char c, int base) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (base == 16 && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (base == 16 && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Digits only, all of them of the base; their value up to `limit`. The fault is the
// field's: Missing when it is not such a number, DoesNotFit when it is above `limit`.
FieldFault parse_digits(std::string_view digits, int base, std::uint64_t limit, std::uint64_t& value) {
    if (digits.empty()) {
        return FieldFault::Missing;
    }
    value = 0;
    bool too_big = false;
    // Once the value is above the limit it stops growing, but every character is still checked, so
    // "99999999999x" is Missing, not DoesNotFit; before each step value is at most the limit, so
    // limit × base + 15 always fits 64 bits.
    for (const char c : digits) {
        const int d = digit_value(c, base);
        if (d < 0) {
            return FieldFault::Missing;
        }
        if (!too_big) {
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
            too_big = value > limit;
        }
    }
    return too_big ? FieldFault::DoesNotFit : FieldFault::None;
}

}  // namespace

// Skips leading separators and takes the run up to the next one. At the end of the line the field
// is empty, and every reader takes an empty field as Missing.
std::string_view LineFields::next_field() {
    std::size_t start = 0;
    while (start < rest_.size() && is_separator(rest_[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < rest_.size() && !is_separator(rest_[end])) {
        ++end;
    }
    const std::string_view field = rest_.substr(start, end - start);
    rest_.remove_prefix(end);
    return field;
}

bool LineFields::fail(FieldFault fault, const char* what, std::string_view field,
                      std::size_t slot) {
    // Only the refused faults get a text; Missing leaves fault_text_ as it was.
    fault_ = fault;
    if (fault == FieldFault::TooLong) {
        fault_text_ = std::string("the ") + what + " \"" + printable_name(field) +
                      "\" is longer than its " + std::to_string(slot) + " characters";
    } else if (fault == FieldFault::DoesNotFit) {
        fault_text_ =
            std::string("the ") + what + " " + printable_name(field) + " does not fit its field";
    }
    return false;
}

bool LineFields::decimal(std::int32_t& value, const char* what) {
    if (fault_ != FieldFault::None) {
        return false;
    }
    const std::string_view field = next_field();
    const bool negative = !field.empty() && field[0] == '-';
    const bool sign = negative || (!field.empty() && field[0] == '+');
    // The negative limit is one larger: "-2147483648" has magnitude 2147483648 and reads as
    // INT32_MIN, while "2147483648" does not fit. A lone sign leaves no digits and is Missing.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    if (const FieldFault fault = parse_digits(field.substr(sign ? 1 : 0), 10, limit, magnitude); fault != FieldFault::None) {
        return fail(fault, what, field);
    }
    // Negated in 64 bits, so 2147483648 becomes INT32_MIN without overflow.
    const std::int64_t signed_value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    value = static_cast<std::int32_t>(signed_value);
    return true;
}

bool LineFields::hex(std::int32_t& value, const char* what) {
    if (fault_ != FieldFault::None) {
        return false;
    }
    const std::string_view field = next_field();
    // The prefix counts only with digits after it: "0x" alone is taken as digits and fails on the
    // x.
    const bool prefix = field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X');
    std::uint64_t bits = 0;
    if (const FieldFault fault = parse_digits(field.substr(prefix ? 2 : 0), 16, 0xffffffffu, bits); fault != FieldFault::None) {
        return fail(fault, what, field);
    }
    // Goes through uint32 so that the top bit becomes the sign: "80000000" gives INT32_MIN.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    return true;
}

bool LineFields::real(float& value, const char* what) {
    if (fault_ != FieldFault::None) {
        return false;
    }
    const std::string_view field = next_field();
    if (field.empty()) {
        return fail(FieldFault::Missing, what, field);
    }
    const std::string text(field);  // terminated for strtof
    char* end = nullptr;
    errno = 0;
    const float parsed = std::strtof(text.c_str(), &end);
    // strtof must use the whole field: "1.5x" stops at the x and is Missing.
    if (end != text.c_str() + text.size()) {
        return fail(FieldFault::Missing, what, field);
    }
    // Only an overflow is refused; a written "inf" gives infinity without ERANGE and is kept.
    if (errno == ERANGE && std::isinf(parsed)) {
        return fail(FieldFault::DoesNotFit, what, field);  // beyond the float range
    }
    value = parsed;  // a value below the smallest float reads as that float or 0
    return true;
}

bool LineFields::word(char* target, std::size_t size, const char* what) {
    if (fault_ != FieldFault::None) {
        return false;
    }
    const std::string_view field = next_field();
    if (field.empty()) {
        return fail(FieldFault::Missing, what, field);
    }
    // One byte is kept for the terminator, so a slot of 260 takes at most 259 characters.
    if (field.size() >= size) {
        return fail(FieldFault::TooLong, what, field, size - 1);
    }
    std::memcpy(target, field.data(), field.size());
    std::memset(target + field.size(), 0, size - field.size());
    return true;
}

bool LineFields::number_follows() const {
    std::size_t k = 0;
    while (k < rest_.size() && is_separator(rest_[k])) {
        ++k;
    }
    // Looks without taking anything and sets no fault. After an optional sign, a digit, a point,
    // or i or n in either case (inf, nan) counts as a number; the "//" of a comment does not.
    if (k < rest_.size() && (rest_[k] == '-' || rest_[k] == '+')) {
        ++k;
    }
    return k < rest_.size() &&
           ((rest_[k] >= '0' && rest_[k] <= '9') || rest_[k] == '.' || rest_[k] == 'i' ||
            rest_[k] == 'n' || rest_[k] == 'I' || rest_[k] == 'N');
}
