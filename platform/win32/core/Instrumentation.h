// What the control interface adds to the kernel objects: per-name counts, injected
// failures, the trace of sets and waits, and the watchdog's settings and trips.
// Guarded by the kernel lock.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Objects.h"
#include "core/Status.h"
#include "win32_control.h"

namespace win32core {

class Instrumentation {
  public:
    // The shared counts of a name, made on first use.
    std::shared_ptr<NameStats> statsFor(const std::string& name);
    win32ctl::ObjectCounts counts(const std::string& name) const;

    void addFault(win32ctl::Operation operation, const std::string& name, Status error, int times);
    // True, with the error to report, when an injected failure of the operation on the
    // object is due; it is used up and counted.
    bool takeFault(win32ctl::Operation operation, const KernelObject& object, Status& error);

    void setTracing(bool on) { tracing_ = on; }
    // Copies the name only while tracing: a set or wait allocates nothing otherwise.
    void record(win32ctl::TraceKind kind, const std::string& name, DWORD result, DWORD threadId);
    std::vector<win32ctl::TraceEntry> trace() const { return trace_; }
    bool tracing() const { return tracing_; }

    void setWatchdog(std::chrono::milliseconds limit, win32ctl::WatchdogHandler handler);
    std::chrono::milliseconds watchdogLimit() const { return watchdogLimit_; }
    const win32ctl::WatchdogHandler& watchdogHandler() const { return watchdogHandler_; }
    void recordTrip(win32ctl::WatchdogTrip trip) { trips_.push_back(std::move(trip)); }
    std::vector<win32ctl::WatchdogTrip> trips() const { return trips_; }

    void clear();

  private:
    struct Fault {
        Status error;
        int remaining;
    };

    std::map<std::string, std::shared_ptr<NameStats>> stats_;
    std::map<std::pair<win32ctl::Operation, std::string>, Fault> faults_;
    bool tracing_ = false;
    std::vector<win32ctl::TraceEntry> trace_;
    std::chrono::milliseconds watchdogLimit_{0};
    win32ctl::WatchdogHandler watchdogHandler_;
    std::vector<win32ctl::WatchdogTrip> trips_;
};

}  // namespace win32core
