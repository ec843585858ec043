/*
 * Tests makeWorkingSurface and makeWorkingSet, which copy scan data into new feature scan points
 * carrying the given level and zero deviation. The copy skips frames without a line, keeps each
 * line's completed flag, and gives every frame an identity transform and aux1 of 0. A working
 * surface gets its own sync interface and is left with completed 0. makeWorkingSet marks every
 * surface completed and may hand each finished line to a callback in walk order. The copy owns
 * cloned extension lists, and destroying it leaves the source as it was.
 */
#include "FeatWorkingCopy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "Extension.h"
#include "FeatPointWalk.h"
#include "FeatTestSupport.h"
#include "MathMatrix.h"
#include "MathVector.h"
#include "PointMoments.h"
#include "RobustPlaneFit.h"

namespace KORV {
namespace {

using feat_test::expectSameCoordinates;
using feat_test::featPoints;
using feat_test::FrameSpec;
using feat_test::makeSet;
using feat_test::newSurface;
using feat_test::Points;

// An item that counts its copies' destructions.
class CountedItem : public ExtensionItem {
  public:
    // destroyed_ is a reference, so the original item and every clone count into the same int the
    // test reads.
    CountedItem(const GUID& id, int& destroyed) : ExtensionItem(id), destroyed_(destroyed) {}
    CountedItem(const CountedItem& other) = default;
    ~CountedItem() override { ++destroyed_; }
    // The clone goes through the defaulted copy constructor, so it shares the counter reference
    // rather than owning a new one.
    ExtensionItem* clone() const override { return new CountedItem(*this); }

  private:
    // The referenced int must outlive every CountedItem and clone, which is why each test keeps it
    // on its own stack.
    int& destroyed_;
};

// Two frames hold 2 and 1 points. Each copied point must be a new object, never the source
// pointer, and must be a _FeatScanPoint at level 100 with deviation 0 and the same coordinates.
TEST(MakeWorkingSurface, CopiesEveryPointAtTheLevelInOrder) {
    std::unique_ptr<_ScanSurface<double>> source(newSurface({
        FrameSpec{Points{{1, 2, 3}, {4, 5, 6}}},
        FrameSpec{Points{{7, 8, 9}}},
    }));
    const auto copy = makeWorkingSurface(*source, 100);
    ASSERT_EQ(copy->frames.size(), 2u);
    // makeWorkingSet sets this to 1 for each surface it builds.
    EXPECT_EQ(copy->completed.load(), 0);  // the caller completes it
    EXPECT_NE(copy->syncInterface, source->syncInterface);

    for (std::size_t f = 0; f < 2; ++f) {
        const _ScanLine<double>& from = *source->frames[f]->scanLine;
        const _ScanLine<double>& to = *copy->frames[f]->scanLine;
        ASSERT_EQ(to.points.size(), from.points.size());
        for (std::size_t i = 0; i < from.points.size(); ++i) {
            EXPECT_NE(to.points[i], from.points[i]);
            const auto* point = dynamic_cast<const _FeatScanPoint<double>*>(to.points[i]);
            ASSERT_NE(point, nullptr);
            EXPECT_EQ(point->level, 100);
            EXPECT_EQ(point->deviation, 0.0f);
            expectSameCoordinates(point->getPosition().coordinates(),
                                  from.points[i]->getPosition().coordinates());
        }
    }
}

// Frames marked false have no scan line. Of these four, only the second (one point) and the fourth
// (an empty line) are copied, giving 2 frames with 1 and 0 points.
TEST(MakeWorkingSurface, SkipsFramesWithoutLinesAndKeepsEmptyLines) {
    std::unique_ptr<_ScanSurface<double>> source(newSurface({
        FrameSpec{Points{}, false}, FrameSpec{Points{{1, 1, 1}}}, FrameSpec{Points{}, false},
        FrameSpec{Points{}},  // a line without points is still a line
    }));
    const auto copy = makeWorkingSurface(*source, 5);
    ASSERT_EQ(copy->frames.size(), 2u);
    EXPECT_EQ(copy->frames[0]->scanLine->points.size(), 1u);
    EXPECT_EQ(copy->frames[1]->scanLine->points.size(), 0u);

    // A surface whose frames all lack lines copies to a surface with no frames.
    std::unique_ptr<_ScanSurface<double>> noLines(
        newSurface({FrameSpec{Points{}, false}, FrameSpec{Points{}, false}}));
    EXPECT_TRUE(makeWorkingSurface(*noLines, 100)->frames.empty());
}

// The completed flags go frame by frame into the copy, but the rotation and translation on frame 0
// and aux1 on frame 1 do not. Every copied frame gets identity R, zero T and aux1 0.
TEST(MakeWorkingSurface, KeepsTheLineFlagAndGivesIdentityTransforms) {
    std::unique_ptr<_ScanSurface<double>> source(
        newSurface({FrameSpec{Points{{1, 0, 0}}}, FrameSpec{Points{{2, 0, 0}}}}));
    source->frames[0]->scanLine->completed = false;
    source->frames[1]->scanLine->completed = true;
    source->frames[0]->frameTransform = MathMatrix(0, -1, 0, 1, 0, 0, 0, 0, 1, MathVector(5, 6, 7));
    source->frames[1]->aux1 = 9;

    const auto copy = makeWorkingSurface(*source, 100);
    ASSERT_EQ(copy->frames.size(), 2u);
    EXPECT_FALSE(copy->frames[0]->scanLine->completed);
    EXPECT_TRUE(copy->frames[1]->scanLine->completed);
    for (const _ScanFrame<double>* frame : copy->frames) {
        const MathMatrix identity;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(frame->frameTransform.R[r][c], identity.R[r][c]);
            }
        }
        expectSameCoordinates(frame->frameTransform.T, MathVector());
        EXPECT_EQ(frame->aux1, 0);
    }
}

// The source is built incomplete and empty. The async copy must still be pending after 50 ms, and
// it finishes only after a frame arrives.
TEST(MakeWorkingSurface, WaitsForTheFirstFrameOfAnIncompleteSource) {
    std::unique_ptr<_ScanSurface<double>> source(newSurface({}, false));
    auto copied = std::async(std::launch::async, [&] { return makeWorkingSurface(*source, 100); });
    EXPECT_EQ(copied.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);

    auto frame = std::make_unique<_ScanFrame<double>>();
    frame->setScanLine(feat_test::newLine(Points{{3, 3, 3}}));
    // addFrame takes the pointer, so the unique_ptr gives it up.
    source->addFrame(frame.release());
    ASSERT_EQ(copied.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto copy = copied.get();
    ASSERT_EQ(copy->frames.size(), 1u);
    EXPECT_EQ(copy->frames[0]->scanLine->points.size(), 1u);
}

// Three surfaces hold one point, two points and one frame without a line. All three surfaces are
// kept, even the one left with no frames. featPoints yields x = 1, 2, 3 in surface then point
// order.
TEST(MakeWorkingSet, CopiesEverySurfaceCompletedInOrder) {
    const auto source = makeSet({
        {FrameSpec{Points{{1, 0, 0}}}},
        {FrameSpec{Points{{2, 0, 0}, {3, 0, 0}}}},
        {FrameSpec{Points{}, false}},
    });
    const auto copy = makeWorkingSet(*source, 100);
    ASSERT_EQ(copy->surfaces.size(), 3u);
    for (const _ScanSurface<double>* surface : copy->surfaces) {
        EXPECT_EQ(surface->completed.load(), 1);
    }
    EXPECT_EQ(copy->surfaces[0]->frames.size(), 1u);
    EXPECT_EQ(copy->surfaces[1]->frames.size(), 1u);
    EXPECT_EQ(copy->surfaces[2]->frames.size(), 0u);
    const auto points = featPoints(*copy);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0]->getPosition().coordinates().x, 1.0);
    EXPECT_EQ(points[1]->getPosition().coordinates().x, 2.0);
    EXPECT_EQ(points[2]->getPosition().coordinates().x, 3.0);
    for (const auto* point : points) {
        EXPECT_EQ(point->level, 100);
    }

    // A set built with 0 copies to a set with no surfaces.
    const _ScanSet<double> empty(0);
    EXPECT_TRUE(makeWorkingSet(empty, 100)->surfaces.empty());
}

// Only the middle point carries an extension list. Its copy gets a distinct list, while points
// without one stay null in the copy.
TEST(MakeWorkingSet, ACopiedItemListGoesWithTheCopy) {
    const auto source = makeSet({{FrameSpec{Points{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}}});
    _ScanPoint<double>* labelled = source->surfaces[0]->frames[0]->scanLine->points[1];
    int destroyed = 0;
    labelled->extensions = new ExtensionList;
    labelled->extensions->addItem(new CountedItem(GUID{}, destroyed));

    auto copy = makeWorkingSet(*source, 100);
    const std::vector<_FeatScanPoint<double>*> copied = featPoints(*copy);
    ASSERT_EQ(copied.size(), 3u);
    ASSERT_NE(copied[1]->extensions, nullptr);
    EXPECT_NE(copied[1]->extensions, labelled->extensions);
    EXPECT_EQ(copied[0]->extensions, nullptr);
    // The source is still alive here, so the single destruction counted is the clone owned by the
    // copy.
    copy.reset();
    EXPECT_EQ(destroyed, 1);                      // the copy's item, with the copy
    EXPECT_EQ(labelled->extensions->size(), 1u);  // the source keeps its own
}

TEST(MakeWorkingSet, HandsOutEveryLineOfTheCopyAsItIsMade) {
    // Two surfaces, a frame without a line and an empty line: the lines handed
    // out are the copy's, in walk order, each already holding its points, and
    // the moments summed over them are those of the plane fit's gather over
    // the copy, bit for bit.
    const auto source = makeSet({{FrameSpec{Points{{1e6 + 0.1, 2, 3}, {4, -5.5, 6}}},
                                  FrameSpec{Points{}, false}, FrameSpec{Points{}}},
                                 {FrameSpec{Points{{7, 8, 9.25}, {-1, 0.5, 1e-3}, {3, 3, 3}}}}});
    std::vector<const _ScanLine<double>*> handed;
    std::vector<std::size_t> sizes;
    PointMoments copied;
    // The callback gets each copied line by const reference. Storing its address lets the test
    // match it against the copy's frames afterwards.
    const auto copy = makeWorkingSet(*source, 100, [&](const _ScanLine<double>& line) {
        handed.push_back(&line);
        sizes.push_back(line.points.size());
        feat_detail::addLinePositions(line, copied);
    });

    std::vector<const _ScanLine<double>*> lines;
    for (const _ScanSurface<double>* surface : copy->surfaces) {
        for (const _ScanFrame<double>* frame : surface->frames) {
            lines.push_back(frame->scanLine);
        }
    }
    EXPECT_EQ(handed, lines);
    // 2 and 0 come from the first surface's lines, its lineless frame being skipped, and 3 from
    // the second surface.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 0, 3}));

    // Every point of the copy has level 100, so the gather counts all 5 points, as the n check
    // shows.
    const PointMoments walked = planeGather(*copy, 100, 1.0);
    EXPECT_EQ(copied.n, 5u);
    EXPECT_EQ(walked.n, copied.n);
    const double copiedSums[] = {copied.origin.x, copied.origin.y, copied.origin.z, copied.sx,
                                 copied.sy,       copied.sz,       copied.sxx,      copied.syy,
                                 copied.szz,      copied.sxy,      copied.sxz,      copied.syz};
    const double walkedSums[] = {walked.origin.x, walked.origin.y, walked.origin.z, walked.sx,
                                 walked.sy,       walked.sz,       walked.sxx,      walked.syy,
                                 walked.szz,      walked.sxy,      walked.sxz,      walked.syz};
    // Exact equality on all 12 sums requires the callback to add points in the same order as the
    // gather, since floating-point sums depend on order.
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(copiedSums[i], walkedSums[i]) << i;
    }
    // The origin is the first point added, the first surface's first point at x = 1e6 + 0.1.
    EXPECT_EQ(copied.origin.x, 1e6 + 0.1);  // the first point added
}

// The copied points' levels and deviations are changed and the copy is destroyed. The source must
// keep the same surface, frame and point objects with their coordinates.
TEST(MakeWorkingSet, LeavesTheSourceUnchanged) {
    const auto source = makeSet({{FrameSpec{Points{{1, 2, 3}, {4, 5, 6}}}}});
    const _ScanSurface<double>* surface = source->surfaces[0];
    const _ScanFrame<double>* frame = surface->frames[0];
    // A copy of the pointer list, so the later comparison checks that the very same point objects
    // remain.
    const ScanPointList<double> before = frame->scanLine->points;

    auto copy = makeWorkingSet(*source, 100);
    for (_FeatScanPoint<double>* point : featPoints(*copy)) {
        point->level = 0;
        point->deviation = 9.0f;
    }
    copy.reset();

    ASSERT_EQ(source->surfaces.size(), 1u);
    EXPECT_EQ(source->surfaces[0], surface);
    ASSERT_EQ(surface->frames.size(), 1u);
    EXPECT_EQ(surface->frames[0], frame);
    EXPECT_EQ(frame->scanLine->points, before);
    expectSameCoordinates(before[0]->getPosition().coordinates(), MathVector(1, 2, 3));
    expectSameCoordinates(before[1]->getPosition().coordinates(), MathVector(4, 5, 6));
    // The source holds plain scan points, never feature scan points.
    EXPECT_EQ(dynamic_cast<_FeatScanPoint<double>*>(before[0]), nullptr);
}

}  // namespace
}  // namespace KORV
