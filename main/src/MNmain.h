#pragma once

#include "win32.h"

#define KORV_MAIN_API __attribute__((visibility("default")))

// The main task's thread function, the one export of the library. The host starts it
// on a thread of its own with its main window's handle as the parameter. It starts the
// cell's tasks and serves the instruction loop; after a fatal start-up failure it sends
// WM_MAIN_START_FAILED to the host window instead. Returns 0.
extern "C" KORV_MAIN_API UINT MNmain(LPVOID hostWindow);
