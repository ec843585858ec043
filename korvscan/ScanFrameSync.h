#pragma once

// Synchronisation object of one scan frame. The frame is not guarded; the object
// only records who attached the frame's line.

namespace KORV {

template <class T>
class _ScanFrame;

class ScanFrameSyncInterface {
  public:
    virtual ~ScanFrameSyncInterface();

    ScanFrameSyncInterface(const ScanFrameSyncInterface&) = delete;
    ScanFrameSyncInterface& operator=(const ScanFrameSyncInterface&) = delete;

    // Called once after the frame's line is attached, with the kind of producer:
    // 3 for the scan-file reader, 1 for a working copy.
    virtual void lineAttached(int source) = 0;

  protected:
    ScanFrameSyncInterface() = default;
};

// A new synchronisation object for a frame; the frame owns it. The frame is not
// used: it may still be under construction.
ScanFrameSyncInterface* ScanFrameSyncCreator(_ScanFrame<double>* frame);

}  // namespace KORV
