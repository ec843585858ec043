/*
 * Tracks modules registered by the host or a test, with their procedure tables, under its own
 * mutex rather than the kernel lock. Modules are compared by canonical name, and each new module
 * gets a fresh address-like handle value. find turns a name into a handle, and procAddress turns a
 * handle and a procedure name into a pointer from the module's table.
 */
#include "core/ModuleTable.h"

#include <stdexcept>

#include "core/CaseFold.h"

namespace win32core {

namespace {

// GetModuleHandle(nullptr): the host program's image.
constexpr std::uintptr_t kHostModule = 0x00400000;
// Registered modules get handles 0x10000000, 0x10100000, 0x10200000 and so on, never reused.
constexpr std::uintptr_t kModuleSpacing = 0x00100000;
// Procedure "names" below this value are ordinals.
constexpr std::uintptr_t kOrdinalLimit = 0x10000;

}  // namespace

ModuleTable& ModuleTable::instance() {
    static ModuleTable* table = new ModuleTable();
    return *table;
}

std::string ModuleTable::canonicalName(const std::string& name) {
    // Any slash or colon marks a path, which cannot name a module here.
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos) {
        return "";
    }
    std::string canonical = foldCase(name);
    // "Kernel32" becomes its folded form plus ".dll"; "name." loses the dot and gets no extension;
    // "a.b" keeps its extension.
    if (canonical.back() == '.') {
        canonical.pop_back();
    } else if (canonical.find('.') == std::string::npos) {
        canonical += ".dll";
    }
    return canonical;
}

HMODULE ModuleTable::add(const std::string& name, const win32ctl::ProcTable& procs) {
    // Canonicalized before taking the lock; a bad name throws without touching the table.
    const std::string canonical = canonicalName(name);
    if (canonical.empty()) {
        throw std::invalid_argument("win32ctl::registerModule: bad module name \"" + name + "\"");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Duplicates are found by canonical name, so "Foo" and "foo.dll" collide.
    for (const auto& module : modules_) {
        if (module.second.name == canonical) {
            throw std::invalid_argument("win32ctl::registerModule: module \"" + name +
                                        "\" is already registered");
        }
    }
    const std::uintptr_t value = next_;
    next_ += kModuleSpacing;
    modules_[value] = Module{canonical, procs};
    return reinterpret_cast<HMODULE>(value);
}

bool ModuleTable::remove(HMODULE module) {
    std::lock_guard<std::mutex> lock(mutex_);
    return modules_.erase(reinterpret_cast<std::uintptr_t>(module)) > 0;
}

void ModuleTable::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    modules_.clear();
}

Status ModuleTable::find(const char* name, HMODULE& module) {
    if (name == nullptr) {
        // The host module is answered without consulting the table, so it is found even after
        // clear().
        module = reinterpret_cast<HMODULE>(kHostModule);
        return kOk;
    }
    const std::string canonical = canonicalName(name);
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : modules_) {
        // A name that cannot be canonicalized never matches and ends in ERROR_MOD_NOT_FOUND.
        if (!canonical.empty() && entry.second.name == canonical) {
            module = reinterpret_cast<HMODULE>(entry.first);
            return kOk;
        }
    }
    return ERROR_MOD_NOT_FOUND;
}

Status ModuleTable::procAddress(HMODULE module, const char* procName, FARPROC& address) {
    // Pointer values below 0x10000 are ordinals: null is an invalid parameter, and any other
    // ordinal is refused as unsupported.
    if (reinterpret_cast<std::uintptr_t>(procName) < kOrdinalLimit) {
        return procName == nullptr ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED;
    }
    const auto value = reinterpret_cast<std::uintptr_t>(module);
    if (value == kHostModule) {
        // The host module has no procedure table here.
        return ERROR_PROC_NOT_FOUND;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = modules_.find(value);
    if (it == modules_.end()) {
        return ERROR_INVALID_HANDLE;
    }
    auto proc = it->second.procs.find(procName);
    // An entry whose address is null counts as missing.
    if (proc == it->second.procs.end() || proc->second == nullptr) {
        return ERROR_PROC_NOT_FOUND;
    }
    address = proc->second;
    return kOk;
}

}  // namespace win32core
