#pragma once

#include <limits>

// The toolkit's tolerances, as multiples of the double epsilon 2^-52. Every
// tolerance test is strict: a value equal to its bound passes.
namespace KORV {
namespace MathTolerance {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Degenerate or parallel directions.
constexpr double kDegenerate = kEpsilon;
// Shortest vector that normalize() accepts.
constexpr double kZeroVector = 1000 * kEpsilon;
// Largest |det(R) - 1| of a rotation.
constexpr double kRotation = 10 * kEpsilon;

}  // namespace MathTolerance
}  // namespace KORV
