#pragma once

#include "GeoEntity.h"
#include "MathMatrix.h"
#include "MathVector.h"
#include "TKExceptions.h"

namespace KORV {

// A point in space: the coordinates x, y, z held as one MathVector.
template <class T>
class _GeoPoint : public _GeoEntity<T> {
  public:
    // The origin.
    _GeoPoint() = default;
    explicit _GeoPoint(const MathVector& coordinates) : coordinates_(coordinates) {}
    _GeoPoint(const _GeoPoint&) = default;
    _GeoPoint& operator=(const _GeoPoint&) = default;
    ~_GeoPoint() override = default;

    void set(T x, T y, T z) { coordinates_ = MathVector(x, y, z); }

    // x, y, z for the axes 0, 1, 2; any other axis throws EGeoAxisIndexOutOfRange.
    T& operator[](int axis) { return coordinates_[checkedAxis(axis)]; }
    T operator[](int axis) const { return coordinates_[checkedAxis(axis)]; }

    const MathVector& coordinates() const { return coordinates_; }

    // R p + T, after the rotation check of M (EMathSingularMatrix, point unchanged).
    void transform(const MathMatrix& M) override {
        checkRotation(M);
        coordinates_ = M * coordinates_;
    }

  private:
    static int checkedAxis(int axis) {
        if (axis < 0 || axis > 2) {
            throw EGeoAxisIndexOutOfRange();
        }
        return axis;
    }

    MathVector coordinates_;
};

}  // namespace KORV
