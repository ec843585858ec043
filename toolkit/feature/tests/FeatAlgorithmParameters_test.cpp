#include "FeatAlgorithmParameters.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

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

TEST(FeatAlgorithmParameters, EveryFieldHasItsDefaultAndName) {
    const FeatAlgorithmParameters& p = *FeatAlgorithmParameters::instance();
    struct IntField {
        const char* name;
        int value;
        int expected;
    };
    const IntField ints[] = {
        {"MaxCornerFitIterations", p.MaxCornerFitIterations, 10},
        {"MaxCylinderFitIterations", p.MaxCylinderFitIterations, 10},
        {"MaxEdgeFitIterations", p.MaxEdgeFitIterations, 10},
        {"MaxGapFlushFitIterations", p.MaxGapFlushFitIterations, 10},
        {"MaxHoleFitIterations", p.MaxHoleFitIterations, 10},
        {"MaxRoundSlotFitIterations", p.MaxRoundSlotFitIterations, 10},
        {"MaxSquareSlotFitIterations", p.MaxSquareSlotFitIterations, 10},
        {"MaxSphereFitIterations", p.MaxSphereFitIterations, 10},
    };
    for (const IntField& f : ints) {
        EXPECT_EQ(f.value, f.expected) << f.name;
    }
    struct DoubleField {
        const char* name;
        double value;
        double expected;
    };
    const DoubleField doubles[] = {
        {"CornerCenterConvergeTol", p.CornerCenterConvergeTol, 150.0},
        {"CornerRefPatchRadius", p.CornerRefPatchRadius, 5000.0},
        {"CornerRefPatchBackupDistance", p.CornerRefPatchBackupDistance, 5000.0},
        {"CylinderCenterConvergeTol", p.CylinderCenterConvergeTol, 150.0},
        {"EdgeCenterConvergeTol", p.EdgeCenterConvergeTol, 150.0},
        {"EdgeRefPatchRadius", p.EdgeRefPatchRadius, 5000.0},
        {"EdgeRefPatchBackupDistance", p.EdgeRefPatchBackupDistance, 5000.0},
        {"GapFlushCenterConvergeTol", p.GapFlushCenterConvergeTol, 150.0},
        {"GapFlushRefPatchRadius", p.GapFlushRefPatchRadius, 3500.0},
        {"GapFlushRefPatchBackupDistance", p.GapFlushRefPatchBackupDistance, 5000.0},
        // pi times 0.3333333333333333, i.e. 60 degrees
        {"GapFlushMinVertexAngle", p.GapFlushMinVertexAngle, 1.0471975511965976},
        {"GapFlushMaxVertexProbingDistance", p.GapFlushMaxVertexProbingDistance, 2000.0},
        {"HoleCenterConvergeTol", p.HoleCenterConvergeTol, 5.0},
        {"HoleRingBandInnerRadiusRatio", p.HoleRingBandInnerRadiusRatio, 1.2},
        {"HoleRingBandSize", p.HoleRingBandSize, 5000.0},
        {"RoundSlotCenterConvergeTol", p.RoundSlotCenterConvergeTol, 10.0},
        {"SquareSlotCenterConvergeTol", p.SquareSlotCenterConvergeTol, 10.0},
        {"SphereCenterConvergeTol", p.SphereCenterConvergeTol, 5.0},
    };
    for (const DoubleField& f : doubles) {
        EXPECT_DOUBLE_EQ(f.value, f.expected) << f.name;
    }

    // One persistence name per field, in the order of the record.
    const char* order[] = {
        "MaxCornerFitIterations",       "CornerCenterConvergeTol",
        "CornerRefPatchRadius",         "CornerRefPatchBackupDistance",
        "MaxCylinderFitIterations",     "CylinderCenterConvergeTol",
        "MaxEdgeFitIterations",         "EdgeCenterConvergeTol",
        "EdgeRefPatchRadius",           "EdgeRefPatchBackupDistance",
        "MaxGapFlushFitIterations",     "GapFlushCenterConvergeTol",
        "GapFlushRefPatchRadius",       "GapFlushRefPatchBackupDistance",
        "GapFlushMinVertexAngle",       "GapFlushMaxVertexProbingDistance",
        "MaxHoleFitIterations",         "HoleCenterConvergeTol",
        "HoleRingBandInnerRadiusRatio", "HoleRingBandSize",
        "MaxRoundSlotFitIterations",    "RoundSlotCenterConvergeTol",
        "MaxSquareSlotFitIterations",   "SquareSlotCenterConvergeTol",
        "MaxSphereFitIterations",       "SphereCenterConvergeTol",
    };
    constexpr std::size_t kFields = sizeof(FeatAlgorithmParameterNames::kFields) /
                                    sizeof(FeatAlgorithmParameterNames::kFields[0]);
    ASSERT_EQ(kFields, 26u);
    ASSERT_EQ(sizeof(order) / sizeof(order[0]), 26u);
    for (std::size_t i = 0; i < kFields; ++i) {
        EXPECT_STREQ(FeatAlgorithmParameterNames::kFields[i], order[i]) << i;
    }
    EXPECT_STREQ(FeatAlgorithmParameterNames::kRecord, "FeatAlgorithmParameters");
    EXPECT_STREQ(FeatAlgorithmParameterNames::kValue, "value");
}

TEST(FeatAlgorithmParameters, FailedFirstAllocationIsTheToolkitsError) {
    feat_test::expectFirstInstanceCallUnderFailedAllocation(
        [] { FeatAlgorithmParameters::instance(); });
}

}  // namespace
}  // namespace KORV
