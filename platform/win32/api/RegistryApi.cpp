// API surface of the registry and profile reads. The registry calls return their
// status instead of leaving it as the last error, as on the platform.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/ProfileStore.h"
#include "core/RegistryStore.h"
#include "core/Status.h"
#include "win32_registry.h"

using win32core::RegistryStore;

// A null result is refused at once. *result is written only when the open succeeds, so on failure
// the caller's variable is left as it was.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    HKEY opened = nullptr;
    auto status = RegistryStore::instance().openKey(key, subKey, options, desired, opened);
    if (status == win32core::kOk) {
        *result = opened;
    }
    return static_cast<LSTATUS>(status);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
    return static_cast<LSTATUS>(
        RegistryStore::instance().queryValue(key, valueName, reserved, type, data, dataSize));
}

LSTATUS RegCloseKey(HKEY key) {
    return static_cast<LSTATUS>(RegistryStore::instance().closeKey(key));
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned,
                        DWORD size) {
    // A null section or key fails with ERROR_NOT_SUPPORTED. A null or zero-size buffer then
    // returns 0 without being written.
    if (section == nullptr || key == nullptr) {
        return win32core::failWith(ERROR_NOT_SUPPORTED, DWORD{0});
    }
    if (returned == nullptr || size == 0) {
        return 0;
    }
    std::string value;
    if (!win32core::ProfileStore::instance().get(section, key, value)) {
        value = defaultValue != nullptr ? defaultValue : "";
        // Trailing spaces are trimmed only from the default, never from a stored value; "abc  "
        // gives "abc". An all-space default becomes empty, because npos + 1 wraps to 0.
        value.erase(value.find_last_not_of(' ') + 1);
    }
    // At most size - 1 characters are copied, and the result is always terminated. For example,
    // "hello" into size 4 gives "hel" and returns 3.
    const std::size_t copied = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(returned, value.data(), copied);
    returned[copied] = '\0';
    return static_cast<DWORD>(copied);
}
