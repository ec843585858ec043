#pragma once

#include <cmath>

#include "GeoBoundingVol.h"
#include "GeoCylinderOpen.h"
#include "GeoOperations.h"
#include "GeoPoint.h"
#include "MathMatrix.h"

namespace KORV {

// The points within the radius of an infinite axis line (no end caps).
// A point whose distance from the axis is NaN is outside.
template <class T>
class _GeoCylinderOpenVol : public _GeoBoundingVol<T> {
  public:
    explicit _GeoCylinderOpenVol(const _GeoCylinderOpen<T>& cylinder) : cylinder_(cylinder) {}
    _GeoCylinderOpenVol(const _GeoCylinderOpenVol&) = default;
    _GeoCylinderOpenVol& operator=(const _GeoCylinderOpenVol&) = default;
    ~_GeoCylinderOpenVol() override = default;

    const _GeoCylinderOpen<T>& getCylinder() const { return cylinder_; }

    void transform(const MathMatrix& M) override { cylinder_.transform(M); }
    bool contains(const _GeoPoint<T>& p) const override {
        return cylinder_.getRadius() >= axisDistance(p);
    }
    bool outside(const _GeoPoint<T>& p) const override { return !contains(p); }
    T distance(const _GeoPoint<T>& p) const override {
        return std::fabs(axisDistance(p) - cylinder_.getRadius());
    }

  private:
    T axisDistance(const _GeoPoint<T>& p) const {
        return pointDistance(p, projectOntoLine(p, cylinder_.getAxis()));
    }

    _GeoCylinderOpen<T> cylinder_;
};

}  // namespace KORV
