#pragma once

#include <cstdint>

#include "ErrorCode.h"
#include "win32.h"

// The binding of the sensor driver library, which the host has already loaded into its
// process. Its file name comes from the profile (section "Config", key "Sensor"), else
// from the registry value "Sensor" under HKEY_LOCAL_MACHINE\Software\Orvane\Fennic\config,
// else "quartzhead.dll"; it is only ever looked up among the loaded modules, never
// loaded. A handle or export once found stays cached; one not found is looked up again
// by the next call.

constexpr const char* SENSOR_DRIVER_DEFAULT = "quartzhead.dll";

// The driver's module handle, or null ("GetModuleHandle() failed for sensor dll.").
HMODULE sensor_library();

// The driver's InitSensor() result, or 3005 when the driver or the export is missing.
ErrorCode init_sensor();

// The driver's AcquireSingleImage(model, point) result, or 3005 when the driver or the
// export is missing.
ErrorCode acquire_single_image(std::int32_t model, std::int32_t point);
