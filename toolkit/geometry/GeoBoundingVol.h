#pragma once

#include "GeoEntity.h"
#include "GeoPoint.h"
#include "MathMatrix.h"

namespace KORV {

// A region of space that classifies points. A point on the boundary is
// contained; outside is the negation of contains. distance is the absolute
// distance from the boundary, growing inwards and outwards alike.
template <class T>
class _GeoBoundingVol : public _GeoEntity<T> {
  public:
    ~_GeoBoundingVol() override = default;

    void transform(const MathMatrix& M) override = 0;
    virtual bool contains(const _GeoPoint<T>& p) const = 0;
    virtual bool outside(const _GeoPoint<T>& p) const = 0;
    virtual T distance(const _GeoPoint<T>& p) const = 0;

  protected:
    _GeoBoundingVol() = default;
    _GeoBoundingVol(const _GeoBoundingVol&) = default;
    _GeoBoundingVol& operator=(const _GeoBoundingVol&) = default;
};

}  // namespace KORV
