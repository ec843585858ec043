#pragma once

#include <cmath>

#include "GeoBoundingVol.h"
#include "GeoOperations.h"
#include "GeoPlane.h"
#include "GeoPoint.h"
#include "MathMatrix.h"
#include "TKExceptions.h"

namespace KORV {

// The slab of half-width bandSize about a plane: the points whose distance
// from the plane is not greater than bandSize. A NaN distance is contained.
template <class T>
class _GeoPlaneBoxVol : public _GeoBoundingVol<T> {
  public:
    // A band size below 0.0, or NaN, throws EGeoNegativeBandSize; 0.0 is accepted.
    _GeoPlaneBoxVol(const _GeoPlane<T>& plane, T bandSize)
        : plane_(plane), bandSize_(checkedBandSize(bandSize)) {}
    _GeoPlaneBoxVol(const _GeoPlaneBoxVol&) = default;
    _GeoPlaneBoxVol& operator=(const _GeoPlaneBoxVol&) = default;
    ~_GeoPlaneBoxVol() override = default;

    const _GeoPlane<T>& getPlane() const { return plane_; }
    T getBandSize() const { return bandSize_; }

    void transform(const MathMatrix& M) override { plane_.transform(M); }
    bool contains(const _GeoPoint<T>& p) const override { return !(planeDistance(p) > bandSize_); }
    bool outside(const _GeoPoint<T>& p) const override { return !contains(p); }
    T distance(const _GeoPoint<T>& p) const override {
        return std::fabs(planeDistance(p) - bandSize_);
    }

  private:
    static T checkedBandSize(T bandSize) {
        if (!(bandSize >= T(0))) {
            throw EGeoNegativeBandSize();
        }
        return bandSize;
    }

    T planeDistance(const _GeoPoint<T>& p) const {
        return pointDistance(p, projectOntoPlane(p, plane_));
    }

    _GeoPlane<T> plane_;
    T bandSize_;
};

}  // namespace KORV
