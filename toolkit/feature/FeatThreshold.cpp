#include "FeatThreshold.h"

#include "TKBadAllocation.h"
#include "TKExceptions.h"

namespace KORV {

namespace {

constexpr const char* kNonPositive = "Threshold value must be greater than zero";

// NaN fails the test as well.
double checkedValue(double value) {
    if (!(value > 0.0)) {
        throw EFeatNonPositiveThreshold(kNonPositive);
    }
    return value;
}

}  // namespace

void FeatThresholdInterface::setValue(double value) {
    value_ = checkedValue(value);
}

// The system constructors store their default through the same check; the
// local ones read the system value of the moment and check it too. Both use
// the root's (never overridden) setValue, so no virtual call is made during
// construction.

FeatSystemPlaneFitThreshold::FeatSystemPlaneFitThreshold() {
    FeatThresholdInterface::setValue(kDefault);
}

FeatSystemLineFitThreshold::FeatSystemLineFitThreshold() {
    FeatThresholdInterface::setValue(kDefault);
}

FeatSystemSphereFitThreshold::FeatSystemSphereFitThreshold() {
    FeatThresholdInterface::setValue(kDefault);
}

// A function-local static whose initialiser throws is tried again on the next
// call, which is the retry after a failed allocation.
FeatSystemPlaneFitThreshold* FeatSystemPlaneFitThreshold::instance() {
    static FeatSystemPlaneFitThreshold* const object =
        withToolkitAllocation([] { return new FeatSystemPlaneFitThreshold(); });
    return object;
}

FeatSystemLineFitThreshold* FeatSystemLineFitThreshold::instance() {
    static FeatSystemLineFitThreshold* const object =
        withToolkitAllocation([] { return new FeatSystemLineFitThreshold(); });
    return object;
}

FeatSystemSphereFitThreshold* FeatSystemSphereFitThreshold::instance() {
    static FeatSystemSphereFitThreshold* const object =
        withToolkitAllocation([] { return new FeatSystemSphereFitThreshold(); });
    return object;
}

FeatLocalPlaneFitThreshold::FeatLocalPlaneFitThreshold() {
    FeatThresholdInterface::setValue(FeatSystemPlaneFitThreshold::instance()->getValue());
}

FeatLocalLineFitThreshold::FeatLocalLineFitThreshold() {
    FeatThresholdInterface::setValue(FeatSystemLineFitThreshold::instance()->getValue());
}

FeatLocalSphereFitThreshold::FeatLocalSphereFitThreshold() {
    FeatThresholdInterface::setValue(FeatSystemSphereFitThreshold::instance()->getValue());
}

}  // namespace KORV
