// File search, file attributes and the file-title function.
//
// Paths are host paths; "/" and "\\" both separate folders in a search pattern and in
// GetFileTitle.
#pragma once

#include "win32_types.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATA;

// Searches one folder: the pattern is a folder and a name pattern with "*" and "?",
// matched without regard to case ("*.*" matches every name). Only regular files are
// found, in the order of their names (compared without regard to case). No match:
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when the folder
// is missing). The matches are taken when the search starts.
KORV_WIN32_API HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found);
// FALSE with ERROR_NO_MORE_FILES after the last match.
KORV_WIN32_API BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA found);
KORV_WIN32_API BOOL FindClose(HANDLE search);

inline HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATAA found) {
    return FindFirstFileA(pattern, found);
}
inline BOOL FindNextFile(HANDLE search, LPWIN32_FIND_DATAA found) {
    return FindNextFileA(search, found);
}

// FILE_ATTRIBUTE_READONLY when the owner write bit is clear (whoever runs the call,
// root included), FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL when no
// other attribute applies. INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND when there is nothing at the path.
KORV_WIN32_API DWORD GetFileAttributesA(LPCSTR path);
// FILE_ATTRIBUTE_READONLY clears every write bit; without it the owner write bit is set.
// NORMAL and ARCHIVE are accepted and change nothing else; HIDDEN, SYSTEM and other
// attributes are not offered (FALSE, ERROR_NOT_SUPPORTED).
KORV_WIN32_API BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);

inline DWORD GetFileAttributes(LPCSTR path) {
    return GetFileAttributesA(path);
}
inline BOOL SetFileAttributes(LPCSTR path, DWORD attributes) {
    return SetFileAttributesA(path, attributes);
}

// The last component of path, extension included, copied into title. Returns 0 on
// success; the size needed (terminator included) when titleSize is too small; -1 for
// a null or empty path, a path that ends in a separator, or one with wildcards.
KORV_WIN32_API short GetFileTitleA(LPCSTR path, LPSTR title, WORD titleSize);

inline short GetFileTitle(LPCSTR path, LPSTR title, WORD titleSize) {
    return GetFileTitleA(path, title, titleSize);
}
