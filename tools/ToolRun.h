#pragma once

// The run that the four measurement tools share: read the scan file, measure
// one feature per scan set, show every feature on the console and append its
// block to the log, then write the tool's report. The tools differ only in
// the profile they hand to runTool.

#include <iosfwd>

#include "ToolProfile.h"

namespace KORV {

// Runs one tool on the command line `argv` ("<tool> scanFileName logFileName",
// further arguments ignored) and returns the exit status:
//   -1  fewer than two arguments (usage line on `errors`), or the two names
//       denote one file (nothing is opened, so the scan is not destroyed);
//    0  the run completed, also when a measurement or the report failed with
//       a toolkit error (one failure line, no further features, no report);
//    1  the scan file could not be read, or a standard or unknown error
//       (one of four fixed lines and the error text; a line on `errors`
//       names the scan file and the system's reason, where it gave one);
//       or the console could not be written (a line on `errors` says why).
// Console lines go to `console`; the log file is created or emptied.
int runTool(const ToolProfile& tool, int argc, const char* const* argv, std::ostream& console,
            std::ostream& errors);

// The program of a tool: makes sure descriptors 0 to 2 are open, takes the
// signals of failed writes for failures, then runs the tool with standard
// output as the console and the standard error stream for the errors.
int runTool(const ToolProfile& tool, int argc, const char* const* argv);

}  // namespace KORV
