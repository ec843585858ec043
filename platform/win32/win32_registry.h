// Read-only registry and application profile, over stores that the host or a test
// fills (win32_control.h). Key paths, value names, sections and keys match without
// regard to case. The registry calls return their error code; they leave GetLastError
// alone.
#pragma once

#include "win32_types.h"

inline const HKEY HKEY_CLASSES_ROOT =
    reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000));
inline const HKEY HKEY_CURRENT_USER =
    reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001));
inline const HKEY HKEY_LOCAL_MACHINE =
    reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002));
inline const HKEY HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003));

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x00020019;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

// ERROR_SUCCESS, or ERROR_FILE_NOT_FOUND for a missing key; only read access is offered
// (other rights: ERROR_ACCESS_DENIED).
KORV_WIN32_API LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired,
                                     PHKEY result);
// Copies the value's bytes (a REG_SZ value with its terminating NUL). data null asks
// for the size only; a buffer too small gives ERROR_MORE_DATA and the size needed.
KORV_WIN32_API LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                        LPBYTE data, LPDWORD dataSize);
KORV_WIN32_API LSTATUS RegCloseKey(HKEY key);

inline LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
    return RegOpenKeyExA(key, subKey, options, desired, result);
}
inline LSTATUS RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                               LPBYTE data, LPDWORD dataSize) {
    return RegQueryValueExA(key, valueName, reserved, type, data, dataSize);
}

// The application profile: copies the value of section/key, or the default (null:
// empty, trailing blanks dropped) when there is none, cut to size - 1 characters and
// NUL-terminated; returns the number of characters copied. A null section or key
// (the listing forms) is not offered: returns 0, ERROR_NOT_SUPPORTED.
KORV_WIN32_API DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                                       LPSTR returned, DWORD size);

inline DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned,
                              DWORD size) {
    return GetProfileStringA(section, key, defaultValue, returned, size);
}
