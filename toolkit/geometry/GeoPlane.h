#pragma once

#include "GeoChecks.h"
#include "GeoEntity.h"
#include "GeoPoint.h"
#include "MathMatrix.h"
#include "MathVector.h"

namespace KORV {

// An infinite plane: a point on it and a unit normal.
template <class T>
class _GeoPlane : public _GeoEntity<T> {
  public:
    // A normal shorter than 2^-52 (or NaN) throws EGeoDegenerateVector, one
    // shorter than 1000 * 2^-52 EMathZeroVector; otherwise it is stored normalised.
    _GeoPlane(const _GeoPoint<T>& location, const MathVector& normal)
        : location_(location), normal_(geo_detail::unitDirection(normal)) {}
    _GeoPlane(const _GeoPlane&) = default;
    _GeoPlane& operator=(const _GeoPlane&) = default;
    ~_GeoPlane() override = default;

    const _GeoPoint<T>& getLocation() const { return location_; }
    void setLocation(const _GeoPoint<T>& location) { location_ = location; }

    const MathVector& getNormal() const { return normal_; }
    // Stores the normal normalised; a zero vector (EMathZeroVector) keeps the
    // old one. No degenerate-vector test here, unlike the constructor.
    void setNormal(const MathVector& normal) { normal_ = geo_detail::normalized(normal); }

    // Location as a point, normal rotated (not normalised again).
    void transform(const MathMatrix& M) override {
        _GeoPoint<T> location(location_);
        location.transform(M);
        const MathVector normal = rotate(M, normal_);
        location_ = location;
        normal_ = normal;
    }

  private:
    _GeoPoint<T> location_;
    MathVector normal_;
};

}  // namespace KORV
