// Test and host control of the Windows API subset: never called by the run-time.
//
// It plays the host's part (creating the named objects and blocks, registering the
// window, the modules and the stored settings), resets the whole layer between tests,
// injects failures into named objects, counts and traces what happens to them, and
// runs a watchdog over unbounded waits. Misuse (a name already taken, an unknown
// handle) throws std::invalid_argument.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "win32.h"

namespace win32ctl {

// Closes every handle, view, search and key, forgets every name, window, module,
// stored setting, fault, count and trace entry, and turns the watchdog off. A thread
// still waiting is released with WAIT_FAILED (ERROR_INVALID_HANDLE).
KORV_WIN32_API void reset();

// Objects created as the host creates them. The host keeps one handle of each until
// reset(), so the objects outlive the handles that the tasks open and close.
KORV_WIN32_API HANDLE createEvent(const std::string& name, bool manualReset = false,
                                  bool initiallySet = false);
KORV_WIN32_API HANDLE createSemaphore(const std::string& name, LONG initialCount,
                                      LONG maximumCount);
// A file mapping of size bytes with a host view; its first 24 bytes are a critical
// section initialised as the host initialises it. Returns the host's view.
KORV_WIN32_API void* createBlock(const std::string& name, std::size_t size);

// Windows of the host. Send runs the handler on the sender's thread (one message at a
// time per window); posted messages wait in the window's queue for takePosted.
using WindowHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
KORV_WIN32_API HWND createWindow(WindowHandler handler = {});
KORV_WIN32_API void destroyWindow(HWND window);
// Takes the oldest posted message, waiting up to wait for one; false when none came.
KORV_WIN32_API bool takePosted(HWND window, MSG& message,
                               std::chrono::milliseconds wait = std::chrono::milliseconds(0));
KORV_WIN32_API std::size_t postedCount(HWND window);

// Modules already present in the process, found by GetModuleHandle and GetProcAddress.
using ProcTable = std::map<std::string, FARPROC>;
KORV_WIN32_API HMODULE registerModule(const std::string& name, const ProcTable& procs);
KORV_WIN32_API void unregisterModule(HMODULE module);
// Any function as a procedure address.
template <class Function>
FARPROC proc(Function* function) {
    return reinterpret_cast<FARPROC>(function);
}

// Stored settings. A value's key and all keys above it exist once it is set.
KORV_WIN32_API void setRegistryString(HKEY root, const std::string& subKey,
                                      const std::string& valueName, const std::string& value);
KORV_WIN32_API void setRegistryDword(HKEY root, const std::string& subKey,
                                     const std::string& valueName, DWORD value);
KORV_WIN32_API void setProfileString(const std::string& section, const std::string& key,
                                     const std::string& value);

// Fault injection: the next `times` operations of the kind on the named object fail
// with `error` (SetEvent / ReleaseSemaphore FALSE, a wait that includes the object
// WAIT_FAILED, MapViewOfFile null, an Open null) and leave the object unchanged.
enum class Operation { Open, Set, Wait, Map };
KORV_WIN32_API void failNext(Operation operation, const std::string& name,
                             DWORD error = ERROR_GEN_FAILURE, int times = 1);

// Observes the sets of the events of one name: the observer runs on the setting
// thread, outside the layer's own lock, before the event is set, so it sees each set
// one by one with what the setter wrote before it. An injected failure of the set is
// not observed. An empty observer removes it; reset() removes every observer.
using SetObserver = std::function<void()>;
KORV_WIN32_API void observeSets(const std::string& name, SetObserver observer);

// What happened to the objects of one name since the last reset.
struct ObjectCounts {
    int sets = 0;       // successful SetEvent / ReleaseSemaphore
    int resets = 0;     // successful ResetEvent
    int waits = 0;      // waits that included the object
    int satisfied = 0;  // waits that the object released
    int timeouts = 0;   // waits on it that timed out
    int failures = 0;   // injected failures of any operation
    bool signalled = false;  // a signal is pending now (no wait has taken it yet)
};
KORV_WIN32_API ObjectCounts counts(const std::string& name);

// The order of the sets and waits of named objects, when tracing is on.
enum class TraceKind { Set, Reset, Wait };
struct TraceEntry {
    TraceKind kind;
    std::string name;  // Set, Reset: the object; Wait: the object that released it,
                       // or every name waited on, joined by '|', when none did
    DWORD result;      // Set, Reset: TRUE/FALSE; Wait: the wait's result
    DWORD threadId;
};
KORV_WIN32_API void setTracing(bool on);
KORV_WIN32_API std::vector<TraceEntry> trace();

// Open handles and views of a name, and whether the name exists.
KORV_WIN32_API bool exists(const std::string& name);
KORV_WIN32_API int handleCount(const std::string& name);
KORV_WIN32_API int viewCount(const std::string& name);

// Watchdog over unbounded waits: a wait with INFINITE that has not returned after
// `limit` is recorded, the handler (or, without one, a line on stderr) is told, and
// the wait returns WAIT_FAILED with ERROR_TIMEOUT so the waiting code can unwind.
struct WatchdogTrip {
    std::string names;  // the names waited on, joined by '|'
    DWORD threadId;
};
using WatchdogHandler = std::function<void(const WatchdogTrip&)>;
KORV_WIN32_API void setWatchdog(std::chrono::milliseconds limit, WatchdogHandler handler = {});
KORV_WIN32_API void clearWatchdog();
KORV_WIN32_API std::vector<WatchdogTrip> watchdogTrips();

// The whole name that a thread was given (RaiseException with MS_VC_EXCEPTION), or
// empty.
KORV_WIN32_API std::string threadName(DWORD threadId);

}  // namespace win32ctl
