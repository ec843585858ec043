#include "FeatSphere.h"

#include "FeatBlocks.h"
#include "SphereExtraction.h"

namespace KORV {

// The members of the sphere defined with the extraction and the blocks, for
// every user of FeatSphere.h.
template class _FeatSphere<double>;

}  // namespace KORV
