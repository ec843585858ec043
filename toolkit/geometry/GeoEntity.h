#pragma once

#include "MathMatrix.h"

namespace KORV {

// Root of every geometric entity. Entities are value types, copied member by
// member; they are also kept behind this root (intermediate results) and
// deleted through it.
template <class T>
class _GeoEntity {
  public:
    virtual ~_GeoEntity() = default;

    // Moves the entity rigidly by M. A matrix whose rotation part is not a
    // rotation throws EMathSingularMatrix and leaves the entity unchanged.
    virtual void transform(const MathMatrix& M) = 0;

  protected:
    _GeoEntity() = default;
    _GeoEntity(const _GeoEntity&) = default;
    _GeoEntity& operator=(const _GeoEntity&) = default;
};

}  // namespace KORV
