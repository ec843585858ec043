// API surface of the file mappings.
#include "core/Mapping.h"
#include "core/Status.h"
#include "win32_memory.h"

using win32core::Created;
using win32core::failWith;
using win32core::kOk;
using win32core::Status;

namespace {

// Joins two 32-bit halves into one 64-bit value. For example, high 1 and low 2 give 0x100000002.
std::uint64_t combined(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

// The security attributes are ignored. Only PAGE_READWRITE and PAGE_READONLY are accepted, and any
// other protect fails with ERROR_INVALID_PARAMETER.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name) {
    if (file != INVALID_HANDLE_VALUE) {
        // Only blocks backed by no file are offered.
        return failWith(ERROR_INVALID_HANDLE, HANDLE{nullptr});
    }
    if (protect != PAGE_READWRITE && protect != PAGE_READONLY) {
        return failWith(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    }
    Created result;
    // The size is the 64-bit join of the two halves, and the mapping is writable only for
    // PAGE_READWRITE.
    Status status = win32core::createMapping(name, combined(maximumSizeHigh, maximumSizeLow),
                                             protect == PAGE_READWRITE, result);
    if (status != kOk) {
        return failWith(status, HANDLE{nullptr});
    }
    // On success the last error tells an opener from a creator: ERROR_ALREADY_EXISTS when the name
    // was already taken, ERROR_SUCCESS otherwise.
    win32core::setLastError(result.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return result.handle;
}

// The inherit flag is ignored, and the access mask is passed on to the core.
HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL, LPCSTR name) {
    HANDLE handle = nullptr;
    Status status = win32core::openMapping(name, desiredAccess, handle);
    return status == kOk ? handle : failWith(status, HANDLE{nullptr});
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow,
                     SIZE_T bytes) {
    void* view = nullptr;
    // The offset is joined from its two halves the same way as the mapping size.
    Status status =
        win32core::mapView(mapping, desiredAccess, combined(offsetHigh, offsetLow), bytes, view);
    return status == kOk ? view : failWith(status, LPVOID{nullptr});
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
    Status status = win32core::unmapView(baseAddress);
    return status == kOk ? TRUE : failWith(status, FALSE);
}
