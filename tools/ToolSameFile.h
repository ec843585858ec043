#pragma once

// Whether a tool's output would be its scan file: writing it would change
// the scan. Two names are compared before anything is opened; once the scan
// is open, an open output is compared with it by what the open files are.

#include <string>

#include "ScanFileInput.h"

namespace KORV {

// Whether the two names denote one file: the same path, or two paths of one
// existing file (links included).
bool sameFileName(const std::string& first, const std::string& second);

// Whether the file open as `fd` is the scan file (the same device and inode
// as at its open); false for no descriptor.
bool isScanFile(int fd, const ScanFileInput& scan);

}  // namespace KORV
