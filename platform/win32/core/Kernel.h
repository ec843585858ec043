// The one kernel of the process: handle table, object names, views, blocked waits
// and the control interface's instruments, all under one lock (as the platform's
// dispatcher lock). The layer is one shared library, so every module of the process
// sees this same instance.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/HandleTable.h"
#include "core/Instrumentation.h"
#include "core/Objects.h"
#include "core/Status.h"
#include "core/WaitQueue.h"
#include "posix/AdaptiveMutex.h"

namespace win32core {

struct View {
    std::shared_ptr<FileMapping> mapping;
    std::size_t bytes = 0;
};

using KernelLock = std::lock_guard<win32posix::AdaptiveMutex>;
using KernelUniqueLock = std::unique_lock<win32posix::AdaptiveMutex>;

class Kernel {
  public:
    static Kernel& instance();

    win32posix::AdaptiveMutex mutex;
    HandleTable handles;
    Instrumentation instruments;
    std::map<const void*, View> views;
    WaitQueue blockedWaits;

    // The live object of a name, or null.
    std::shared_ptr<KernelObject> findName(const std::string& name);
    void addName(const std::shared_ptr<KernelObject>& object);
    void clearNames() { names_.clear(); }

    // The handle's target as T with the access it needs. ERROR_INVALID_HANDLE for a
    // value that is no open handle of a T, ERROR_ACCESS_DENIED when the handle lacks
    // the access.
    template <class T>
    Status lookup(HANDLE handle, DWORD neededAccess, std::shared_ptr<T>& out) const;

  private:
    Kernel() = default;
    std::unordered_map<std::string, std::weak_ptr<KernelObject>> names_;
};

template <class T>
Status Kernel::lookup(HANDLE handle, DWORD neededAccess, std::shared_ptr<T>& out) const {
    const HandleEntry* entry = handles.find(handle);
    if (entry == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    out = std::dynamic_pointer_cast<T>(entry->target);
    if (!out) {
        return ERROR_INVALID_HANDLE;
    }
    if ((entry->access & neededAccess) != neededAccess) {
        out.reset();
        return ERROR_ACCESS_DENIED;
    }
    return kOk;
}

}  // namespace win32core
