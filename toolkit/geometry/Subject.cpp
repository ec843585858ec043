#include "Subject.h"

#include "GeoEntity.h"

// The two subjects of the features: value changes, and entities added.
template class KORV::Subject<double, unsigned short>;
template class KORV::Subject<KORV::_GeoEntity<double>*, unsigned short>;
