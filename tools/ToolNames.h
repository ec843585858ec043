#pragma once

// A file's name as a line on the error stream shows it: as given, but with
// every control byte (below 0x20, and 0x7f) written as \xhh, as the cell's
// log writes them, so that no name moves a terminal or splits the line.

#include <string>

namespace KORV {

std::string shownName(const std::string& name);

}  // namespace KORV
