#include "GeoCylinderOpenVol.h"

// The toolkit uses the geometry on double only.
template class KORV::_GeoCylinderOpenVol<double>;
