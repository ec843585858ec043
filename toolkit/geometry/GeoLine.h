#pragma once

#include "GeoChecks.h"
#include "GeoEntity.h"
#include "GeoPoint.h"
#include "MathMatrix.h"
#include "MathVector.h"

namespace KORV {

// An infinite line: a point on it and a unit direction.
template <class T>
class _GeoLine : public _GeoEntity<T> {
  public:
    // A direction shorter than 2^-52 (or NaN) throws EGeoDegenerateVector, one
    // shorter than 1000 * 2^-52 EMathZeroVector; otherwise it is stored normalised.
    _GeoLine(const _GeoPoint<T>& location, const MathVector& direction)
        : location_(location), direction_(geo_detail::unitDirection(direction)) {}
    _GeoLine(const _GeoLine&) = default;
    _GeoLine& operator=(const _GeoLine&) = default;
    ~_GeoLine() override = default;

    const _GeoPoint<T>& getLocation() const { return location_; }
    void setLocation(const _GeoPoint<T>& location) { location_ = location; }

    const MathVector& getDirection() const { return direction_; }
    // Stores the direction normalised; a zero vector (EMathZeroVector) keeps the
    // old one. No degenerate-vector test here, unlike the constructor.
    void setDirection(const MathVector& direction) {
        direction_ = geo_detail::normalized(direction);
    }

    // Location as a point, direction rotated (not normalised again).
    void transform(const MathMatrix& M) override {
        _GeoPoint<T> location(location_);
        location.transform(M);
        const MathVector direction = rotate(M, direction_);
        location_ = location;
        direction_ = direction;
    }

  private:
    _GeoPoint<T> location_;
    MathVector direction_;
};

}  // namespace KORV
