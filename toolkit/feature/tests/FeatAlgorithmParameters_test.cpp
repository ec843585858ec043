/*
 * Checks the process-wide FeatAlgorithmParameters record: instance() returns the same pointer on
 * each call, the sphere-fit getters read 10 iterations and a centre tolerance of 5, and a failed
 * first allocation leaves as TKBadAllocation.
 */
#include "FeatAlgorithmParameters.h"

#include <gtest/gtest.h>

#include "FeatAllocationChecks.h"

namespace KORV {
namespace {

TEST(FeatAlgorithmParameters, InstanceReturnsOneRecord) {
    EXPECT_EQ(FeatAlgorithmParameters::instance(), FeatAlgorithmParameters::instance());
}

TEST(FeatAlgorithmParameters, SphereFitGettersReadTheirFields) {
    const FeatAlgorithmParameters& p = *FeatAlgorithmParameters::instance();
    EXPECT_EQ(p.getMaxSphereFitIterations(), 10);
    EXPECT_EQ(p.getSphereCenterConvergeTol(), 5.0);
}

TEST(FeatAlgorithmParameters, FailedFirstAllocationIsTheToolkitsError) {
    feat_test::expectFirstInstanceCallUnderFailedAllocation(
        [] { FeatAlgorithmParameters::instance(); });
}

}  // namespace
}  // namespace KORV
