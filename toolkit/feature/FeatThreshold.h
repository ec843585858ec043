#pragma once

// Fit thresholds: the band within which a robust fit accepts its points, in
// the length unit of the scan coordinates.
//
// One process-wide system threshold per fit kind holds the default
// (plane 500, line 100, sphere 500). An extraction makes a local threshold,
// which starts from the system value of the moment it is constructed. The
// value of a system or local threshold is always greater than zero.
//
// The system thresholds are created on first use and never freed. Creation
// takes no lock: a program that uses them from several threads creates them
// before it starts the threads.

namespace KORV {

// Root of the threshold classes: owns the value.
class FeatThresholdInterface {
  public:
    FeatThresholdInterface() = default;
    virtual ~FeatThresholdInterface() = default;

    virtual double getValue() const { return value_; }
    // A value not strictly greater than 0.0 (zero, negative, NaN) throws
    // EFeatNonPositiveThreshold "Threshold value must be greater than zero"
    // and keeps the stored value.
    virtual void setValue(double value);

  private:
    double value_ = 0.0;
};

// The kinds of threshold; they add nothing.
class FeatPlaneFitThreshold : public FeatThresholdInterface {};
class FeatLineFitThreshold : public FeatThresholdInterface {};
class FeatSphereFitThreshold : public FeatThresholdInterface {};

// Process-wide defaults. instance() creates the object on its first call; a
// failed allocation leaves it to be tried again on the next call.
class FeatSystemPlaneFitThreshold : public FeatPlaneFitThreshold {
  public:
    static constexpr double kDefault = 500.0;
    static FeatSystemPlaneFitThreshold* instance();

    FeatSystemPlaneFitThreshold(const FeatSystemPlaneFitThreshold&) = delete;
    FeatSystemPlaneFitThreshold& operator=(const FeatSystemPlaneFitThreshold&) = delete;

  private:
    FeatSystemPlaneFitThreshold();
};

class FeatSystemLineFitThreshold : public FeatLineFitThreshold {
  public:
    static constexpr double kDefault = 100.0;
    static FeatSystemLineFitThreshold* instance();

    FeatSystemLineFitThreshold(const FeatSystemLineFitThreshold&) = delete;
    FeatSystemLineFitThreshold& operator=(const FeatSystemLineFitThreshold&) = delete;

  private:
    FeatSystemLineFitThreshold();
};

class FeatSystemSphereFitThreshold : public FeatSphereFitThreshold {
  public:
    static constexpr double kDefault = 500.0;
    static FeatSystemSphereFitThreshold* instance();

    FeatSystemSphereFitThreshold(const FeatSystemSphereFitThreshold&) = delete;
    FeatSystemSphereFitThreshold& operator=(const FeatSystemSphereFitThreshold&) = delete;

  private:
    FeatSystemSphereFitThreshold();
};

// The threshold of one extraction: the current value of the system threshold
// of its kind. A system value that is not greater than zero throws
// EFeatNonPositiveThreshold.
class FeatLocalPlaneFitThreshold : public FeatPlaneFitThreshold {
  public:
    FeatLocalPlaneFitThreshold();
};

class FeatLocalLineFitThreshold : public FeatLineFitThreshold {
  public:
    FeatLocalLineFitThreshold();
};

class FeatLocalSphereFitThreshold : public FeatSphereFitThreshold {
  public:
    FeatLocalSphereFitThreshold();
};

// Persistence names of the system thresholds. Nothing writes or reads a
// threshold in tag form; the names are fixed for when something does.
namespace FeatThresholdNames {
inline constexpr const char* kSystemPlaneFit = "FeatSystemPlaneFitThreshold";
inline constexpr const char* kSystemLineFit = "FeatSystemLineFitThreshold";
inline constexpr const char* kSystemSphereFit = "FeatSystemSphereFitThreshold";
inline constexpr const char* kSystemHoleFit = "FeatSystemHoleFitThreshold";
inline constexpr const char* kValue = "value";
}  // namespace FeatThresholdNames

}  // namespace KORV
