#pragma once

// Test control of the scan synchronisation objects: what they have seen. Not
// used by the toolkit.

#include <cstdint>

#include "ScanFrameSync.h"
#include "ScanSurfaceSync.h"

namespace KORV {

struct ScanSurfaceSyncState {
    unsigned waiters;       // threads blocked in wait() now
    std::uint64_t signals;  // calls of signal()
    std::uint64_t wakeups;  // returns from wait()
    unsigned destructions;  // destructionBegins() calls
    bool destroying;        // between destructionBegins() and destructionEnded()
};

struct ScanFrameSyncState {
    unsigned lineAttachedCalls;
    int lineSource;  // the last value given to lineAttached(), 0 before
};

// Both throw std::invalid_argument for an object not made by the creators.
ScanSurfaceSyncState scanSurfaceSyncState(const ScanSurfaceSyncInterface* sync);
ScanFrameSyncState scanFrameSyncState(const ScanFrameSyncInterface* sync);

}  // namespace KORV
