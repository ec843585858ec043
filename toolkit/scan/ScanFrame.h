#pragma once

#include <cstdint>

#include "MathMatrix.h"
#include "ScanContainer.h"
#include "ScanFrameSync.h"
#include "ScanLine.h"
#include "TKExceptions.h"

namespace KORV {

// Base of whatever a producer attaches to a frame as its auxiliary object; the
// frame deletes it through this type.
class ScanFrameAuxObject {
  public:
    virtual ~ScanFrameAuxObject() = default;
};

// One frame of a surface: a scan line with the transform of the moment it was
// taken.
template <class T>
class _ScanFrame : public _ScanContainer<T> {
  public:
    std::int32_t aux1 = 0;
    std::int32_t aux2 = 0;
    MathMatrix frameTransform;                        // identity
    _ScanLine<T>* scanLine = nullptr;                 // owned
    ScanFrameAuxObject* auxObject = nullptr;          // owned
    ScanFrameSyncInterface* syncInterface = nullptr;  // owned

    _ScanFrame() { syncInterface = ScanFrameSyncCreator(this); }

    ~_ScanFrame() override {
        delete scanLine;
        delete auxObject;
        delete syncInterface;
    }

    // The frame takes ownership of `line`; a previous, different line is deleted.
    void setScanLine(_ScanLine<T>* line) {
        if (line != scanLine) {
            delete scanLine;
            scanLine = line;
        }
    }

    // Throws EScanFrameNoScanLine when the frame has no line.
    _ScanLine<T>* getScanLine() const {
        if (scanLine == nullptr) {
            throw EScanFrameNoScanLine();
        }
        return scanLine;
    }

    int visit(ScanVisitor& visitor, ScanCursor& cursor) override {
        if (scanLine == nullptr) {
            return 0;
        }
        cursor.frame = this;
        const int count = scanLine->visit(visitor, cursor);
        cursor.frame = nullptr;
        return count;
    }
};

}  // namespace KORV
