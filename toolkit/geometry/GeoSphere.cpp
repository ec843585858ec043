#include "GeoSphere.h"

// The toolkit uses the geometry on double only.
template class KORV::_GeoSphere<double>;
