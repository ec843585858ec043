/*
 * Decides whether two names, or an open descriptor and the scan, denote one file: by identical
 * name, then by filesystem identity, then by normalized path.
 */
#include "ToolSameFile.h"

#include <filesystem>
#include <system_error>

namespace KORV {

bool sameFileName(const std::string& first, const std::string& second) {
    // An empty name never matches.
    if (first.empty() || second.empty()) {
        return false;
    }
    if (first == second) {
        return true;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    // An error here, such as a file that does not exist, falls through to the path comparison.
    if (fs::equivalent(first, second, error)) {
        return true;
    }
    const fs::path firstPath = fs::weakly_canonical(first, error);
    if (error) {
        return false;
    }
    const fs::path secondPath = fs::weakly_canonical(second, error);
    if (error) {
        return false;
    }
    return firstPath == secondPath;
}

bool isScanFile(int fd, const ScanFileInput& scan) {
    FileStamp output;
    return fd >= 0 && FileStamp::of(fd, output) && output.sameFile(scan.opened());
}

}  // namespace KORV
