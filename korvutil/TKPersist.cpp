#include "TKPersist.h"

namespace KORV {

TKPersist* TKPersist::instance() {
    // Never freed: callers may read it during static destruction.
    static TKPersist* const theInstance = new TKPersist();
    return theInstance;
}

int TKPersist::getExtractorFormat() const {
    return extractorFormat_.load();
}

void TKPersist::setExtractorFormat(int format) {
    extractorFormat_.store(format);
}

}  // namespace KORV
