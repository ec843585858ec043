#pragma once

#include <string>
#include <vector>

#include "ErrorCode.h"

// Reports a failure where it happens and returns `code`, so that a task function can
// end with `return report_error(...)`.
//
// Unless `code` is 0, an error line is handed to the message channel:
//   "HH:MM:SS MM/DD/YY <title>:<line, at least 4 wide> ERROR - <code text> (<detail>)"
// and CR LF, where the title is the file name of `sourcePath` without its folders (null
// gives an empty title) and the detail is `format` (its first 200 characters, null for
// none) formatted with the arguments; an empty detail leaves out the parentheses. Each
// part is cut to 519 characters. Names and paths belong in the arguments, never in
// `format`. A missing channel loses the line; the code is returned all the same.
ErrorCode report_error(ErrorCode code, const char* sourcePath, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Success, as task functions return it: 0, and nothing is written.
ErrorCode no_error();

// Formats the report (at most 519 characters), stamps it with the local time and date
// and hands it to the channel as an error line.
void stamp_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While one lives, the details of the reports made on its thread (the formatted
// `format` of each report_error, in order) are kept in it as well, for a caller that
// shows a person why something failed. Captures nest: each one alive keeps them.
class ReportCapture {
  public:
    ReportCapture();
    ~ReportCapture();
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    const std::vector<std::string>& details() const { return details_; }

  private:
    friend ErrorCode report_error(ErrorCode, const char*, int, const char*, ...);
    ReportCapture* outer_;
    std::vector<std::string> details_;
};
