#include "ScanLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

#include "AllocationCounter.h"
#include "ScanTestSupport.h"

namespace {

using KORV::_ScanLine;
using KORV::ScanCursor;
using korvtest::AllocationCounter;

}  // namespace

TEST(_ScanLine, MakesPointsAtTheOrigin) {
    const unsigned sizes[] = {0, 1, 3};
    for (unsigned n : sizes) {
        SCOPED_TRACE(n);
        const _ScanLine<double> line(n);
        ASSERT_EQ(line.points.size(), n);
        for (const auto* point : line.points) {
            ASSERT_NE(point, nullptr);
            EXPECT_EQ(point->position[0], 0.0);
            EXPECT_EQ(point->position[1], 0.0);
            EXPECT_EQ(point->position[2], 0.0);
        }
        EXPECT_FALSE(line.completed);
    }
    const _ScanLine<double> three(3);
    EXPECT_NE(three.points[0], three.points[1]);
    EXPECT_NE(three.points[1], three.points[2]);
}

TEST(_ScanLine, DeletesItsPointsOnce) {
    scantest::DestructionLog log;
    {
        _ScanLine<double> line(3);
        for (int i = 0; i < 3; ++i) {
            scantest::label(line.points[i], "point" + std::to_string(i), log);
        }
        line.points.push_back(nullptr);  // an empty slot is passed over
    }
    EXPECT_EQ(log, (scantest::DestructionLog{{"point0", 1}, {"point1", 1}, {"point2", 1}}));
}

TEST(_ScanLine, FailedAllocationLeavesNothing) {
    constexpr unsigned kPoints = 4;
    // The reserve, then one allocation per point.
    for (std::uint64_t failing = 1; failing <= kPoints + 1; ++failing) {
        SCOPED_TRACE(failing);
        const auto before = AllocationCounter::live();
        {
            korvtest::AllocationFailure failure(failing);
            scantest::expectThrowMsg<KORV::TKBadAllocation>(
                [] { _ScanLine<double> line(kPoints); }, "bad allocation");
            EXPECT_TRUE(AllocationCounter::failed());
        }
        EXPECT_EQ(AllocationCounter::live(), before);
    }
    // Caught as the standard allocation error.
    korvtest::AllocationFailure failure(1);
    EXPECT_THROW(_ScanLine<double>{2}, std::bad_alloc);
}

TEST(visit, LineCallsTheVisitorOncePerPointInOrder) {
    struct Recorder {
        std::vector<const KORV::_ScanPoint<double>*> seen;
        void note(const ScanCursor& c) { seen.push_back(c.point); }
    } recorder;
    _ScanLine<double> line(3);
    line.points.insert(line.points.begin() + 1, nullptr);  // not visited, not counted
    KORV::ScanVisitor visitor = KORV::makeFunctor(&recorder, &Recorder::note);
    ScanCursor cursor;
    EXPECT_EQ(line.visit(visitor, cursor), 3);
    EXPECT_EQ(recorder.seen, (std::vector<const KORV::_ScanPoint<double>*>{
                                 line.points[0], line.points[2], line.points[3]}));
    EXPECT_EQ(cursor.point, nullptr);
}
