#include "GeoBoundingVol.h"

// The toolkit uses the geometry on double only.
template class KORV::_GeoBoundingVol<double>;
