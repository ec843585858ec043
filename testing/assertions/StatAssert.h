#pragma once

#include <gtest/gtest.h>

namespace korvtest {

// Every field of two fit statistics (a MathStat), bit for bit.
template <class Stat>
void expectSameStat(const Stat& a, const Stat& b) {
    EXPECT_EQ(a.SampleSize, b.SampleSize);
    EXPECT_EQ(a.MeanValue, b.MeanValue);
    EXPECT_EQ(a.MaxValue, b.MaxValue);
    EXPECT_EQ(a.MinValue, b.MinValue);
    EXPECT_EQ(a.AverageError, b.AverageError);
    EXPECT_EQ(a.OneSigmaError, b.OneSigmaError);
    EXPECT_EQ(a.MaxError, b.MaxError);
}

}  // namespace korvtest
