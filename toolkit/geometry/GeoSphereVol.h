#pragma once

#include <cmath>

#include "GeoBoundingVol.h"
#include "GeoOperations.h"
#include "GeoPoint.h"
#include "GeoSphere.h"
#include "MathMatrix.h"

namespace KORV {

// The closed ball of a sphere. A point farther than the radius from the
// center along one axis is rejected before the distance is computed; the
// result is that of the distance test alone. A NaN distance is contained.
template <class T>
class _GeoSphereVol : public _GeoBoundingVol<T> {
  public:
    explicit _GeoSphereVol(const _GeoSphere<T>& sphere) : sphere_(sphere) {}
    _GeoSphereVol(const _GeoSphereVol&) = default;
    _GeoSphereVol& operator=(const _GeoSphereVol&) = default;
    ~_GeoSphereVol() override = default;

    const _GeoSphere<T>& getSphere() const { return sphere_; }

    void transform(const MathMatrix& M) override { sphere_.transform(M); }
    bool contains(const _GeoPoint<T>& p) const override {
        const _GeoPoint<T>& c = sphere_.getCenter();
        const T radius = sphere_.getRadius();
        for (int axis = 0; axis < 3; ++axis) {
            if (std::fabs(p[axis] - c[axis]) > radius) {
                return false;
            }
        }
        return !(pointDistance(c, p) > radius);
    }
    bool outside(const _GeoPoint<T>& p) const override { return !contains(p); }
    T distance(const _GeoPoint<T>& p) const override {
        return std::fabs(pointDistance(sphere_.getCenter(), p) - sphere_.getRadius());
    }

  private:
    _GeoSphere<T> sphere_;
};

}  // namespace KORV
