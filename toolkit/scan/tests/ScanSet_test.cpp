/*
 * Tests of _ScanSet construction, destruction and traversal. The constructor makes the requested
 * number of null surface slots. Destruction, by reset or by destroyOwnSet, must delete every item,
 * aux object, line and point below the set exactly once. visit walks surfaces, frames and points
 * in order and hands a ScanCursor to a visitor. makeFrame builds labelled frames whose
 * destructions land in a shared DestructionLog. CursorRecorder keeps a copy of each cursor the
 * visitor received, so the checks can run after the walk.
 */
#include "ScanSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "ScanTestSupport.h"

namespace {

using KORV::_ScanFrame;
using KORV::_ScanLine;
using KORV::_ScanPoint;
using KORV::_ScanSet;
using KORV::_ScanSurface;
using KORV::destroyOwnSet;
using KORV::ScanCursor;
using scantest::CountingItem;
using scantest::DestructionLog;

// A frame whose line holds `points` points at (index, 0, 0); labelled objects
// note their destruction in `log` under `name`.
_ScanFrame<double>* makeFrame(const std::string& name, unsigned points, DestructionLog& log) {
    // The frame is held in a unique_ptr while it is filled, so a throw from any later step frees
    // it; release passes ownership to the caller only at the end.
    auto frame = std::make_unique<_ScanFrame<double>>();
    frame->addItem(new CountingItem(name, log));
    frame->auxObject = new scantest::CountingAux(name + "/aux", log);
    auto* line = new _ScanLine<double>(points);
    frame->setScanLine(line);
    line->addItem(new CountingItem(name + "/line", log));
    for (unsigned i = 0; i < points; ++i) {
        // Point i sits at x = i, so points stay distinguishable by position.
        line->points[i]->position.set(i, 0, 0);
        scantest::label(line->points[i], name + "/point" + std::to_string(i), log);
    }
    return frame.release();
}

// The cursor as the visitor saw it at each call.
struct CursorRecorder {
    std::vector<ScanCursor> seen;
    // The cursor is stored by value, because the test expects visit to leave the caller's cursor
    // cleared when it returns.
    void note(const ScanCursor& c) { seen.push_back(c); }
};

bool cursorIsEmpty(const ScanCursor& c) {
    return c.set == nullptr && c.surface == nullptr && c.frame == nullptr && c.point == nullptr;
}

}  // namespace

TEST(_ScanSet, StartsWithEmptySlots) {
    const _ScanSet<double> none(0);
    EXPECT_TRUE(none.surfaces.empty());
    const _ScanSet<double> two(2);
    ASSERT_EQ(two.surfaces.size(), 2u);
    EXPECT_EQ(two.surfaces[0], nullptr);
    EXPECT_EQ(two.surfaces[1], nullptr);
    // A negative count must raise std::length_error with exactly this what() text.
    korvtest::expectThrowWhat<std::length_error>([] { _ScanSet<double> bad(-1); },
                                                 "negative number of scan surfaces");
}

TEST(_ScanSet, DeletesEveryObjectBelowItOnce) {
    // Deleted as any set, and by its maker without the lines reading their
    // point pointers again.
    struct Way {
        const char* name;
        void (*destroy)(std::unique_ptr<_ScanSet<double>>& set);
    };
    // Both destruction ways run the same build and the same check, so the test shows that they
    // delete the same objects.
    const Way ways[] = {
        {"reset", [](std::unique_ptr<_ScanSet<double>>& set) { set.reset(); }},
        {"destroyOwnSet", [](std::unique_ptr<_ScanSet<double>>& set) { destroyOwnSet(set); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // There is one entry for the set, one per surface and five per frame (item, aux, line
        // item, two points). With two surfaces of two frames each that is 1 + 2 + 4 * 5 = 23
        // labels, each expected once.
        DestructionLog expected{{"set", 1}};
        for (const char* s : {"surface0", "surface1"}) {
            expected[s] = 1;
            for (const char* f : {"/frame0", "/frame1"}) {
                const std::string frame = std::string(s) + f;
                for (const char* part : {"", "/aux", "/line", "/point0", "/point1"}) {
                    expected[frame + part] = 1;
                }
            }
        }
        // Every label is in the log before counting starts, so noting a
        // destruction allocates nothing.
        DestructionLog log = expected;
        for (auto& entry : log) {
            entry.second = 0;
        }

        // Comparing live allocations before the build and after the destruction catches freed
        // memory that the log cannot see.
        const auto before = korvtest::AllocationCounter::live();
        // The null slot from the constructor must be passed over by destruction.
        auto set = std::make_unique<_ScanSet<double>>(1);  // one empty slot, then two surfaces
        set->addItem(new CountingItem("set", log));
        for (int s = 0; s < 2; ++s) {
            const std::string name = "surface" + std::to_string(s);
            auto* surface = new _ScanSurface<double>(3);
            set->surfaces.push_back(surface);
            surface->addItem(new CountingItem(name, log));
            for (int f = 0; f < 2; ++f) {
                surface->addFrame(makeFrame(name + "/frame" + std::to_string(f), 2, log));
            }
            // A frame without a scan line must be destroyable as well.
            surface->addFrame(new _ScanFrame<double>());  // a frame without a line
            surface->completed = 1;
        }
        way.destroy(set);
        // destroyOwnSet takes the unique_ptr by reference and leaves it null, as reset does.
        EXPECT_EQ(set, nullptr);
        // The synchronisation objects and every list went too.
        EXPECT_EQ(korvtest::AllocationCounter::live(), before);
        EXPECT_EQ(log, expected);
    }
}

TEST(visit, SetWalksDepthFirstAndClearsTheCursor) {
    DestructionLog log;
    _ScanSet<double> set(0);
    auto* first = new _ScanSurface<double>(0);
    set.surfaces.push_back(first);
    auto* withLine = makeFrame("a", 3, log);
    first->addFrame(new _ScanFrame<double>);  // no line: counts nothing
    first->addFrame(withLine);
    set.surfaces.push_back(nullptr);  // an empty slot is passed over
    auto* second = new _ScanSurface<double>(0);
    set.surfaces.push_back(second);
    auto* other = makeFrame("b", 1, log);
    second->addFrame(other);

    CursorRecorder recorder;
    KORV::ScanVisitor visitor = KORV::makeFunctor(&recorder, &CursorRecorder::note);
    ScanCursor cursor;
    // visit returns the number of points visited. That is 3 from frame "a" and 1 from frame "b", 4
    // in all; the lineless frame and the null slot add none.
    EXPECT_EQ(set.visit(visitor, cursor), 4);
    // After the walk every cursor field is back to null.
    EXPECT_TRUE(cursorIsEmpty(cursor));

    ASSERT_EQ(recorder.seen.size(), 4u);
    const _ScanPoint<double>* expectedPoints[] = {
        withLine->scanLine->points[0], withLine->scanLine->points[1], withLine->scanLine->points[2],
        other->scanLine->points[0]};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const ScanCursor& c = recorder.seen[i];
        EXPECT_EQ(c.set, &set);
        // The first three calls come from surface first and the fourth from second; the null slot
        // between them makes no call.
        EXPECT_EQ(c.surface, i < 3 ? first : second);
        EXPECT_EQ(c.frame, i < 3 ? withLine : other);
        EXPECT_EQ(c.point, expectedPoints[i]);
    }
}

TEST(visit, OneSurfaceWithAFrameWithoutLine) {
    DestructionLog log;
    _ScanSet<double> set(0);
    auto* surface = new _ScanSurface<double>(2);
    set.surfaces.push_back(surface);
    surface->addFrame(makeFrame("lined", 5, log));
    surface->addFrame(new _ScanFrame<double>);
    surface->completed = 1;

    int calls = 0;
    struct Counter {
        int* calls;
        void note(const ScanCursor&) { ++*calls; }
    } counter{&calls};
    KORV::ScanVisitor visitor = KORV::makeFunctor(&counter, &Counter::note);
    ScanCursor cursor;
    // The lined frame gives five points and the frame after it, which has no line, gives none, so
    // the return equals the visitor calls.
    EXPECT_EQ(set.visit(visitor, cursor), 5);
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(cursorIsEmpty(cursor));
}

TEST(visit, EmptySetAndSurfaceVisitNothing) {
    CursorRecorder recorder;
    KORV::ScanVisitor visitor = KORV::makeFunctor(&recorder, &CursorRecorder::note);
    ScanCursor cursor;
    _ScanSet<double> empty(0);
    EXPECT_EQ(empty.visit(visitor, cursor), 0);
    _ScanSurface<double> incomplete(0);  // never waits for a first frame
    // Neither an empty set nor an empty incomplete surface calls the visitor, and both return 0.
    EXPECT_EQ(incomplete.visit(visitor, cursor), 0);
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_TRUE(cursorIsEmpty(cursor));
}
