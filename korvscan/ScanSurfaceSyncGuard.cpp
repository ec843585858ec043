/*
 * Read and write guards of a scan surface: each locks the synchronisation object on construction
 * and unlocks it on destruction, after refusing a null object.
 */
#include "ScanSurfaceSyncGuard.h"

#include <stdexcept>

namespace KORV {

namespace {

// This runs in the member initialiser, so a null object throws before any lock is taken and a
// destructor never meets null.
const ScanSurfaceSyncInterface* checked(const ScanSurfaceSyncInterface* sync) {
    if (sync == nullptr) {
        throw std::invalid_argument("scan surface guard without a synchronisation object");
    }
    return sync;
}

}  // namespace

ScanSurfaceReadSyncGuard::ScanSurfaceReadSyncGuard(const ScanSurfaceSyncInterface* sync)
    : sync_(checked(sync)) {
    sync_->lockShared();
}

ScanSurfaceReadSyncGuard::~ScanSurfaceReadSyncGuard() {
    sync_->unlockShared();
}

ScanSurfaceWriteSyncGuard::ScanSurfaceWriteSyncGuard(const ScanSurfaceSyncInterface* sync)
    : sync_(checked(sync)) {
    sync_->lockExclusive();
}

ScanSurfaceWriteSyncGuard::~ScanSurfaceWriteSyncGuard() {
    sync_->unlockExclusive();
}

}  // namespace KORV
