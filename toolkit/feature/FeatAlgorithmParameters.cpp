#include "FeatAlgorithmParameters.h"

#include "TKBadAllocation.h"

namespace KORV {

// A function-local static whose initialiser throws is tried again on the next
// call, which is the retry after a failed allocation.
FeatAlgorithmParameters* FeatAlgorithmParameters::instance() {
    static FeatAlgorithmParameters* const record =
        withToolkitAllocation([] { return new FeatAlgorithmParameters(); });
    return record;
}

}  // namespace KORV
