#pragma once

#include <iosfwd>

#include "FeatCommon.h"
#include "GeoPoint.h"
#include "MathVector.h"
#include "ScanSet.h"

namespace KORV {

// Key string of the patch feature class.
inline constexpr const char* FeatPatchKey = "<FeatPatchKey/>";

// A planar patch: a point of the scanned surface and its unit normal. Block
// tag "FeatPatch".
template <class T>
class _FeatPatch : public _FeatCommon<T> {
  public:
    // The nominal patch of the tools: every setting at its default.
    _FeatPatch() : _FeatCommon<T>(FeatPatchKey) {}
    // A measured patch; the orientation is stored at unit length
    // (EFeatDegenerateOrientationVector when it is degenerate).
    _FeatPatch(const _GeoPoint<T>& patchLocation, const MathVector& patchOrientation)
        : _FeatCommon<T>(FeatPatchKey, patchLocation, patchOrientation) {}
    ~_FeatPatch() override = default;

    // The patch extraction; defined with it.
    _FeatCommon<T>* measure(const _ScanSet<T>& set) override;
    // The "FeatPatch" block; defined with the feature tag blocks.
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;
};

}  // namespace KORV
