/*
 * Tests _ScanLine<double>, which owns a list of point pointers and the blocks those points were
 * made in. The constructor makes n points at the origin in at most two allocations and leaves
 * nothing behind when either fails. appendBlock adds a further block built by a maker callback and
 * undoes a failed make. Destruction frees each point once, block-made or allocated on its own,
 * however the list was changed. visit calls the visitor for each non-null slot in order.
 */
#include "ScanLine.h"

#include <gtest/gtest.h>

#include <cstddef>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "ScanTestSupport.h"

namespace {

using KORV::_ScanLine;
using KORV::ScanCursor;
using korvtest::AllocationCounter;

}  // namespace

TEST(_ScanLine, MakesPointsAtTheOrigin) {
    // For each size, the list holds exactly n distinct non-null points at the origin, and the line
    // starts not completed.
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
        line.points.push_back(nullptr);            // an empty slot is passed over
        auto* own = new KORV::_ScanPoint<double>;  // allocated on its own
        scantest::label(own, "own", log);
        line.points.push_back(own);
    }
    // A point allocated with new and pushed into the list is deleted by the line as well, beside
    // the block points.
    EXPECT_EQ(log,
              (scantest::DestructionLog{{"own", 1}, {"point0", 1}, {"point1", 1}, {"point2", 1}}));
}

TEST(_ScanLine, DeletesEveryPointOnceWhateverItsPointersHold) {
    // The pointers as a user may leave them: each case gets the three points
    // of the line's first block, maybe a second block, and changes the list.
    struct Case {
        const char* name;
        bool secondBlock;
        void (*change)(_ScanLine<double>& line, KORV::_ScanPoint<double>* own);
        scantest::DestructionLog expected;
    };
    // Every block point is destroyed once in each case, even when its slot is overwritten,
    // emptied, repeated, popped or cleared by dropBlockPointers, so their destruction does not
    // follow the list. An own point is freed by the line only while the list holds it; where it
    // does not, the case deletes it itself.
    const Case cases[] = {
        {"as made",
         false,
         [](_ScanLine<double>&, KORV::_ScanPoint<double>* own) { delete own; },
         {{"own", 1}, {"point0", 1}, {"point1", 1}, {"point2", 1}}},
        {"own point in a block point's slot",
         false,
         [](_ScanLine<double>& line, KORV::_ScanPoint<double>* own) { line.points[1] = own; },
         {{"own", 1}, {"point0", 1}, {"point1", 1}, {"point2", 1}}},
        {"own point and an empty slot",
         false,
         [](_ScanLine<double>& line, KORV::_ScanPoint<double>* own) {
             line.points[0] = nullptr;
             line.points.push_back(own);
         },
         {{"own", 1}, {"point0", 1}, {"point1", 1}, {"point2", 1}}},
        {"block points repeated and dropped",
         false,
         [](_ScanLine<double>& line, KORV::_ScanPoint<double>* own) {
             // The list becomes {point2, point1}: point0 is in no slot and point2 in one, yet each
             // is still destroyed once.
             line.points[0] = line.points[2];
             line.points.pop_back();
             delete own;
         },
         {{"own", 1}, {"point0", 1}, {"point1", 1}, {"point2", 1}}},
        {"pointers dropped by the line's builder",
         true,
         [](_ScanLine<double>& line, KORV::_ScanPoint<double>* own) {
             // Empties the list while the line keeps both blocks, so point0 to point2 and extra
             // still die with the line.
             line.dropBlockPointers();
             EXPECT_TRUE(line.points.empty());
             delete own;
         },
         {{"extra", 1}, {"own", 1}, {"point0", 1}, {"point1", 1}, {"point2", 1}}},
        {"two blocks and an own point",
         true,
         [](_ScanLine<double>& line, KORV::_ScanPoint<double>* own) { line.points.push_back(own); },
         {{"extra", 1}, {"own", 1}, {"point0", 1}, {"point1", 1}, {"point2", 1}}},
    };
    for (const Case& c : cases) {
        scantest::DestructionLog log;
        {
            _ScanLine<double> line(3);
            for (int i = 0; i < 3; ++i) {
                scantest::label(line.points[i], "point" + std::to_string(i), log);
            }
            if (c.secondBlock) {
                // Adds a second block of one point, built in place by the maker and labelled
                // extra.
                line.appendBlock<KORV::_ScanPoint<double>>(
                    1, [](void* at, std::size_t) { return new (at) KORV::_ScanPoint<double>; });
                scantest::label(line.points.back(), "extra", log);
            }
            auto* own = new KORV::_ScanPoint<double>;
            scantest::label(own, "own", log);
            c.change(line, own);
        }
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

TEST(_ScanLine, ContainersEmbedTheirListsUncounted) {
    // Lines free their points without visiting them while no list stands free.
    const std::size_t before = KORV::ExtensionList::freeStanding();
    {
        _ScanLine<double> line(3);
        EXPECT_EQ(KORV::ExtensionList::freeStanding(), before);
    }
    EXPECT_EQ(KORV::ExtensionList::freeStanding(), before);
}

TEST(_ScanLine, FailedAllocationLeavesNothing) {
    constexpr unsigned kPoints = 4;
    // The reserve, then the block of the points.
    for (std::uint64_t failing = 1; failing <= 2; ++failing) {
        SCOPED_TRACE(failing);
        const auto before = AllocationCounter::live();
        {
            // After either failure nothing stays allocated: with failing = 2 the reserve already
            // made is given back.
            korvtest::AllocationFailure failure(failing);
            korvtest::expectThrowWhat<KORV::TKBadAllocation>(
                [] { _ScanLine<double> line(kPoints); }, "bad allocation");
            EXPECT_TRUE(AllocationCounter::failed());
        }
        EXPECT_EQ(AllocationCounter::live(), before);
    }
    // Caught as the standard allocation error.
    korvtest::AllocationFailure failure(1);
    // TKBadAllocation is caught as std::bad_alloc, so callers catching the standard error see
    // these failures.
    EXPECT_THROW(_ScanLine<double>{2}, std::bad_alloc);
}

TEST(_ScanLine, MakesItsPointsInFewAllocations) {
    const auto before = AllocationCounter::live();
    // 1000 points add at most two live allocations, so points are not allocated one by one.
    _ScanLine<double> line(1000);
    EXPECT_LE(AllocationCounter::live() - before, 2);  // the pointers and one block
}

// A point that counts its destructions, for the blocks of appendBlock.
struct CountedPoint : KORV::_ScanPoint<double> {
    // Holds a reference to the caller's counter, which must outlive the point.
    explicit CountedPoint(int& count) : destroyed(count) {}
    // Overrides the base destructor, so a line deleting the point through a _ScanPoint pointer
    // still counts it.
    ~CountedPoint() override { ++destroyed; }
    int& destroyed;
};

TEST(_ScanLine, AppendBlockAddsThePointsAfterTheOthers) {
    int destroyed = 0;
    {
        _ScanLine<double> line(2);
        // The maker gets raw memory and the index within the block, must construct the point there
        // and returns it.
        line.appendBlock<CountedPoint>(3, [&](void* at, std::size_t i) {
            auto* p = new (at) CountedPoint(destroyed);
            p->position.set(double(i), 1.0, 2.0);
            return p;
        });
        ASSERT_EQ(line.points.size(), 5u);
        for (std::size_t i = 0; i < 3; ++i) {
            // The new points follow the two made by the constructor at indexes 2 to 4, keep their
            // dynamic type and have x equal to their index.
            EXPECT_EQ(line.points[2 + i]->position[0], double(i));
            EXPECT_NE(dynamic_cast<CountedPoint*>(line.points[2 + i]), nullptr);
        }
        EXPECT_EQ(destroyed, 0);
    }
    // The line destroys the three CountedPoints when it ends, through their base pointers.
    EXPECT_EQ(destroyed, 3);
}

TEST(_ScanLine, AppendBlockUndoesAFailedMake) {
    int destroyed = 0;
    const auto before = AllocationCounter::live();
    {
        _ScanLine<double> line(1);
        KORV::_ScanPoint<double>* const first = line.points[0];
        EXPECT_THROW(line.appendBlock<CountedPoint>(4,
                                                    [&](void* at, std::size_t i) {
                                                        // The third make throws after points 0 and 1 were
                                                        // built.
                                                        if (i == 2) {
                                                            throw std::runtime_error("third");
                                                        }
                                                        return new (at) CountedPoint(destroyed);
                                                    }),
                     std::runtime_error);
        EXPECT_EQ(destroyed, 2);  // the two made before the failure
        // The list is back to the single constructor point, so the failed block left no slots
        // behind.
        EXPECT_EQ(line.points, (KORV::ScanPointList<double>{first}));
    }
    // No second destruction when the line ends, and the live count shows the block memory was
    // given back.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(AllocationCounter::live(), before);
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
    // Four slots give 3: the null slot is skipped, the others come in list order, and cursor.point
    // is null once visit returns.
    EXPECT_EQ(line.visit(visitor, cursor), 3);
    EXPECT_EQ(recorder.seen, (std::vector<const KORV::_ScanPoint<double>*>{
                                 line.points[0], line.points[2], line.points[3]}));
    EXPECT_EQ(cursor.point, nullptr);
}
