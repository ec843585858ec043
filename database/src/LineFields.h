#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The fields of one line of a model file or of models.dat, taken from the left as the
// files' formats give them: separated by blanks and tabs, each read whole. A field that
// is not there, or is not what is asked for, is Missing (the files' own read errors);
// one that is there but cannot be stored without loss is refused: a word longer than its
// slot, a number that does not fit its field. What follows the fields taken (padding,
// the "//" comments) is never looked at.
enum class FieldFault { None, Missing, TooLong, DoesNotFit };

class LineFields {
  public:
    explicit LineFields(std::string_view line = {}) : rest_(line) {}

    // A whole decimal number with an optional sign, within the 32-bit range.
    bool decimal(std::int32_t& value, const char* what);
    // Hexadecimal digits (an optional "0x" before them) that fit 32 bits; the bits are
    // stored as they are, so "ffffffff" is -1.
    bool hex(std::int32_t& value, const char* what);
    // A decimal floating-point number within the range of a float (or inf, nan).
    bool real(float& value, const char* what);
    // A word of at most `size` - 1 characters, stored terminated in `target`.
    bool word(char* target, std::size_t size, const char* what);

    // Whether the next field looks like a number: the lists of values end where one
    // does not (at the comment).
    bool number_follows() const;

    // The first failure, and for the refused ones a text that names the field:
    // "the point name "aaa..." is longer than its 259 characters", "the number of
    // points 4294967298 does not fit its field".
    FieldFault fault() const { return fault_; }
    const std::string& fault_text() const { return fault_text_; }

  private:
    std::string_view next_field();
    bool fail(FieldFault fault, const char* what, std::string_view field, std::size_t slot = 0);

    std::string_view rest_;
    FieldFault fault_ = FieldFault::None;
    std::string fault_text_;
};
