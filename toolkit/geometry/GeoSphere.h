#pragma once

#include "GeoChecks.h"
#include "GeoEntity.h"
#include "GeoPoint.h"
#include "MathMatrix.h"

namespace KORV {

// A sphere: a center and a radius that is not negative.
template <class T>
class _GeoSphere : public _GeoEntity<T> {
  public:
    // A radius below 0.0, or NaN, throws EGeoNegativeRadius; 0.0 is accepted.
    _GeoSphere(const _GeoPoint<T>& center, T radius)
        : center_(center), radius_(geo_detail::checkedRadius(radius)) {}
    _GeoSphere(const _GeoSphere&) = default;
    _GeoSphere& operator=(const _GeoSphere&) = default;
    ~_GeoSphere() override = default;

    const _GeoPoint<T>& getCenter() const { return center_; }
    T getRadius() const { return radius_; }

    // Moves the center; the radius stays.
    void transform(const MathMatrix& M) override { center_.transform(M); }

  private:
    _GeoPoint<T> center_;
    T radius_;
};

}  // namespace KORV
