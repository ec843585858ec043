#include "ScanSurfaceSync.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

#include "ScanSyncTesting.h"

namespace KORV {

ScanSurfaceSyncInterface::~ScanSurfaceSyncInterface() = default;

namespace {

// What this thread saw when it last released a guard: the object's id (never
// reused, unlike an address) and the signal generation at that moment.
struct SeenGeneration {
    std::uint64_t object = 0;
    std::uint64_t generation = 0;
};
thread_local SeenGeneration t_seen;

std::atomic<std::uint64_t> g_nextObjectId{1};

class ScanSurfaceSync final : public ScanSurfaceSyncInterface {
  public:
    ScanSurfaceSync() : id_(g_nextObjectId.fetch_add(1, std::memory_order_relaxed)) {}

    void destructionBegins() override {
        frames_.lock();
        std::lock_guard<std::mutex> lock(mutex_);
        ++destructions_;
        destroying_ = true;
    }

    void destructionEnded() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!destroying_) {
                throw std::logic_error("scan surface destruction ended without beginning");
            }
            destroying_ = false;
        }
        frames_.unlock();
    }

    void wait() override {
        std::unique_lock<std::mutex> lock(mutex_);
        // The generation seen under this thread's last guard: a signal given
        // after that test and before this point ends the wait at once.
        const std::uint64_t seen =
            t_seen.object == id_ ? t_seen.generation : generation_.load(std::memory_order_relaxed);
        ++waiters_;
        wake_.wait(lock, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
        --waiters_;
        ++wakeups_;
        t_seen = {id_, generation_.load(std::memory_order_relaxed)};
    }

    void signal() override {
        bool anyWaiter;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            generation_.fetch_add(1, std::memory_order_relaxed);
            ++signals_;
            anyWaiter = waiters_ != 0;
        }
        if (anyWaiter) {
            wake_.notify_all();
        }
    }

    ScanSurfaceSyncState state() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return {waiters_, signals_, wakeups_, destructions_, destroying_};
    }

  private:
    void lockShared() const override { frames_.lock_shared(); }
    void unlockShared() const override {
        remember();
        frames_.unlock_shared();
    }
    void lockExclusive() const override { frames_.lock(); }
    void unlockExclusive() const override {
        remember();
        frames_.unlock();
    }

    // Called with a guard still held, so no append can slip in between the
    // caller's test and the generation recorded here.
    void remember() const { t_seen = {id_, generation_.load(std::memory_order_relaxed)}; }

    const std::uint64_t id_;
    mutable std::shared_mutex frames_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // Changed only under mutex_; atomic because the guards read it without it.
    std::atomic<std::uint64_t> generation_{0};
    unsigned waiters_ = 0;
    std::uint64_t signals_ = 0;
    std::uint64_t wakeups_ = 0;
    unsigned destructions_ = 0;
    bool destroying_ = false;
};

}  // namespace

ScanSurfaceSyncInterface* ScanSurfaceSyncCreator(const _ScanSurface<double>*) {
    return new ScanSurfaceSync;
}

ScanSurfaceSyncState scanSurfaceSyncState(const ScanSurfaceSyncInterface* sync) {
    const auto* own = dynamic_cast<const ScanSurfaceSync*>(sync);
    if (own == nullptr) {
        throw std::invalid_argument("not a scan surface synchronisation object of korvscan");
    }
    return own->state();
}

}  // namespace KORV
