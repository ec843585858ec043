/*
 * Answers the file-system calls from the host's POSIX layer. Paths have backslashes turned into
 * slashes before they reach the win32posix calls. A search lists the pattern's folder once and
 * keeps the regular files whose names match, ordered by folded name. Those matches go into a
 * FileSearch behind a handle in the kernel's table, so nextFound only steps a cursor and
 * closeSearch drops the entry. Attribute queries map a stat result to attribute bits, and a
 * missing path is reported as a missing file or a missing folder depending on whether its folder
 * exists.
 */
#include "core/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/CaseFold.h"
#include "core/Kernel.h"
#include "posix/FileSystem.h"
#include "win32_file.h"

namespace win32core {

namespace {

// Seconds from 1601-01-01 (FILETIME's epoch) to 1970-01-01.
constexpr std::uint64_t kEpochDifference = 11644473600ULL;
// FILETIME counts 100-nanosecond ticks, so one second is ten million ticks.
constexpr std::uint64_t kTicksPerSecond = 10000000ULL;

// Turns Unix seconds plus nanoseconds into FILETIME ticks: 0 s and 500 ns give 11644473600 *
// 10000000 + 500 / 100 = 116444736000000005. Times before 1601 return 0 instead of wrapping the
// unsigned sum.
std::uint64_t fileTime(std::int64_t seconds, long nanoseconds) {
    if (seconds < -static_cast<std::int64_t>(kEpochDifference)) {
        return 0;
    }
    return (static_cast<std::uint64_t>(seconds) + kEpochDifference) * kTicksPerSecond +
           static_cast<std::uint64_t>(nanoseconds) / 100;
}

// Both slash kinds count, since callers may pass either form.
bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Host path: both separators become "/".
std::string hostPath(const std::string& path) {
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

// READONLY follows the owner's write bit alone, and NORMAL is returned only when no other bit is
// set, because NORMAL must stand alone.
DWORD attributesOf(const win32posix::FileInfo& info) {
    DWORD attributes = 0;
    if (info.directory) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    if (!info.ownerWritable) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// A missing file is ERROR_FILE_NOT_FOUND only when its folder exists.
Status missingStatus(const std::string& path) {
    // The folder keeps its trailing slash, and a path with no slash is checked against ".".
    const std::size_t cut = path.find_last_of('/');
    const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
    win32posix::FileInfo info;
    if (win32posix::statPath(folder, info) != 0 || !info.directory) {
        return ERROR_PATH_NOT_FOUND;
    }
    return ERROR_FILE_NOT_FOUND;
}

}  // namespace

// Greedy match that remembers only the latest "*" and, on a mismatch, lets that star swallow one
// more name character. "a*c" on "abcc": "a" matches and the star is noted. "c" fails on "b", so
// the star takes "b". "c" matches the first "c", but a character remains, so the star takes it too
// and "c" matches the last one.
bool matchesPattern(const std::string& pattern, const std::string& name) {
    // Every name passes here, including names with no dot, which the loop below would reject for
    // "*.*".
    if (pattern == "*.*") {
        return true;
    }
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || foldChar(pattern[p]) == foldChar(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

Status findFiles(const char* pattern, std::vector<FoundFile>& matches) {
    if (pattern == nullptr || pattern[0] == '\0') {
        return ERROR_PATH_NOT_FOUND;
    }
    // Split at the last separator: "dir\\*.txt" gives folder "dir/" and name pattern "*.txt". With
    // no separator the folder is "." and the whole pattern is matched against names.
    const std::string path = hostPath(pattern);
    const std::size_t cut = path.find_last_of('/');
    const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
    const std::string namePattern = cut == std::string::npos ? path : path.substr(cut + 1);

    std::vector<std::string> names;
    if (int error = win32posix::listFolder(folder, names); error != 0) {
        Status status = statusFromErrno(error);
        // A listing that fails because the folder is missing reports the path, not a file, as not
        // found.
        return status == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : status;
    }
    matches.clear();
    for (const std::string& name : names) {
        // A pattern ending in a separator leaves an empty name pattern, which matches nothing.
        // Names of MAX_PATH characters or more are skipped.
        if (namePattern.empty() || !matchesPattern(namePattern, name) ||
            name.size() >= static_cast<std::size_t>(MAX_PATH)) {
            continue;
        }
        win32posix::FileInfo info;
        // Entries that cannot be stat-ed or are not regular files are left out of the search.
        if (win32posix::statPath(folder + name, info) != 0 || !info.regular) {
            continue;
        }
        FoundFile found;
        found.name = name;
        found.attributes = attributesOf(info);
        found.size = info.size;
        // The creation time is taken from the change-time fields.
        found.creationTime = fileTime(info.changeSeconds, info.changeNanoseconds);
        found.accessTime = fileTime(info.accessSeconds, info.accessNanoseconds);
        found.writeTime = fileTime(info.writeSeconds, info.writeNanoseconds);
        matches.push_back(std::move(found));
    }
    // Also reached when the folder was listed but no name matched.
    if (matches.empty()) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Ordered by folded name, with ties broken on the exact bytes so the order is fixed: "B.txt"
    // and "b.txt" fold equal, and 'B' sorts before 'b'.
    std::sort(matches.begin(), matches.end(), [](const FoundFile& a, const FoundFile& b) {
        const std::string foldedA = foldCase(a.name);
        const std::string foldedB = foldCase(b.name);
        return foldedA != foldedB ? foldedA < foldedB : a.name < b.name;
    });
    return kOk;
}

Status openSearch(const char* pattern, HANDLE& search, FoundFile& first) {
    std::vector<FoundFile> matches;
    if (Status status = findFiles(pattern, matches); status != kOk) {
        return status;
    }
    // The folder scan and the copy of the matches happen before the kernel lock is taken, so only
    // the handle insert runs under it.
    auto files = std::make_shared<FileSearch>(std::move(matches));
    // findFiles returns kOk only with at least one match, so next() is non-null here, and the
    // search's cursor is left on the second match.
    first = *files->next();
    Kernel& kernel = Kernel::instance();
    KernelLock lock(kernel.mutex);
    // Access 0 is enough because nextFound and closeSearch look the handle up needing no access
    // bits.
    search = kernel.handles.insert(files, 0);
    return kOk;
}

Status nextFound(HANDLE search, FoundFile& found) {
    Kernel& kernel = Kernel::instance();
    KernelLock lock(kernel.mutex);
    std::shared_ptr<FileSearch> files;
    if (Status status = kernel.lookup(search, 0, files); status != kOk) {
        return status;
    }
    // The cursor moves under the kernel lock, so threads sharing one search handle each get a
    // different match.
    const FoundFile* next = files->next();
    if (next == nullptr) {
        return ERROR_NO_MORE_FILES;
    }
    found = *next;
    return kOk;
}

Status closeSearch(HANDLE search) {
    std::shared_ptr<HandleTarget> released;  // dies after the lock is released
    Kernel& kernel = Kernel::instance();
    KernelLock lock(kernel.mutex);
    std::shared_ptr<FileSearch> files;
    // Looking the handle up as a FileSearch first means a handle of another kind is rejected with
    // ERROR_INVALID_HANDLE rather than closed.
    if (Status status = kernel.lookup(search, 0, files); status != kOk) {
        return status;
    }
    released = kernel.handles.remove(search);
    return kOk;
}

Status fileAttributes(const char* path, DWORD& attributes) {
    if (path == nullptr || path[0] == '\0') {
        return ERROR_PATH_NOT_FOUND;
    }
    const std::string host = hostPath(path);
    win32posix::FileInfo info;
    if (int error = win32posix::statPath(host, info); error != 0) {
        // missingStatus tells a missing file in an existing folder apart from a missing folder.
        return error == ENOENT ? missingStatus(host) : statusFromErrno(error);
    }
    attributes = attributesOf(info);
    return kOk;
}

Status setFileAttributes(const char* path, DWORD attributes) {
    constexpr DWORD kOffered =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE;
    if (path == nullptr || path[0] == '\0') {
        return ERROR_PATH_NOT_FOUND;
    }
    // Only READONLY, NORMAL and ARCHIVE are accepted, and any other bit fails the call before the
    // file is touched.
    if ((attributes & ~kOffered) != 0) {
        return ERROR_NOT_SUPPORTED;
    }
    const std::string host = hostPath(path);
    // Only the read-only bit has an effect, so NORMAL or ARCHIVE alone leave the file writable.
    const bool writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    if (int error = win32posix::setWritable(host, writable); error != 0) {
        return error == ENOENT ? missingStatus(host) : statusFromErrno(error);
    }
    return kOk;
}

short fileTitle(const char* path, char* title, WORD titleSize) {
    if (path == nullptr || path[0] == '\0') {
        return -1;
    }
    const std::size_t length = std::strlen(path);
    if (isSeparator(path[length - 1]) || std::strpbrk(path, "*?") != nullptr) {
        return -1;
    }
    std::size_t start = length;
    // Scans back to the last separator or drive colon: "C:\\dir\\a.txt" and "C:a.txt" both give
    // "a.txt", which needs 6 bytes with its terminator.
    while (start > 0 && !isSeparator(path[start - 1]) && path[start - 1] != ':') {
        --start;
    }
    const std::size_t titleLength = length - start;
    // Keeps the needed size within a positive short so the return value cannot wrap.
    if (titleLength + 1 > 0x7FFF) {
        return -1;
    }
    // A null or short buffer gets the needed size instead of a copy, so a caller can ask for the
    // size first.
    if (title == nullptr || titleSize < titleLength + 1) {
        return static_cast<short>(titleLength + 1);
    }
    std::memcpy(title, path + start, titleLength);
    title[titleLength] = '\0';
    return 0;
}

}  // namespace win32core
