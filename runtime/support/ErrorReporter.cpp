/*
 * Turns a failure into one error line: report_error formats the detail, copies it into every
 * ReportCapture alive on the calling thread, prefixes the code's text and hands the line through
 * stamp_message to the channel. Captures form a per-thread chain through outer_, pushed by the
 * constructor and popped by the destructor, so they must end in reverse order of creation.
 */
#include "ErrorReporter.h"

#include <cstdarg>
#include <cstring>

#include "FormatPrefix.h"
#include "MessageChannel.h"
#include "TextBuffer.h"

namespace {

constexpr std::size_t kTitleChars = 255;
constexpr std::size_t kFormatChars = 200;

thread_local ReportCapture* t_capture = nullptr;

// The last component of a path, folders separated by '/' or '\'.
const char* file_title(const char* path) {
    if (path == nullptr) {
        return "";
    }
    const char* title = path;
    // For src/io\file.cpp the title ends as file.cpp, the text after the last separator of either
    // kind.
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') {
            title = c + 1;
        }
    }
    return title;
}

}  // namespace

ErrorCode report_error(ErrorCode code, const char* sourcePath, int line, const char* format, ...) {
    if (code == 0) {
        return 0;
    }
    char title[kTitleChars + 1];
    TextBuffer(title, sizeof title).append(file_title(sourcePath));

    char detail[ERROR_TEXT_SIZE];
    TextBuffer formatted(detail, sizeof detail);
    if (format != nullptr) {
        // Only the first 200 characters are the format, never ending in a cut conversion.
        char cut_format[kFormatChars + 1];
        TextBuffer(cut_format, sizeof cut_format)
            .append(format, format_prefix_length(format, kFormatChars));
        std::va_list args;
        va_start(args, format);
        formatted.vformat(cut_format, args);
        va_end(args);
    }

    // Walking outer_ reaches every nested capture, innermost first, so each one records the same
    // detail.
    for (ReportCapture* capture = t_capture; capture != nullptr; capture = capture->outer_) {
        capture->details_.emplace_back(detail);
    }

    char text[ERROR_TEXT_SIZE];
    error_text(code, detail, text);
    stamp_message("%s:%4d ERROR - %s", title, line, text);
    return code;
}

ReportCapture::ReportCapture() : outer_(t_capture) {
    t_capture = this;
}

ReportCapture::~ReportCapture() {
    t_capture = outer_;
}

// Code 0 makes report_error return at once, so nothing is formatted or written.
ErrorCode no_error() {
    return report_error(0, nullptr, 0, nullptr);
}

void stamp_message(const char* format, ...) {
    if (format == nullptr) {
        return;
    }
    char report[ERROR_TEXT_SIZE];
    TextBuffer formatted(report, sizeof report);
    std::va_list args;
    va_start(args, format);
    formatted.vformat(format, args);
    va_end(args);

    write_stamped_error(report);
}
