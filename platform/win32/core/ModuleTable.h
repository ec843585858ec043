// Modules present in the process, as the host or a test registered them, with their
// procedures. Nothing is ever loaded from a name or a path.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "core/Status.h"
#include "win32_control.h"

namespace win32core {

class ModuleTable {
  public:
    static ModuleTable& instance();

    // Throws std::invalid_argument for a bad or taken name.
    HMODULE add(const std::string& name, const win32ctl::ProcTable& procs);
    bool remove(HMODULE module);
    void clear();

    // Null name: the host program's own module.
    Status find(const char* name, HMODULE& module);
    Status procAddress(HMODULE module, const char* procName, FARPROC& address);

    // The name as modules are compared: folded case, ".dll" when it has no extension,
    // a trailing dot dropped; empty when it cannot name a module (empty, or a folder).
    static std::string canonicalName(const std::string& name);

  private:
    struct Module {
        std::string name;
        win32ctl::ProcTable procs;
    };

    ModuleTable() = default;

    std::mutex mutex_;
    std::map<std::uintptr_t, Module> modules_;
    std::uintptr_t next_ = 0x10000000;  // spaced like image bases
};

}  // namespace win32core
