#include "ScanFrameSync.h"

#include <stdexcept>

#include "ScanSyncTesting.h"

namespace KORV {

ScanFrameSyncInterface::~ScanFrameSyncInterface() = default;

namespace {

// A frame is used by one thread at a time, so its record needs no lock.
class ScanFrameSync final : public ScanFrameSyncInterface {
  public:
    void lineAttached(int source) override {
        ++calls_;
        source_ = source;
    }

    ScanFrameSyncState state() const { return {calls_, source_}; }

  private:
    unsigned calls_ = 0;
    int source_ = 0;
};

}  // namespace

ScanFrameSyncInterface* ScanFrameSyncCreator(_ScanFrame<double>*) {
    return new ScanFrameSync;
}

ScanFrameSyncState scanFrameSyncState(const ScanFrameSyncInterface* sync) {
    const auto* own = dynamic_cast<const ScanFrameSync*>(sync);
    if (own == nullptr) {
        throw std::invalid_argument("not a scan frame synchronisation object of korvscan");
    }
    return own->state();
}

}  // namespace KORV
