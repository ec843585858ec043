#pragma once

#include <iosfwd>

#include "FeatCommon.h"
#include "GeoPoint.h"
#include "MathVector.h"
#include "PointMoments.h"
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
    // The same, given the moments of the positions of every point of the set
    // in walk order (surfaces, frames and points in order; PointMoments::add),
    // summed by the caller while it made the set: a patch without settings
    // then fits its first plane while copying the set, without walking it
    // again. Moments of other points than the set's give another result.
    _FeatCommon<T>* measure(const _ScanSet<T>& set, const PointMoments& everyPoint);
    // The "FeatPatch" block; defined with the feature tag blocks.
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;

  private:
    _FeatCommon<T>* measureWith(const _ScanSet<T>& set, const PointMoments* everyPoint);
};

}  // namespace KORV
