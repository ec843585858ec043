// Modules already present in the process and their procedures.
//
// Nothing is ever loaded: only modules that the host (or a test) registered are found
// (win32_control.h). Module names match without regard to case; a name without an
// extension gets ".dll"; a name with a folder never matches. Procedure names match
// exactly; ordinals are not offered.
#pragma once

#include "win32_types.h"

// null gives the host program's own module.
KORV_WIN32_API HMODULE GetModuleHandleA(LPCSTR moduleName);
KORV_WIN32_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

inline HMODULE GetModuleHandle(LPCSTR moduleName) {
    return GetModuleHandleA(moduleName);
}
