#pragma once

#include <cstdint>

#include "win32.h"

// What every peer of the main task understands: the alive check, the database task's
// request pairs, and the objects that are opened and closed but never waited on or set.
constexpr std::int32_t PING = 0x001;

constexpr const char* DB_EVENT = "DBEvent";  // the database task's general request pair
constexpr const char* DB_RETURN = "DBReturn";
constexpr const char* MN_TO_DB = "MNtoDB";  // the main task's request pair
constexpr const char* DB_TO_MN = "DBtoMN";
constexpr const char* IRQ_EVENT = "IRQEvent";
constexpr const char* IRQ_LOCATOR_SEMAPHORE = "IRQLocatorEvent";

// Sent to the host window when the main task cannot start.
constexpr UINT WM_MAIN_START_FAILED = WM_USER + 200;
