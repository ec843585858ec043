#include "FeatPatch.h"

#include <istream>

#include "FeatBlocks.h"
#include "PatchExtraction.h"

namespace KORV {

// The members of the patch defined with the extraction and the blocks, for
// every user of FeatPatch.h.
template class _FeatPatch<double>;
template void _FeatCommon<double>::readCommonAttributes(std::istream& is);

}  // namespace KORV
