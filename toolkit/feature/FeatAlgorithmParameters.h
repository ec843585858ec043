#pragma once

// Iteration limits, convergence tolerances and reference distances of the
// toolkit's feature kinds: one process-wide record, created with the defaults
// on first use and never freed. Distances are in the length unit of the scan
// coordinates. Of these only the sphere fit's limit and tolerance are read.

namespace KORV {

class FeatAlgorithmParameters {
  public:
    // Creates the record on its first call; a failed allocation leaves it to
    // be tried again on the next call. Takes no part in threading: create it
    // before starting threads that use it.
    static FeatAlgorithmParameters* instance();

    int getMaxSphereFitIterations() const { return MaxSphereFitIterations; }
    double getSphereCenterConvergeTol() const { return SphereCenterConvergeTol; }

    FeatAlgorithmParameters(const FeatAlgorithmParameters&) = delete;
    FeatAlgorithmParameters& operator=(const FeatAlgorithmParameters&) = delete;

    // Corner
    int MaxCornerFitIterations = 10;
    double CornerCenterConvergeTol = 150.0;
    double CornerRefPatchRadius = 5000.0;
    double CornerRefPatchBackupDistance = 5000.0;
    // Cylinder
    int MaxCylinderFitIterations = 10;
    double CylinderCenterConvergeTol = 150.0;
    // Edge
    int MaxEdgeFitIterations = 10;
    double EdgeCenterConvergeTol = 150.0;
    double EdgeRefPatchRadius = 5000.0;
    double EdgeRefPatchBackupDistance = 5000.0;
    // Gap and flush
    int MaxGapFlushFitIterations = 10;
    double GapFlushCenterConvergeTol = 150.0;
    double GapFlushRefPatchRadius = 3500.0;
    double GapFlushRefPatchBackupDistance = 5000.0;
    double GapFlushMinVertexAngle = 3.141592653589793 * 0.3333333333333333;  // 60 degrees
    double GapFlushMaxVertexProbingDistance = 2000.0;
    // Hole
    int MaxHoleFitIterations = 10;
    double HoleCenterConvergeTol = 5.0;
    double HoleRingBandInnerRadiusRatio = 1.2;
    double HoleRingBandSize = 5000.0;
    // Round slot
    int MaxRoundSlotFitIterations = 10;
    double RoundSlotCenterConvergeTol = 10.0;
    // Square slot
    int MaxSquareSlotFitIterations = 10;
    double SquareSlotCenterConvergeTol = 10.0;
    // Sphere
    int MaxSphereFitIterations = 10;
    double SphereCenterConvergeTol = 5.0;

  private:
    FeatAlgorithmParameters() = default;
};

// Persistence names: the record, its attribute, and one name per field (the
// field's own name). Nothing writes or reads the parameters in tag form.
namespace FeatAlgorithmParameterNames {
inline constexpr const char* kRecord = "FeatAlgorithmParameters";
inline constexpr const char* kValue = "value";
inline constexpr const char* kFields[] = {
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
}  // namespace FeatAlgorithmParameterNames

}  // namespace KORV
