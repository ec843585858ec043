/*
 * Tests the read-only registry and profile calls of the Win32 layer. The host stores values with
 * win32ctl::setRegistryString, setRegistryDword and setProfileString, and the calls under test
 * read them back through RegOpenKeyEx, RegQueryValueEx, RegCloseKey and GetProfileString. Key
 * paths, value names, profile sections and profile keys match without regard to case, and keys
 * exist only along the path of a stored value. The cases also show how buffer sizes and truncation
 * are reported, and that registry calls return a status code while leaving the last error alone.
 */
#include "win32_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LayerGuard.h"
#include "win32_control.h"
#include "win32_thread.h"

using win32test::kSentinel;
using win32test::LayerGuard;

namespace {

// The key path under which the tests store values; some tests open it in other casings or one part
// at a time.
const char* const kConfigKey = "Software\\Orvane\\Fennic\\config";

}  // namespace

TEST(RegQueryValueEx, ReadsTheStringTheHostStored) {
    LayerGuard guard;
    win32ctl::setRegistryString(HKEY_LOCAL_MACHINE, kConfigKey, "Sensor", "laserhead.dll");
    SetLastError(kSentinel);
    HKEY key = nullptr;
    // The path differs from kConfigKey in case only, and the value name below is lowercase, yet
    // both match.
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\orvane\\Fennic\\Config", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    char buffer[256] = {};
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    EXPECT_EQ(
        RegQueryValueEx(key, "sensor", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size),
        ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "laserhead.dll");
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, std::strlen("laserhead.dll") + 1);  // with its terminator
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), kSentinel);  // the registry returns its status instead
}

TEST(RegQueryValueEx, SizesAndMissingValues) {
    LayerGuard guard;
    win32ctl::setRegistryString(HKEY_LOCAL_MACHINE, kConfigKey, "Sensor", "quartzhead.dll");
    win32ctl::setRegistryDword(HKEY_LOCAL_MACHINE, kConfigKey, "Rate", 0x1234);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kConfigKey, 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);

    DWORD size = 0;
    // With a null data pointer the call returns only the needed size and still succeeds.
    EXPECT_EQ(RegQueryValueEx(key, "Sensor", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 15u);  // "quartzhead.dll" and its terminator

    char small[4] = {'x', 'x', 'x', 'x'};
    size = sizeof small;
    // A 4-byte buffer cannot hold 15 bytes, so the call returns ERROR_MORE_DATA and rewrites size
    // to the full 15 for a retry.
    EXPECT_EQ(
        RegQueryValueEx(key, "Sensor", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, 15u);

    DWORD rate = 0;
    DWORD type = REG_NONE;
    size = sizeof rate;
    // A DWORD value comes back as its 4 raw bytes with type REG_DWORD.
    EXPECT_EQ(RegQueryValueEx(key, "Rate", nullptr, &type, reinterpret_cast<LPBYTE>(&rate), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(rate, 0x1234u);

    size = sizeof small;
    EXPECT_EQ(
        RegQueryValueEx(key, "Missing", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size),
        ERROR_FILE_NOT_FOUND);
    // A non-null reserved pointer is refused even though it points at 0.
    DWORD reserved = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Sensor", &reserved, nullptr, nullptr, &size),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST(RegOpenKeyEx, KeysExistBelowAStoredValueOnly) {
    LayerGuard guard;
    win32ctl::setRegistryString(HKEY_LOCAL_MACHINE, kConfigKey, "Sensor", "quartzhead.dll");
    struct Case {
        HKEY root;
        const char* subKey;
        REGSAM access;
        LSTATUS status;
    };
    // Storing a value under kConfigKey makes each key on its path openable. A key below it fails,
    // as do the same path under HKEY_CURRENT_USER and a handle that is neither a root nor an open
    // key.
    const Case cases[] = {
        {HKEY_LOCAL_MACHINE, "Software\\Orvane", KEY_READ, ERROR_SUCCESS},  // a key above
        {HKEY_LOCAL_MACHINE, "Software\\Orvane\\Fennic\\config\\more", KEY_READ,
         ERROR_FILE_NOT_FOUND},
        {HKEY_CURRENT_USER, kConfigKey, KEY_READ, ERROR_FILE_NOT_FOUND},           // another root
        {HKEY_LOCAL_MACHINE, kConfigKey, KEY_READ | 0x0002, ERROR_ACCESS_DENIED},  // set value
        {reinterpret_cast<HKEY>(0x44), kConfigKey, KEY_READ, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(c.root, c.subKey, 0, c.access, &key), c.status) << c.subKey;
        // Only a key that was actually handed back is closed.
        if (key != nullptr) {
            RegCloseKey(key);
        }
    }
}

TEST(RegOpenKeyEx, OpensBelowAnOpenKey) {
    LayerGuard guard;
    win32ctl::setRegistryString(HKEY_LOCAL_MACHINE, kConfigKey, "Sensor", "quartzhead.dll");
    HKEY software = nullptr;
    HKEY config = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &software), ERROR_SUCCESS);
    // The sub-key is resolved relative to the open software key, which together give the full
    // stored path.
    ASSERT_EQ(RegOpenKeyEx(software, "Orvane\\Fennic\\config", 0, KEY_READ, &config),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(config, "Sensor", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(config), ERROR_SUCCESS);
    // A second close of the same key fails with ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegCloseKey(config), static_cast<LSTATUS>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(RegCloseKey(software), ERROR_SUCCESS);
}

TEST(GetProfileString, ValueOrDefaultCutToTheBuffer) {
    LayerGuard guard;
    win32ctl::setProfileString("Config", "Sensor", "profilehead.dll");
    struct Case {
        const char* section;
        const char* key;
        const char* fallback;
        DWORD size;
        const char* expected;
        DWORD returned;
    };
    // The returned count excludes the terminator: "profilehead.dll" gives 15, and with size 8
    // seven characters fit before it. A missing key yields the default with trailing blanks
    // dropped, or an empty string for a null default; an unknown section returns 0.
    const Case cases[] = {
        {"Config", "Sensor", "", 260, "profilehead.dll", 15},
        {"CONFIG", "sensor", "", 260, "profilehead.dll", 15},  // case is ignored
        {"Config", "Sensor", "", 8, "profile", 7},             // cut to size - 1
        {"Config", "Missing", "quartzhead.dll", 260, "quartzhead.dll", 14},
        {"Config", "Missing", "fallback  ", 260, "fallback", 8},  // default's blanks dropped
        {"Config", "Missing", nullptr, 260, "", 0},
        {"Other", "Sensor", "", 260, "", 0},
    };
    for (const Case& c : cases) {
        char buffer[260];
        // Filling the buffer with 'x' first makes EXPECT_STREQ prove that a terminator was
        // written, even for empty results.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(GetProfileString(c.section, c.key, c.fallback, buffer, c.size), c.returned)
            << c.section << "/" << c.key;
        EXPECT_STREQ(buffer, c.expected) << c.section << "/" << c.key;
    }
}

TEST(GetProfileString, ListingFormsAreNotOffered) {
    LayerGuard guard;
    char buffer[16] = {};
    SetLastError(kSentinel);
    // A null key name asks for a listing of the section, which this layer refuses by returning 0
    // with ERROR_NOT_SUPPORTED.
    EXPECT_EQ(GetProfileString("Config", nullptr, "", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}
