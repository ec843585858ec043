/*
 * Explicitly instantiates the distance, projection and line-plane intersection templates for
 * double, emitting their code in this unit.
 */
#include "GeoOperations.h"

// The toolkit uses the geometry on double only.
namespace KORV {

template double pointDistance(const _GeoPoint<double>&, const _GeoPoint<double>&);
template _GeoPoint<double> projectOntoPlane(const _GeoPoint<double>&, const _GeoPlane<double>&);
template _GeoPoint<double> projectOntoLine(const _GeoPoint<double>&, const _GeoLine<double>&);
// The raw point-and-vector form; intersect below wraps it for a line and a plane.
template _GeoPoint<double> intersectLinePlane(const _GeoPoint<double>&, const MathVector&,
                                              const _GeoPoint<double>&, const MathVector&);
template _GeoPoint<double> intersect(const _GeoLine<double>&, const _GeoPlane<double>&);

}  // namespace KORV
