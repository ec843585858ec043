#pragma once

#include <iosfwd>

#include "FeatCommon.h"
#include "ScanSet.h"

namespace KORV {

// Key string of the sphere feature class.
inline constexpr const char* FeatSphereKey = "<FeatSphereKey/>";

// A sphere: its centre (the feature's location) and radius. Block tag
// "FeatSphere".
template <class T>
class _FeatSphere : public _FeatCommon<T> {
  public:
    T radius = 0.0;

    // The nominal sphere of the sphere tool, and the result of the sphere
    // extraction, which sets radius and location afterwards.
    _FeatSphere() : _FeatCommon<T>(FeatSphereKey) {}
    ~_FeatSphere() override = default;

    // The sphere extraction; defined with it.
    _FeatCommon<T>* measure(const _ScanSet<T>& set) override;
    // The "FeatSphere" block; defined with the feature tag blocks.
    void write(std::ostream& os) const override;
    void read(std::istream& is) override;
};

}  // namespace KORV
