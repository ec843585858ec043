#pragma once

// Synchronisation object of one scan surface: a reader/writer lock over the
// surface's frame list (taken through the guards of ScanSurfaceSyncGuard.h) and
// a wait that a producer's signal ends.

namespace KORV {

template <class T>
class _ScanSurface;

class ScanSurfaceSyncInterface {
  public:
    virtual ~ScanSurfaceSyncInterface();

    ScanSurfaceSyncInterface(const ScanSurfaceSyncInterface&) = delete;
    ScanSurfaceSyncInterface& operator=(const ScanSurfaceSyncInterface&) = delete;

    // Called by the surface destructor before its frames are deleted and after
    // the frame list was emptied. In between the frame list is held exclusively,
    // so a guard still held by another thread is left before the frames go.
    // Both are called on the destroying thread.
    virtual void destructionBegins() = 0;
    virtual void destructionEnded() = 0;

    // Returns once a frame may have been appended since this thread last held a
    // guard of this surface (or, without such a guard, since the call). A return
    // without a new frame is allowed: callers test again under a guard. An append
    // between a caller's test and its wait therefore still ends the wait.
    virtual void wait() = 0;

    // Called after each append with the write guard held; wakes every waiter.
    virtual void signal() = 0;

  protected:
    ScanSurfaceSyncInterface() = default;

  private:
    friend class ScanSurfaceReadSyncGuard;
    friend class ScanSurfaceWriteSyncGuard;

    virtual void lockShared() const = 0;
    virtual void unlockShared() const = 0;
    virtual void lockExclusive() const = 0;
    virtual void unlockExclusive() const = 0;
};

// A new synchronisation object for a surface; the surface owns it. The surface
// is not used: it may still be under construction.
ScanSurfaceSyncInterface* ScanSurfaceSyncCreator(const _ScanSurface<double>* surface);

}  // namespace KORV
