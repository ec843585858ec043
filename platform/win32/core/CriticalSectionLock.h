// The critical section's algorithm: a futex lock word with an owner and a recursion
// count, all inside the caller's 24 bytes, so the lock works wherever the struct
// lives (a global, a shared block, two views of one block).
#pragma once

#include "win32_critical_section.h"

namespace win32core {

void initializeLock(CRITICAL_SECTION& section, DWORD spinCount);
void deleteLock(CRITICAL_SECTION& section);
void enterLock(CRITICAL_SECTION& section);
bool tryEnterLock(CRITICAL_SECTION& section);
void leaveLock(CRITICAL_SECTION& section);

}  // namespace win32core
