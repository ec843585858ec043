/*
 * Binds the sensor driver that the host has already loaded. sensor_library finds the module by a
 * name taken from the profile, else the registry, else the default, and caches the handle.
 * init_sensor and acquire_single_image each resolve their export once and call through the cached
 * pointer. A failed lookup is reported and leaves its cache null, so the next call looks it up
 * again. Once a module is found, its name is never read again.
 */
#include "VrdSensorApi.h"

#include "ErrorReporter.h"
#include "TaskChannel.h"

namespace {

// The driver's exports: InitSensor() and AcquireSingleImage(model, point), C calling
// convention, 0 for success.
using InitSensorProc = int (*)();
using AcquireSingleImageProc = int (*)(int, int);

constexpr DWORD SENSOR_NAME_SIZE_MAX = 256;  // the registry value's buffer

// Cached for the lifetime of the library; only the main task's thread uses them.
HMODULE cached_module = nullptr;
InitSensorProc cached_init_sensor = nullptr;
AcquireSingleImageProc cached_acquire_single_image = nullptr;

// Leaves `name` as it was when the key cannot be opened, the query fails or the value is not text,
// so the caller's empty buffer falls through to the default.
void registry_name(char (&name)[SENSOR_NAME_SIZE_MAX]) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Fennic\\config", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return;
    }
    char value[SENSOR_NAME_SIZE_MAX] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegQueryValueEx(key, "Sensor", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    // Only a text value names the driver; it need not carry its terminator.
    if (status == ERROR_SUCCESS && type == REG_SZ) {
        // The query does not promise a terminator; writing one into the last byte cuts an
        // unterminated full-length value to 255 characters.
        value[sizeof value - 1] = '\0';
        for (DWORD k = 0; k < sizeof value; ++k) {
            name[k] = value[k];
        }
    }
}

}  // namespace

HMODULE sensor_library() {
    if (cached_module != nullptr) {
        return cached_module;
    }
    char name[SENSOR_NAME_SIZE_MAX] = {};
    // The empty default leaves name[0] zero when the profile has no such key, and that is what
    // sends the lookup on to the registry.
    GetProfileString("Config", "Sensor", "", name, sizeof name);
    if (name[0] == '\0') {
        registry_name(name);
    }
    const char* module_name = name[0] != '\0' ? name : SENSOR_DRIVER_DEFAULT;
    // GetModuleHandle only finds a module already loaded into the process; it neither loads it nor
    // adds a reference.
    cached_module = GetModuleHandle(module_name);
    if (cached_module == nullptr) {
        report_error(MAIN_ERROR, SENSOR_API_SOURCE, __LINE__,
                     "GetModuleHandle() failed for sensor dll.");
    }
    return cached_module;
}

ErrorCode init_sensor() {
    const HMODULE module = sensor_library();
    if (module == nullptr) {
        return MAIN_ERROR;
    }
    if (cached_init_sensor == nullptr) {
        cached_init_sensor = reinterpret_cast<InitSensorProc>(GetProcAddress(module, "InitSensor"));
        if (cached_init_sensor == nullptr) {
            return report_error(MAIN_ERROR, SENSOR_API_SOURCE, __LINE__,
                                "GetProcAddress() failed for InitSensor in sensor dll.");
        }
    }
    return cached_init_sensor();
}

ErrorCode acquire_single_image(std::int32_t model, std::int32_t point) {
    const HMODULE module = sensor_library();
    if (module == nullptr) {
        return MAIN_ERROR;
    }
    if (cached_acquire_single_image == nullptr) {
        cached_acquire_single_image =
            reinterpret_cast<AcquireSingleImageProc>(GetProcAddress(module, "AcquireSingleImage"));
        if (cached_acquire_single_image == nullptr) {
            return report_error(MAIN_ERROR, SENSOR_API_SOURCE, __LINE__,
                                "GetProcAddress() failed for AcquireSingleImage in sensor dll.");
        }
    }
    return cached_acquire_single_image(model, point);
}
