// Named file mappings: zero-filled shared memory blocks, backed by no file.
//
// The memory is allocated on the first view and is the same for every view; each view
// has its own address. A mapping lives while a handle or a view of it exists.
#pragma once

#include "win32_types.h"

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;

constexpr DWORD FILE_MAP_COPY = 0x0001;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// file must be INVALID_HANDLE_VALUE (a block backed by no file); the size must not be 0.
KORV_WIN32_API HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes,
                                         DWORD protect, DWORD maximumSizeHigh, DWORD maximumSizeLow,
                                         LPCSTR name);
KORV_WIN32_API HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);

inline HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                                DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name) {
    return CreateFileMappingA(file, attributes, protect, maximumSizeHigh, maximumSizeLow, name);
}
inline HANDLE OpenFileMapping(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name) {
    return OpenFileMappingA(desiredAccess, inheritHandle, name);
}

// bytes 0 maps from the offset to the end. The offset must be a multiple of 64 KiB.
// FILE_MAP_WRITE needs a handle with write access on a PAGE_READWRITE mapping.
KORV_WIN32_API LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh,
                                    DWORD offsetLow, SIZE_T bytes);
KORV_WIN32_API BOOL UnmapViewOfFile(LPCVOID baseAddress);
