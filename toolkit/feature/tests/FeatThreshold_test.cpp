/*
 * Tests the fit thresholds. The plane, line and sphere kinds each have a process-wide system
 * singleton. Each local threshold copies the matching system value when it is built and then holds
 * its own value. The base interface and the plain kinds start at zero. Every setter refuses any
 * value that is not greater than zero by throwing EFeatNonPositiveThreshold and keeps the old
 * value. The fixture restores each singleton to its default after a test, so any test that changes
 * a system value must be a TEST_F of SystemThresholds.
 */
#include "FeatThreshold.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "FeatAllocationChecks.h"
#include "FeatTestSupport.h"
#include "TKExceptions.h"

namespace KORV {
namespace {

using feat_test::expectFirstInstanceCallUnderFailedAllocation;
using feat_test::expectThrowWhat;
using feat_test::featParameterWhat;

// The what() text that every refused set is checked against, built from the exception name and its
// message.
const std::string kNonPositive =
    featParameterWhat("EFeatNonPositiveThreshold", "Threshold value must be greater than zero");

// Restores the three system thresholds when a test ends: they are process-wide.
class SystemThresholds : public ::testing::Test {
  protected:
    void TearDown() override {
        FeatSystemPlaneFitThreshold::instance()->setValue(FeatSystemPlaneFitThreshold::kDefault);
        FeatSystemLineFitThreshold::instance()->setValue(FeatSystemLineFitThreshold::kDefault);
        FeatSystemSphereFitThreshold::instance()->setValue(FeatSystemSphereFitThreshold::kDefault);
    }
};

// With no system value changed, each local kind reads its system default: 500 for plane and
// sphere, 100 for line.
TEST_F(SystemThresholds, LocalThresholdsStartAtTheDefaults) {
    EXPECT_EQ(FeatLocalPlaneFitThreshold().getValue(), 500.0);
    EXPECT_EQ(FeatLocalLineFitThreshold().getValue(), 100.0);
    EXPECT_EQ(FeatLocalSphereFitThreshold().getValue(), 500.0);
}

// before is built while the system plane value is 500 and after once it is 250. A local keeps the
// value it read at construction, so a later system change never reaches an existing local.
TEST_F(SystemThresholds, LocalThresholdTakesTheSystemValueOfItsConstruction) {
    const FeatLocalPlaneFitThreshold before;
    FeatSystemPlaneFitThreshold::instance()->setValue(250.0);
    const FeatLocalPlaneFitThreshold after;
    EXPECT_EQ(before.getValue(), 500.0);
    EXPECT_EQ(after.getValue(), 250.0);

    FeatSystemLineFitThreshold::instance()->setValue(7.5);
    FeatSystemSphereFitThreshold::instance()->setValue(42.0);
    EXPECT_EQ(FeatLocalLineFitThreshold().getValue(), 7.5);
    EXPECT_EQ(FeatLocalSphereFitThreshold().getValue(), 42.0);
    // The other kinds keep their own system value.
    EXPECT_EQ(FeatLocalPlaneFitThreshold().getValue(), 250.0);
}

TEST_F(SystemThresholds, InstanceReturnsOneObject) {
    EXPECT_EQ(FeatSystemPlaneFitThreshold::instance(), FeatSystemPlaneFitThreshold::instance());
    EXPECT_EQ(FeatSystemLineFitThreshold::instance(), FeatSystemLineFitThreshold::instance());
    EXPECT_EQ(FeatSystemSphereFitThreshold::instance(), FeatSystemSphereFitThreshold::instance());
}

// Each threshold is reset to 123 before every case, so a refused value can be seen to leave 123 in
// place. denorm_min, the smallest positive double, must still be accepted.
TEST_F(SystemThresholds, SetValueRefusesNonPositiveValuesAndKeepsTheOld) {
    struct Case {
        double value;
        bool accepted;
    };
    // NaN compares false with everything yet is refused, so acceptance is an explicit
    // greater-than-zero test.
    const Case cases[] = {
        {0.0, false},                                       // zero
        {-0.0, false},                                      // negative zero is zero
        {-1.0, false},                                      // negative
        {std::numeric_limits<double>::quiet_NaN(), false},  // not a number
        {-std::numeric_limits<double>::infinity(), false},  // negative
        {std::numeric_limits<double>::denorm_min(), true},
        {1e300, true},
    };
    FeatThresholdInterface* thresholds[] = {
        FeatSystemPlaneFitThreshold::instance(),
        FeatSystemLineFitThreshold::instance(),
        FeatSystemSphereFitThreshold::instance(),
    };
    for (FeatThresholdInterface* threshold : thresholds) {
        for (const Case& c : cases) {
            threshold->setValue(123.0);
            if (c.accepted) {
                threshold->setValue(c.value);
                EXPECT_EQ(threshold->getValue(), c.value);
            } else {
                expectThrowWhat<EFeatNonPositiveThreshold>([&] { threshold->setValue(c.value); },
                                                           kNonPositive);
                EXPECT_EQ(threshold->getValue(), 123.0) << c.value;
            }
        }
    }
}

// These objects start at 0.0, a value their own setter would refuse. The refused -2.0 leaves that
// 0.0 untouched, and 3.0 then goes through.
TEST(FeatThresholdInterface, RootAndKindsHoldZeroAndCheckTheirValue) {
    FeatThresholdInterface root;
    FeatPlaneFitThreshold plane;
    FeatLineFitThreshold line;
    FeatSphereFitThreshold sphere;
    FeatThresholdInterface* all[] = {&root, &plane, &line, &sphere};
    for (FeatThresholdInterface* threshold : all) {
        EXPECT_EQ(threshold->getValue(), 0.0);
        expectThrowWhat<EFeatNonPositiveThreshold>([&] { threshold->setValue(-2.0); },
                                                   kNonPositive);
        EXPECT_EQ(threshold->getValue(), 0.0);
        threshold->setValue(3.0);
        EXPECT_EQ(threshold->getValue(), 3.0);
    }
}

// Setting a local value does not write through to the sphere singleton, which stays at 500. A
// refused 0.0 leaves 12 in place.
TEST_F(SystemThresholds, LocalThresholdKeepsItsOwnValue) {
    FeatLocalSphereFitThreshold local;
    local.setValue(12.0);
    EXPECT_EQ(local.getValue(), 12.0);
    EXPECT_EQ(FeatSystemSphereFitThreshold::instance()->getValue(), 500.0);
    expectThrowWhat<EFeatNonPositiveThreshold>([&] { local.setValue(0.0); }, kNonPositive);
    EXPECT_EQ(local.getValue(), 12.0);
}

// EXPECT_STREQ compares the characters, so these checks hold the exact persistence spellings, not
// pointer identity.
TEST(FeatThresholdNames, AreThePersistenceNames) {
    EXPECT_STREQ(FeatThresholdNames::kSystemPlaneFit, "FeatSystemPlaneFitThreshold");
    EXPECT_STREQ(FeatThresholdNames::kSystemLineFit, "FeatSystemLineFitThreshold");
    EXPECT_STREQ(FeatThresholdNames::kSystemSphereFit, "FeatSystemSphereFitThreshold");
    EXPECT_STREQ(FeatThresholdNames::kSystemHoleFit, "FeatSystemHoleFitThreshold");
    EXPECT_STREQ(FeatThresholdNames::kValue, "value");
}

// One test per system kind, because each kind's instance() makes its own object on its first call.
TEST(FeatSystemPlaneFitThreshold, FailedFirstAllocationIsTheToolkitsError) {
    expectFirstInstanceCallUnderFailedAllocation([] { FeatSystemPlaneFitThreshold::instance(); });
}

TEST(FeatSystemLineFitThreshold, FailedFirstAllocationIsTheToolkitsError) {
    expectFirstInstanceCallUnderFailedAllocation([] { FeatSystemLineFitThreshold::instance(); });
}

TEST(FeatSystemSphereFitThreshold, FailedFirstAllocationIsTheToolkitsError) {
    expectFirstInstanceCallUnderFailedAllocation([] { FeatSystemSphereFitThreshold::instance(); });
}

}  // namespace
}  // namespace KORV
