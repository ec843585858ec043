// Creating and opening objects in the one namespace of kernel-object names.
#pragma once

#include <memory>
#include <string>

#include "core/Kernel.h"
#include "core/Sync.h"

namespace win32core {

// Creates a named or anonymous object, or opens the object that has the name.
template <class Make>
Status createNamed(ObjectKind kind, const char* name, DWORD allAccess, Make make, Created& out) {
    // Runs entirely under the kernel lock, so the name lookup and the registration are one step
    // and two creators of one name get the same object.
    Kernel& kernel = Kernel::instance();
    KernelLock lock(kernel.mutex);
    const std::string objectName = name != nullptr ? name : "";
    if (!objectName.empty()) {
        if (std::shared_ptr<KernelObject> existing = kernel.findName(objectName)) {
            // A name taken by another kind of object fails rather than handing out a handle of the
            // wrong type.
            if (existing->kind() != kind) {
                return ERROR_INVALID_HANDLE;
            }
            // An existing object is opened with full access; make is not called, so this call's
            // creation arguments are ignored.
            out.handle = kernel.handles.insert(existing, allAccess);
            out.existed = true;
            return kOk;
        }
    }
    // Only named objects get shared counts; anonymous ones get null stats.
    std::shared_ptr<NameStats> stats =
        objectName.empty() ? nullptr : kernel.instruments.statsFor(objectName);
    std::shared_ptr<KernelObject> object = make(objectName, std::move(stats));
    if (!objectName.empty()) {
        // The kernel keeps only a weak reference to the name, so the name lives as long as handles
        // or views hold the object.
        kernel.addName(object);
    }
    out.handle = kernel.handles.insert(object, allAccess);
    out.existed = false;
    return kOk;
}

inline Status openNamed(ObjectKind kind, const char* name, DWORD access, HANDLE& out) {
    if (name == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    Kernel& kernel = Kernel::instance();
    KernelLock lock(kernel.mutex);
    // An empty name can never be found, so it reports ERROR_FILE_NOT_FOUND like an unknown one.
    std::shared_ptr<KernelObject> object = name[0] != '\0' ? kernel.findName(name) : nullptr;
    if (!object) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (object->kind() != kind) {
        return ERROR_INVALID_HANDLE;
    }
    Status injected = kOk;
    // The fault is checked after the kind check, so an injected failure applies only to an open
    // that would otherwise succeed.
    if (kernel.instruments.takeFault(win32ctl::Operation::Open, *object, injected)) {
        return injected;
    }
    // Unlike createNamed, the handle gets the access the caller asked for rather than full access.
    out = kernel.handles.insert(object, access);
    return kOk;
}

}  // namespace win32core
