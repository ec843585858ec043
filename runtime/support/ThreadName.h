#pragma once

#include "win32.h"

// The thread id that names the calling thread.
constexpr DWORD CALLING_THREAD = 0xFFFFFFFF;

// Gives a thread a name for an attached debugger, by the debugger's naming convention;
// without a debugger nothing happens. Always returns normally.
void name_thread(DWORD threadId, const char* name);
