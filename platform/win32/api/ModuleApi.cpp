// API surface of the module lookups.
#include "core/ModuleTable.h"
#include "core/Status.h"
#include "win32_module.h"

using win32core::failWith;
using win32core::kOk;
using win32core::ModuleTable;
using win32core::Status;

// Looks the name up in the module table that registerModule fills. A miss returns null, with the
// table's status as the last error.
HMODULE GetModuleHandleA(LPCSTR moduleName) {
    HMODULE module = nullptr;
    Status status = ModuleTable::instance().find(moduleName, module);
    return status == kOk ? module : failWith(status, HMODULE{nullptr});
}

// The proc comes from the table given to registerModule. On failure it returns null with the
// status as the last error.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    FARPROC address = nullptr;
    Status status = ModuleTable::instance().procAddress(module, procName, address);
    return status == kOk ? address : failWith(status, FARPROC{nullptr});
}
