/*
 * Checks that the line and plane constructors and the setDirection and setNormal setters treat one
 * table of direction vectors alike. Each row says which exception a constructor throws and which a
 * setter throws, or, when neither throws, which unit vector is stored. One test sends every row
 * through four users built as lambdas. A change to the shared check or to normalising then shows
 * up for each user, with the user's name and the row number in the failure message.
 */
#include "GeoChecks.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "GeoLine.h"
#include "GeoPlane.h"
#include "GeoTestSupport.h"
#include "TKExceptions.h"

namespace {

using namespace geo_test;
using KORV::EGeoDegenerateVector;
using KORV::EMathZeroVector;
using Line = KORV::_GeoLine<double>;
using Plane = KORV::_GeoPlane<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The table works against two bounds. For a constructor, lengths below kEps are degenerate.
// Lengths below 1000 * kEps (about 2.2e-13) are too short to normalise, so the row with 2.3e-13
// sits just above that bound.
const double kEps = DBL_EPSILON;  // 2^-52

// kStored means the normalised vector is kept, kDegenerate means EGeoDegenerateVector is thrown,
// and kZero means EMathZeroVector is thrown.
enum class Outcome { kStored, kDegenerate, kZero };

// A direction or normal given to a line or a plane: what its constructor does
// with it (the shared check) and what its setter does (normalising only).
struct DirectionCase {
    MathVector given;
    Outcome constructed;
    Outcome set;
    MathVector stored;  // for kStored
};

// Read across a row. Below 2^-52, and for NaN, constructors throw EGeoDegenerateVector where
// setters throw EMathZeroVector. From 2^-52 up to just below the zero bound, both throw
// EMathZeroVector. From the bound up, both store v / |v|; for example, (3, 0, -4) has length 5 and
// becomes (0.6, 0, -0.8).
const DirectionCase kCases[] = {
    {MathVector(3, 0, -4), Outcome::kStored, Outcome::kStored, MathVector(0.6, 0, -0.8)},
    {MathVector(0, 0, 5), Outcome::kStored, Outcome::kStored, MathVector(0, 0, 1)},
    {MathVector(0, -3, 4), Outcome::kStored, Outcome::kStored, MathVector(0, -0.6, 0.8)},
    {MathVector(-2, 0, 0), Outcome::kStored, Outcome::kStored, MathVector(-1, 0, 0)},
    {MathVector(0, 2.3e-13, 0), Outcome::kStored, Outcome::kStored, MathVector(0, 1, 0)},
    {MathVector(0, 0, 1000 * kEps), Outcome::kStored, Outcome::kStored,
     MathVector(0, 0, 1)},                                                // at the zero bound
    {MathVector(0, 0, 1e-17), Outcome::kDegenerate, Outcome::kZero, {}},  // below 2^-52
    {MathVector(0, 1e-17, 0), Outcome::kDegenerate, Outcome::kZero, {}},  // below 2^-52
    {MathVector(0, 0, std::nextafter(kEps, 0.0)),
     Outcome::kDegenerate,
     Outcome::kZero,
     {}},                                                                // just below 2^-52
    {MathVector(0, 0, 0), Outcome::kDegenerate, Outcome::kZero, {}},     // zero
    {MathVector(kNaN, 0, 1), Outcome::kDegenerate, Outcome::kZero, {}},  // NaN length
    {MathVector(0, 0, kNaN), Outcome::kDegenerate, Outcome::kZero, {}},  // NaN length
    {MathVector(0, kNaN, 1), Outcome::kDegenerate, Outcome::kZero, {}},  // NaN length
    {MathVector(0, 0, kEps), Outcome::kZero, Outcome::kZero, {}},        // at 2^-52: too short
    {MathVector(kEps, 0, 0), Outcome::kZero, Outcome::kZero, {}},        // at 2^-52: too short
    {MathVector(0, 0, 1e-14), Outcome::kZero, Outcome::kZero, {}},       // between the bounds
    {MathVector(0, 0, std::nextafter(1000 * kEps, 0.0)),
     Outcome::kZero,
     Outcome::kZero,
     {}},  // just below the zero bound
};

// One user of the check: makes an entity from a vector, or sets it on one made
// with (0, 3, 4), and reads it back.
struct User {
    const char* name;
    bool constructs;
    std::function<MathVector(const MathVector&)> use;
};

}  // namespace

TEST(GeoChecks, EveryLineAndPlaneDirectionPassesTheSameCheck) {
    // Declared outside the lambdas so the setter users can reset them, and can still read what
    // they hold after a throw.
    Line line(Point(), MathVector(0, 3, 4));
    Plane plane(Point(), MathVector(0, 3, 4));
    const Point location(MathVector(1, 2, 3));
    const User users[] = {
        {"line constructor", true,
         [&](const MathVector& v) {
             const Line made(location, v);
             expectSame(made.getLocation(), location);
             return made.getDirection();
         }},
        {"plane constructor", true,
         [&](const MathVector& v) {
             const Plane made(location, v);
             expectSame(made.getLocation(), location);
             return made.getNormal();
         }},
        {"setDirection", false,
         [&](const MathVector& v) {
             // Rebuilt on each call so every row starts from the unit direction (0, 0.6, 0.8),
             // whatever an earlier row set. The catch checks that a failed setter left the
             // direction unchanged, then rethrows so expectThrowWhat still sees the exception.
             line = Line(Point(), MathVector(0, 3, 4));
             try {
                 line.setDirection(v);
             } catch (...) {
                 expectSame(line.getDirection(), MathVector(0, 0.6, 0.8));  // kept
                 throw;
             }
             return line.getDirection();
         }},
        {"setNormal", false,
         [&](const MathVector& v) {
             plane = Plane(Point(), MathVector(0, 3, 4));
             try {
                 plane.setNormal(v);
             } catch (...) {
                 expectSame(plane.getNormal(), MathVector(0, 0.6, 0.8));  // kept
                 throw;
             }
             return plane.getNormal();
         }},
    };
    int row = 0;
    for (const DirectionCase& c : kCases) {
        for (const User& user : users) {
            const std::string context = std::string(user.name) + ", row " + std::to_string(row);
            // Constructors and setters differ only for rows below 2^-52 or with NaN, so the
            // expected outcome is chosen per user.
            switch (user.constructs ? c.constructed : c.set) {
                case Outcome::kStored: {
                    const MathVector stored = user.use(c.given);
                    expectNear(stored, c.stored, 1e-15, context);
                    // Besides matching the table, a stored vector must have unit length.
                    EXPECT_NEAR(length(stored), 1.0, 1e-15) << context;
                    break;
                }
                case Outcome::kDegenerate:
                    expectThrowWhat<EGeoDegenerateVector>([&] { user.use(c.given); },
                                                          kDegenerateText, context);
                    break;
                case Outcome::kZero:
                    expectThrowWhat<EMathZeroVector>([&] { user.use(c.given); }, kZeroVectorText,
                                                     context);
                    break;
            }
        }
        ++row;
    }
}
