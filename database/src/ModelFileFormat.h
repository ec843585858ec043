#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ErrorCode.h"
#include "ModelRecords.h"
#include "ModelTable.h"

class TextLineReader;

// What the two kinds of model file (models.dat and <model>.mod) share: the version line,
// the bounded opening of the file, the faults that refuse a file whole, and the way a
// code and a name field are printed.

constexpr float FILE_VERSION = 2.0f;

inline unsigned hex(std::int32_t code) {
    return static_cast<unsigned>(code);
}

inline std::string_view name_of(const char (&field)[NAME_SIZE]) {
    return {field, field_length(field)};
}

// "version" and 2.0 on the first line of both kinds of file.
enum class VersionCheck { Ok, Missing, Malformed, Wrong };

// Reads the first line of the file and judges it; `version` is the number it holds.
VersionCheck check_version(TextLineReader& in, float& version);

// The faults of a text file that a reader refuses whole, reported (3006): larger than the
// largest that its writer can produce (then it was not read), or a line that holds a
// control character.
ErrorCode file_fault(const TextLineReader& in, const std::string& path, std::size_t max_size,
                     const char* kind);

// Opens a text file for reading, bounded to `max_size`. Returns 0, or the reported
// failure: 3000 when it cannot be opened, else that of file_fault.
ErrorCode open_text_file(TextLineReader& in, const std::string& path, std::size_t max_size,
                         const char* kind);
