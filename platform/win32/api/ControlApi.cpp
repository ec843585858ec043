// The control interface: the host's and the tests' side of the layer.
#include <cstring>
#include <map>
#include <stdexcept>

#include "core/Kernel.h"
#include "core/Mapping.h"
#include "core/ModuleTable.h"
#include "core/ProfileStore.h"
#include "core/RegistryStore.h"
#include "core/Sync.h"
#include "core/ThreadNames.h"
#include "core/Waits.h"
#include "core/WindowTable.h"
#include "posix/SharedMemory.h"
#include "win32_control.h"

namespace win32ctl {

namespace {

using win32core::Created;
using win32core::Kernel;
using win32core::kOk;
using win32core::Status;

// Rejects an empty name by throwing std::invalid_argument, with the calling function named in the
// message. The control calls report misuse this way instead of through a status or the last error.
void checkName(const char* call, const std::string& name) {
    if (name.empty()) {
        throw std::invalid_argument(std::string(call) + ": the host's objects need a name");
    }
}

// A host Create must make the object: a name already taken is a fault of the test.
HANDLE hostCreated(const char* call, const std::string& name, Status status,
                   const Created& created) {
    // A failing core status becomes an exception whose message carries the name and the numeric
    // status.
    if (status != kOk) {
        throw std::invalid_argument(std::string(call) + ": cannot create \"" + name + "\" (error " +
                                    std::to_string(status) + ")");
    }
    // The core still handed back a handle to the object that already existed, so it is closed
    // before throwing and the failed call leaves no handle behind.
    if (created.existed) {
        win32core::closeHandle(created.handle);
        throw std::invalid_argument(std::string(call) + ": \"" + name + "\" already exists");
    }
    return created.handle;
}

void checkWindow(const char* call, Status status) {
    if (status == ERROR_INVALID_WINDOW_HANDLE) {
        throw std::invalid_argument(std::string(call) + ": unknown window");
    }
}

}  // namespace

// Returns the layer to its empty state. Under the kernel lock it abandons blocked waits, empties
// the handle table, moves the view map out and drops names and instruments. After the lock is
// released it unmaps the views and clears the window, module, registry, profile and thread-name
// tables.
void reset() {
    // Declared outside the locked block, so the last references to the released targets are
    // dropped at the end of the function, after the kernel mutex has been released.
    std::vector<std::shared_ptr<win32core::HandleTarget>> released;
    std::map<const void*, win32core::View> views;
    {
        win32core::Wakes wakes;  // woken after the lock is released
        Kernel& kernel = Kernel::instance();
        win32core::KernelLock lock(kernel.mutex);
        // Waits are abandoned before the handle table is cleared, so no blocked thread is left
        // waiting on an object that is being dropped.
        win32core::abandonBlockedWaits(wakes);
        released = kernel.handles.clear();
        // The swap leaves kernel.views empty while the lock is held; the real unmapping below then
        // runs without the lock.
        views.swap(kernel.views);
        kernel.clearNames();
        kernel.instruments.clear();
    }
    for (auto& view : views) {
        // Each view is unmapped with the byte count recorded when it was mapped.
        win32posix::SharedMemory::unmapView(const_cast<void*>(view.first), view.second.bytes);
    }
    // Each of these tables is reached through its own instance() and is cleared outside the kernel
    // lock.
    win32core::WindowTable::instance().clear();
    win32core::ModuleTable::instance().clear();
    win32core::RegistryStore::instance().clear();
    win32core::ProfileStore::instance().clear();
    win32core::ThreadNames::instance().clear();
}

HANDLE createEvent(const std::string& name, bool manualReset, bool initiallySet) {
    checkName("win32ctl::createEvent", name);
    Created created;
    Status status = win32core::createEvent(name.c_str(), manualReset, initiallySet, created);
    return hostCreated("win32ctl::createEvent", name, status, created);
}

HANDLE createSemaphore(const std::string& name, LONG initialCount, LONG maximumCount) {
    checkName("win32ctl::createSemaphore", name);
    Created created;
    Status status = win32core::createSemaphore(name.c_str(), initialCount, maximumCount, created);
    return hostCreated("win32ctl::createSemaphore", name, status, created);
}

// Makes a named read-write mapping, maps it and builds an initialised CRITICAL_SECTION at the
// start of the view. Only the view address is returned, and the mapping handle stays in the handle
// table until reset clears it.
void* createBlock(const std::string& name, std::size_t size) {
    checkName("win32ctl::createBlock", name);
    // The block must be able to hold the lock itself, so any size below sizeof(CRITICAL_SECTION),
    // zero included, throws before any object is made.
    if (size < sizeof(CRITICAL_SECTION)) {
        throw std::invalid_argument("win32ctl::createBlock: \"" + name +
                                    "\" is too small for its lock");
    }
    Created created;
    Status status = win32core::createMapping(name.c_str(), size, true, created);
    HANDLE mapping = hostCreated("win32ctl::createBlock", name, status, created);
    void* view = nullptr;
    status = win32core::mapView(mapping, FILE_MAP_ALL_ACCESS, 0, 0, view);
    if (status != kOk) {
        // If mapping fails, the new mapping handle is closed so that the thrown error leaves no
        // handle behind.
        win32core::closeHandle(mapping);
        throw std::invalid_argument("win32ctl::createBlock: cannot map \"" + name + "\" (error " +
                                    std::to_string(status) + ")");
    }
    InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(view));
    return view;
}

HWND createWindow(WindowHandler handler) {
    return win32core::WindowTable::instance().create(std::move(handler));
}

// An unknown window is reported by throwing, not by a status.
void destroyWindow(HWND window) {
    if (!win32core::WindowTable::instance().destroy(window)) {
        throw std::invalid_argument("win32ctl::destroyWindow: unknown window");
    }
}

// An unknown window throws through checkWindow. Any other status that is not kOk, such as nothing
// arriving within wait, returns false.
bool takePosted(HWND window, MSG& message, std::chrono::milliseconds wait) {
    Status status = win32core::WindowTable::instance().take(window, message, wait);
    checkWindow("win32ctl::takePosted", status);
    return status == kOk;
}

// The count is filled by the window table and is returned only when the window is known.
std::size_t postedCount(HWND window) {
    std::size_t count = 0;
    checkWindow("win32ctl::postedCount", win32core::WindowTable::instance().pending(window, count));
    return count;
}

HMODULE registerModule(const std::string& name, const ProcTable& procs) {
    return win32core::ModuleTable::instance().add(name, procs);
}

// Removing a module the table does not hold throws std::invalid_argument.
void unregisterModule(HMODULE module) {
    if (!win32core::ModuleTable::instance().remove(module)) {
        throw std::invalid_argument("win32ctl::unregisterModule: unknown module");
    }
}

// Stored as REG_SZ bytes together with the terminating zero. For example, "ab" becomes the three
// bytes 'a', 'b', 0.
void setRegistryString(HKEY root, const std::string& subKey, const std::string& valueName,
                       const std::string& value) {
    std::vector<BYTE> data(value.begin(), value.end());
    data.push_back(0);
    win32core::RegistryStore::instance().setValue(root, subKey, valueName, REG_SZ, std::move(data));
}

// The value is copied as sizeof value raw bytes in the host's byte order and stored as REG_DWORD.
void setRegistryDword(HKEY root, const std::string& subKey, const std::string& valueName,
                      DWORD value) {
    std::vector<BYTE> data(sizeof value);
    std::memcpy(data.data(), &value, sizeof value);
    win32core::RegistryStore::instance().setValue(root, subKey, valueName, REG_DWORD,
                                                  std::move(data));
}

void setProfileString(const std::string& section, const std::string& key,
                      const std::string& value) {
    win32core::ProfileStore::instance().set(section, key, value);
}

// Arms a fault for the named object under the kernel lock. The error and the number of times are
// kept by the instruments.
void failNext(Operation operation, const std::string& name, DWORD error, int times) {
    checkName("win32ctl::failNext", name);
    Kernel& kernel = Kernel::instance();
    win32core::KernelLock lock(kernel.mutex);
    kernel.instruments.addFault(operation, name, error, times);
}

// Assigning to the stats' observer field replaces any observer set earlier for the same name.
void observeSets(const std::string& name, SetObserver observer) {
    checkName("win32ctl::observeSets", name);
    Kernel& kernel = Kernel::instance();
    win32core::KernelLock lock(kernel.mutex);
    kernel.instruments.statsFor(name)->observer = std::move(observer);
}

// Starts from the instruments' counts for the name. If a live object with that name is Waitable,
// its signalled state is added; for a missing or non-waitable object, signalled keeps whatever
// counts gave.
ObjectCounts counts(const std::string& name) {
    Kernel& kernel = Kernel::instance();
    win32core::KernelLock lock(kernel.mutex);
    ObjectCounts result = kernel.instruments.counts(name);
    const std::shared_ptr<win32core::KernelObject> object = kernel.findName(name);
    if (const auto* waitable = dynamic_cast<const win32core::Waitable*>(object.get())) {
        result.signalled = waitable->signalled();
    }
    return result;
}

void setTracing(bool on) {
    Kernel& kernel = Kernel::instance();
    win32core::KernelLock lock(kernel.mutex);
    kernel.instruments.setTracing(on);
}

std::vector<TraceEntry> trace() {
    Kernel& kernel = Kernel::instance();
    win32core::KernelLock lock(kernel.mutex);
    return kernel.instruments.trace();
}

bool exists(const std::string& name) {
    Kernel& kernel = Kernel::instance();
    win32core::KernelLock lock(kernel.mutex);
    // An empty name always gives false, without a name lookup.
    return !name.empty() && kernel.findName(name) != nullptr;
}

int handleCount(const std::string& name) {
    Kernel& kernel = Kernel::instance();
    win32core::KernelLock lock(kernel.mutex);
    // An empty name always gives 0; otherwise this is the number of table handles to the kernel
    // object with that name.
    return name.empty() ? 0 : kernel.handles.countOf<win32core::KernelObject>(name);
}

// Counts the mapped views whose mapping has this name. An empty name matches no view and gives 0.
int viewCount(const std::string& name) {
    Kernel& kernel = Kernel::instance();
    win32core::KernelLock lock(kernel.mutex);
    int count = 0;
    for (const auto& view : kernel.views) {
        if (!name.empty() && view.second.mapping->name() == name) {
            ++count;
        }
    }
    return count;
}

void setWatchdog(std::chrono::milliseconds limit, WatchdogHandler handler) {
    Kernel& kernel = Kernel::instance();
    win32core::KernelLock lock(kernel.mutex);
    kernel.instruments.setWatchdog(limit, std::move(handler));
}

void clearWatchdog() {
    // A zero limit with an empty handler is how the watchdog is turned off.
    setWatchdog(std::chrono::milliseconds(0), {});
}

std::vector<WatchdogTrip> watchdogTrips() {
    Kernel& kernel = Kernel::instance();
    win32core::KernelLock lock(kernel.mutex);
    return kernel.instruments.trips();
}

std::string threadName(DWORD threadId) {
    return win32core::ThreadNames::instance().nameOf(threadId);
}

}  // namespace win32ctl
