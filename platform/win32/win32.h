// The Windows API subset that the cell run-time calls, on POSIX threads.
// One shared library per process: the host, both run-time libraries and the tests see
// the same named objects. The test side (creating objects as the host does, resetting,
// fault injection, traces, watchdog) is in win32_control.h.
#pragma once

#include "win32_critical_section.h"
#include "win32_file.h"
#include "win32_memory.h"
#include "win32_module.h"
#include "win32_registry.h"
#include "win32_sync.h"
#include "win32_thread.h"
#include "win32_types.h"
#include "win32_window.h"
