// API surface of the file search, attributes and titles.
#include <cstring>

#include "core/Files.h"
#include "core/Status.h"
#include "win32_file.h"

using win32core::failWith;
using win32core::FoundFile;
using win32core::kOk;
using win32core::Status;

namespace {

// Splits a 64-bit tick count into FILETIME's low and high words. For example, 0x100000002 gives
// low 2 and high 1.
FILETIME split(std::uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

void fill(const FoundFile& file, WIN32_FIND_DATAA& data) {
    // The whole record is zeroed first, so fields the core does not supply read as 0.
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = file.attributes;
    data.ftCreationTime = split(file.creationTime);
    data.ftLastAccessTime = split(file.accessTime);
    data.ftLastWriteTime = split(file.writeTime);
    data.nFileSizeHigh = static_cast<DWORD>(file.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(file.size & 0xFFFFFFFFu);
    // The name is copied together with its terminating zero.
    std::memcpy(data.cFileName, file.name.c_str(), file.name.size() + 1);
}

}  // namespace

// A null record fails with ERROR_INVALID_PARAMETER before any search is opened. On success the
// first match is already in found, and the handle serves FindNextFileA and FindClose.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
    if (found == nullptr) {
        return failWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    HANDLE search = nullptr;
    FoundFile first;
    Status status = win32core::openSearch(pattern, search, first);
    if (status != kOk) {
        return failWith(status, INVALID_HANDLE_VALUE);
    }
    fill(first, *found);
    return search;
}

BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA found) {
    if (found == nullptr) {
        return failWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    // found is written only on success; when nextFound fails, the record keeps its earlier
    // contents and the status becomes the last error.
    FoundFile next;
    Status status = win32core::nextFound(search, next);
    if (status != kOk) {
        return failWith(status, FALSE);
    }
    fill(next, *found);
    return TRUE;
}

BOOL FindClose(HANDLE search) {
    Status status = win32core::closeSearch(search);
    return status == kOk ? TRUE : failWith(status, FALSE);
}

DWORD GetFileAttributesA(LPCSTR path) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    Status status = win32core::fileAttributes(path, attributes);
    return status == kOk ? attributes : failWith(status, INVALID_FILE_ATTRIBUTES);
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
    Status status = win32core::setFileAttributes(path, attributes);
    return status == kOk ? TRUE : failWith(status, FALSE);
}

short GetFileTitleA(LPCSTR path, LPSTR title, WORD titleSize) {
    // Returns the core's value directly and sets no last error itself.
    return win32core::fileTitle(path, title, titleSize);
}
