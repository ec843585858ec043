#pragma once

#include "CBFunctor.h"

namespace KORV {

template <class T>
class _ScanSet;
template <class T>
class _ScanSurface;
template <class T>
class _ScanFrame;
template <class T>
class _ScanPoint;

// Where a walk of the scan tree stands: the set, surface, frame and point being
// visited; a level not being visited is null.
struct ScanCursor {
    _ScanSet<double>* set = nullptr;
    _ScanSurface<double>* surface = nullptr;
    _ScanFrame<double>* frame = nullptr;
    _ScanPoint<double>* point = nullptr;
};

// Called by visit once per scan point, with the cursor on that point.
using ScanVisitor = CBFunctor<void(const ScanCursor&)>;

}  // namespace KORV
