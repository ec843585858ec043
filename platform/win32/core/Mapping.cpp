/*
 * Creates, opens and maps shared-memory mapping objects. Create and open go through the
 * named-object helpers. mapView checks the handle's access, the offset alignment and the range,
 * lets an injected fault replace the call, then maps and records the view in kernel.views keyed by
 * its base address. unmapView looks up that record to learn the size and to keep the mapping alive
 * until the memory is gone.
 */
#include "core/Mapping.h"

#include <cerrno>
#include <limits>
#include <memory>
#include <string>

#include "core/Kernel.h"
#include "core/NamedObjects.h"
#include "win32_memory.h"

namespace win32core {

Status createMapping(const char* name, std::uint64_t size, bool writable, Created& out) {
    if (size == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    return createNamed(
        ObjectKind::FileMapping, name, FILE_MAP_ALL_ACCESS,
        [&](const std::string& objectName, std::shared_ptr<NameStats> stats) {
            // Called by createNamed only when no object of the name exists, so an opened existing
            // mapping keeps its own size and writability.
            return std::make_shared<FileMapping>(objectName, std::move(stats), size, writable);
        },
        out);
}

Status openMapping(const char* name, DWORD access, HANDLE& out) {
    return openNamed(ObjectKind::FileMapping, name, access, out);
}

Status mapView(HANDLE handle, DWORD access, std::uint64_t offset, std::size_t bytes, void*& view) {
    // Views start on the platform's allocation granularity.
    constexpr std::uint64_t kGranularity = 64 * 1024;
    // Only the exact FILE_MAP_COPY value is refused.
    if (access == FILE_MAP_COPY) {
        return ERROR_NOT_SUPPORTED;
    }
    const bool write = (access & FILE_MAP_WRITE) != 0;
    if (!write && (access & FILE_MAP_READ) == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    Kernel& kernel = Kernel::instance();
    KernelLock lock(kernel.mutex);
    const HandleEntry* entry = kernel.handles.find(handle);
    auto mapping =
        entry != nullptr ? std::dynamic_pointer_cast<FileMapping>(entry->target) : nullptr;
    if (!mapping) {
        return ERROR_INVALID_HANDLE;
    }
    const DWORD granted = entry->access;
    const bool mayWrite = (granted & FILE_MAP_WRITE) != 0;
    // Write access implies read: a handle granted only FILE_MAP_WRITE may still map for reading.
    const bool mayRead = (granted & (FILE_MAP_READ | FILE_MAP_WRITE)) != 0;
    // A write view needs both a write-granted handle and a writable mapping; any view needs read
    // or write on the handle.
    if ((write && (!mayWrite || !mapping->writable())) || !mayRead) {
        return ERROR_ACCESS_DENIED;
    }
    // For example, offset 65536 passes and 4096 fails.
    if (offset % kGranularity != 0) {
        return ERROR_MAPPED_ALIGNMENT;
    }
    if (offset >= mapping->size()) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::uint64_t available = mapping->size() - offset;
    // Zero bytes means the rest of the mapping: size 200000 at offset 131072 gives 68928 bytes.
    if (bytes == 0) {
        if (available > std::numeric_limits<std::size_t>::max()) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        bytes = static_cast<std::size_t>(available);
    } else if (bytes > available) {
        return ERROR_INVALID_PARAMETER;
    }
    Status injected = kOk;
    // Checked only after all validation, so an injected failure stands in for a call that would
    // otherwise have mapped.
    if (kernel.instruments.takeFault(win32ctl::Operation::Map, *mapping, injected)) {
        return injected;
    }
    void* base = mapping->memory().mapView(offset, bytes, write, "win32:" + mapping->name());
    if (base == nullptr) {
        return statusFromErrno(errno);
    }
    // The record holds a reference to the mapping, so the object outlives its last handle while
    // any view is mapped.
    kernel.views[base] = View{mapping, bytes};
    view = base;
    return kOk;
}

Status unmapView(const void* base) {
    View view;  // keeps the mapping until the memory is unmapped
    {
        Kernel& kernel = Kernel::instance();
        KernelLock lock(kernel.mutex);
        auto it = kernel.views.find(base);
        if (it == kernel.views.end()) {
            return ERROR_INVALID_ADDRESS;
        }
        view = std::move(it->second);
        kernel.views.erase(it);
    }
    // The unmap runs after the kernel lock is released, using the size recorded at map time.
    win32posix::SharedMemory::unmapView(const_cast<void*>(base), view.bytes);
    return kOk;
}

}  // namespace win32core
