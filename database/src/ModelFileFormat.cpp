#include "ModelFileFormat.h"

#include <cstring>

#include "ErrorReporter.h"
#include "LineFields.h"
#include "ModelPaths.h"
#include "TextFile.h"

VersionCheck check_version(TextLineReader& in, float& version) {
    if (in.read_line() == nullptr) {
        return VersionCheck::Missing;
    }
    LineFields fields(in.line());
    char word[NAME_SIZE];
    version = 0.0f;
    if (!fields.word(word, sizeof word, "version word") || !fields.real(version, "version")) {
        return VersionCheck::Malformed;
    }
    if (std::strcmp(word, "version") != 0 || version != FILE_VERSION) {
        return VersionCheck::Wrong;
    }
    return VersionCheck::Ok;
}

// The faults of a text file that a reader refuses whole, reported (3006): larger than the
// largest that its writer can produce (then it was not read), or a line that holds a
// control character.
ErrorCode file_fault(const TextLineReader& in, const std::string& path, std::size_t max_size,
                     const char* kind) {
    if (in.too_large()) {
        return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                            "%s: the file is larger than the largest %s (%zu bytes) and is not "
                            "read",
                            path.c_str(), kind, max_size);
    }
    if (in.control_line() != 0) {
        return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                            "%s, line %d: the line holds a control character (\\x%02x)",
                            path.c_str(), in.control_line(), in.control_byte());
    }
    return no_error();
}

// Opens a text file for reading, bounded to `max_size`. Returns 0, or the reported
// failure: 3000 when it cannot be opened, else that of file_fault.
ErrorCode open_text_file(TextLineReader& in, const std::string& path, std::size_t max_size,
                         const char* kind) {
    if (!in.open(path, max_size) && !in.too_large()) {
        return report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__, "can't open %s", path.c_str());
    }
    return file_fault(in, path, max_size, kind);
}

