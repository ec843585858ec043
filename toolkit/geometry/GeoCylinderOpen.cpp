#include "GeoCylinderOpen.h"

// The toolkit uses the geometry on double only.
template class KORV::_GeoCylinderOpen<double>;
