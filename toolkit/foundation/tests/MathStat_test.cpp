/*
 * Tests MathStat<double>. Every field is zero after construction, and setSampleSize rejects 0. The
 * three error setters each reject negative values and NaN with their own exception class, leaving
 * the field as it was. Copy construction and assignment take every field. The mean, max and min
 * have no setters here and are assigned directly.
 */
#include "MathStat.h"
#include "StatAssert.h"
#include "ThrowAssert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using korvtest::expectSameStat;
using korvtest::expectThrowWhat;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

using Stat = KORV::MathStat<double>;

// The what() text of a math exception raised with no message: root, EMathException, the named
// class, then the default message.
std::string mathText(const char* name) {
    return std::string("class KORV::ETKException\n\tclass KORV::EMathException\n\tclass KORV::") +
           name + "\n\tNo further information.\n\t";
}

// Gives every field a distinct non-zero value, so a copy that dropped or swapped a field would
// fail expectSameStat.
Stat filled() {
    Stat s;
    s.setSampleSize(7);
    s.MeanValue = 1.5;
    s.MaxValue = 4;
    s.MinValue = -2;
    s.setAverageError(0.25);
    s.setOneSigmaError(0.5);
    s.setMaxError(3);
    return s;
}

}  // namespace

TEST(MathStat, ZeroAtConstruction) {
    const Stat s;
    EXPECT_EQ(s.SampleSize, 0u);
    EXPECT_EQ(s.MeanValue, 0.0);
    EXPECT_EQ(s.MaxValue, 0.0);
    EXPECT_EQ(s.MinValue, 0.0);
    EXPECT_EQ(s.AverageError, 0.0);
    EXPECT_EQ(s.OneSigmaError, 0.0);
    EXPECT_EQ(s.MaxError, 0.0);
}

TEST(setSampleSize, RejectsZeroAndKeepsTheOldValue) {
    Stat s;
    s.setSampleSize(1);
    EXPECT_EQ(s.SampleSize, 1u);
    // The largest 32-bit unsigned value is accepted, so only zero is rejected.
    s.setSampleSize(4294967295u);
    EXPECT_EQ(s.SampleSize, 4294967295u);
    expectThrowWhat<KORV::EMathNonPositiveSampleSize>([&s] { s.setSampleSize(0); },
                                                      mathText("EMathNonPositiveSampleSize"));
    // The failed call left the earlier value in place.
    EXPECT_EQ(s.SampleSize, 4294967295u);
}

TEST(MathStat, ErrorSettersRejectNegativeAndNaN) {
    struct Setter {
        const char* exception;
        std::function<void(Stat&, double)> set;
        // A pointer to member lets one loop read back whichever field the setter writes.
        double Stat::*field;
    };
    const Setter setters[] = {
        {"EMathNegativeAverageError", [](Stat& s, double e) { s.setAverageError(e); },
         &Stat::AverageError},
        {"EMathNegativeOneSigmaError", [](Stat& s, double e) { s.setOneSigmaError(e); },
         &Stat::OneSigmaError},
        {"EMathNegativeMaxError", [](Stat& s, double e) { s.setMaxError(e); }, &Stat::MaxError},
    };
    for (const Setter& setter : setters) {
        // -0.0 counts as non-negative. signbit checks that its sign survives, because -0.0 == 0.0
        // would hide a change.
        for (double good : {0.0, -0.0, 1e-300, 12.5}) {
            Stat s;
            setter.set(s, good);
            EXPECT_EQ(s.*setter.field, good) << setter.exception;
            EXPECT_EQ(std::signbit(s.*setter.field), std::signbit(good));
        }
        // A tiny negative, an ordinary negative and NaN must all be rejected.
        for (double bad : {-1e-300, -1.0, kNaN}) {
            Stat s;
            // Setting 2.0 first lets the check after the catch show that the rejected value did
            // not overwrite the field.
            setter.set(s, 2.0);
            try {
                setter.set(s, bad);
                ADD_FAILURE() << setter.exception << " not thrown for " << bad;
            } catch (const KORV::EMathException& e) {
                EXPECT_EQ(std::string(e.what()), mathText(setter.exception));
            }
            EXPECT_EQ(s.*setter.field, 2.0) << setter.exception;
        }
    }
}

TEST(MathStat, SettersThrowTheirOwnClasses) {
    Stat s;
    expectThrowWhat<KORV::EMathNegativeAverageError>([&s] { s.setAverageError(-1); },
                                                     mathText("EMathNegativeAverageError"));
    expectThrowWhat<KORV::EMathNegativeOneSigmaError>([&s] { s.setOneSigmaError(-1); },
                                                      mathText("EMathNegativeOneSigmaError"));
    expectThrowWhat<KORV::EMathNegativeMaxError>([&s] { s.setMaxError(-1); },
                                                 mathText("EMathNegativeMaxError"));
}

TEST(MathStat, CopyAndAssignmentTakeEveryField) {
    const Stat source = filled();
    const Stat copy(source);
    expectSameStat(copy, source);
    Stat assigned;
    assigned = source;
    expectSameStat(assigned, source);
    EXPECT_EQ(assigned.MinValue, -2.0);
    EXPECT_EQ(assigned.SampleSize, 7u);
}
