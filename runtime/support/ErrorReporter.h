#pragma once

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
