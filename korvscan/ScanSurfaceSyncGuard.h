#pragma once

#include "ScanSurfaceSync.h"

namespace KORV {

// Shared lock of a surface's frame list for the guard's scope.
class ScanSurfaceReadSyncGuard {
  public:
    explicit ScanSurfaceReadSyncGuard(const ScanSurfaceSyncInterface* sync);
    ~ScanSurfaceReadSyncGuard();

    ScanSurfaceReadSyncGuard(const ScanSurfaceReadSyncGuard&) = delete;
    ScanSurfaceReadSyncGuard& operator=(const ScanSurfaceReadSyncGuard&) = delete;

  private:
    const ScanSurfaceSyncInterface* sync_;
};

// Exclusive lock of a surface's frame list for the guard's scope.
class ScanSurfaceWriteSyncGuard {
  public:
    explicit ScanSurfaceWriteSyncGuard(const ScanSurfaceSyncInterface* sync);
    ~ScanSurfaceWriteSyncGuard();

    ScanSurfaceWriteSyncGuard(const ScanSurfaceWriteSyncGuard&) = delete;
    ScanSurfaceWriteSyncGuard& operator=(const ScanSurfaceWriteSyncGuard&) = delete;

  private:
    const ScanSurfaceSyncInterface* sync_;
};

}  // namespace KORV
