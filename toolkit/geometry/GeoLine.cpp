#include "GeoLine.h"

// The toolkit uses the geometry on double only.
template class KORV::_GeoLine<double>;
