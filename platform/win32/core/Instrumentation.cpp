/*
 * Keeps the control interface's per-name state. Objects share NameStats records made here, and the
 * Map and Open paths consult the fault map before they act. The trace and the watchdog data are
 * stored for the control interface to read back.
 */
#include "core/Instrumentation.h"

namespace win32core {

std::shared_ptr<NameStats> Instrumentation::statsFor(const std::string& name) {
    // The map slot is taken by reference and filled once, so every object of a name shares one
    // record.
    std::shared_ptr<NameStats>& stats = stats_[name];
    if (!stats) {
        stats = std::make_shared<NameStats>();
    }
    return stats;
}

win32ctl::ObjectCounts Instrumentation::counts(const std::string& name) const {
    auto it = stats_.find(name);
    // An unknown name reads as zero counts.
    return it == stats_.end() ? win32ctl::ObjectCounts{} : it->second->counts;
}

void Instrumentation::addFault(win32ctl::Operation operation, const std::string& name, Status error,
                               int times) {
    // Zero or fewer times removes the fault; otherwise it replaces any earlier fault for the same
    // operation and name.
    if (times <= 0) {
        faults_.erase({operation, name});
        return;
    }
    faults_[{operation, name}] = Fault{error, times};
}

bool Instrumentation::takeFault(win32ctl::Operation operation, const KernelObject& object,
                                Status& error) {
    // Anonymous objects have no name to key a fault on, so they never fail here.
    if (faults_.empty() || object.name().empty()) {
        return false;
    }
    auto it = faults_.find({operation, object.name()});
    if (it == faults_.end()) {
        return false;
    }
    error = it->second.error;
    // With times 2, the next two matching calls fail, and then the entry is gone.
    if (--it->second.remaining == 0) {
        faults_.erase(it);
    }
    if (object.stats() != nullptr) {
        ++object.stats()->counts.failures;
    }
    return true;
}

void Instrumentation::record(win32ctl::TraceKind kind, const std::string& name, DWORD result,
                             DWORD threadId) {
    if (tracing_) {
        trace_.push_back(win32ctl::TraceEntry{kind, name, result, threadId});
    }
}

void Instrumentation::setWatchdog(std::chrono::milliseconds limit,
                                  win32ctl::WatchdogHandler handler) {
    watchdogLimit_ = limit;
    watchdogHandler_ = std::move(handler);
}

void Instrumentation::clear() {
    *this = Instrumentation();
}

}  // namespace win32core
