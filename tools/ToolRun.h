#pragma once

// The run that the four measurement tools share: read the scan file, measure
// one feature per scan set, show every feature on the console and append its
// block to the log, then write the tool's report. The tools differ only in
// the profile they hand to runTool.

#include <iosfwd>

#include "ToolProfile.h"

namespace KORV {

// The descriptors behind a run's console and error stream, for the run to
// tell that neither is the scan file; -1 where a stream has none.
struct ToolOutputs {
    int console = -1;
    int errors = -1;
};

// Runs one tool on the command line `argv` ("<tool> scanFileName logFileName",
// further arguments ignored) and returns the exit status:
//   -1  fewer than two arguments (usage line on `errors`), or the log or the
//       console would be the scan file (a line on `errors`, unless it is the
//       scan; nothing is written, and an old log is left as it is);
//    0  the run completed, also when a measurement or the report failed with
//       a toolkit error (one failure line, no further features, no report);
//    1  the scan file could not be read, or a standard or unknown error
//       (one of four fixed lines and the error text; a line on `errors`
//       names the scan file and the system's reason, where it gave one);
//       or the console could not be written (a line on `errors` says why).
// Console lines go to `console`; the log file is created or emptied.
int runTool(const ToolProfile& tool, int argc, const char* const* argv, std::ostream& console,
            std::ostream& errors, const ToolOutputs& outputs = {});

// The program of a tool: makes sure descriptors 0 to 2 are open, takes the
// signals of failed writes for failures, then runs the tool with standard
// output as the console and the standard error stream for the errors.
int runTool(const ToolProfile& tool, int argc, const char* const* argv);

}  // namespace KORV
