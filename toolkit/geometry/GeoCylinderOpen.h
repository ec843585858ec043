#pragma once

#include "GeoChecks.h"
#include "GeoEntity.h"
#include "GeoLine.h"
#include "MathMatrix.h"

namespace KORV {

// An open cylinder: infinite along its axis line, without end caps.
template <class T>
class _GeoCylinderOpen : public _GeoEntity<T> {
  public:
    // A radius below 0.0, or NaN, throws EGeoNegativeRadius; 0.0 is accepted.
    _GeoCylinderOpen(const _GeoLine<T>& axis, T radius)
        : axis_(axis), radius_(geo_detail::checkedRadius(radius)) {}
    _GeoCylinderOpen(const _GeoCylinderOpen&) = default;
    _GeoCylinderOpen& operator=(const _GeoCylinderOpen&) = default;
    ~_GeoCylinderOpen() override = default;

    const _GeoLine<T>& getAxis() const { return axis_; }
    T getRadius() const { return radius_; }

    // Moves the axis as a line; the radius stays.
    void transform(const MathMatrix& M) override { axis_.transform(M); }

  private:
    _GeoLine<T> axis_;
    T radius_;
};

}  // namespace KORV
