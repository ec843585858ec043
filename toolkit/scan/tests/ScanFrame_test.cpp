/*
 * Tests _ScanFrame<double>: its default state, the exception when no line is attached, how it owns
 * the line, auxiliary object and items it is given, and how visit walks the attached line. A frame
 * deletes a replaced or remaining line, its aux object and its items once each. visit makes one
 * visitor call per point of the line and returns their count.
 */
#include "ScanFrame.h"

#include <gtest/gtest.h>

#include <memory>

#include "ScanSyncTesting.h"
#include "ScanTestSupport.h"

namespace {

using KORV::_ScanFrame;
using KORV::_ScanLine;
using scantest::classLine;
using scantest::kNoWhat;
using scantest::messageLine;

}  // namespace

TEST(_ScanFrame, StartsWithoutLineAndWithIdentity) {
    const _ScanFrame<double> frame;
    EXPECT_EQ(frame.aux1, 0);
    EXPECT_EQ(frame.aux2, 0);
    EXPECT_EQ(frame.scanLine, nullptr);
    EXPECT_EQ(frame.auxObject, nullptr);
    // A fresh frame already has a sync interface, with no line-attached calls counted on it.
    ASSERT_NE(frame.syncInterface, nullptr);
    EXPECT_EQ(KORV::scanFrameSyncState(frame.syncInterface).lineAttachedCalls, 0u);
    for (int r = 0; r < 3; ++r) {
        // frameTransform starts as the identity in its 3 by 4 layout: ones on the diagonal, zeros
        // elsewhere, the last column included.
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(frame.frameTransform.row(r).column(c), r == c ? 1.0 : 0.0);
        }
    }
}

TEST(getScanLine, FrameWithoutLineThrows) {
    const _ScanFrame<double> frame;
    // EScanFrameNoScanLine hands no message to EScanException, which adds NO_WHAT.
    korvtest::expectThrowWhat<KORV::EScanFrameNoScanLine>(
        [&] { frame.getScanLine(); }, classLine("ETKException") + classLine("EScanException") +
                                          messageLine(kNoWhat) +
                                          classLine("EScanFrameDataException") +
                                          classLine("EScanFrameNoScanLine") + messageLine(kNoWhat));
}

TEST(setScanLine, ReplacingDeletesThePreviousLine) {
    scantest::DestructionLog log;
    _ScanFrame<double> frame;
    auto* a = new _ScanLine<double>(1);
    auto* b = new _ScanLine<double>(2);
    a->addItem(new scantest::CountingItem("a", log));
    b->addItem(new scantest::CountingItem("b", log));

    frame.setScanLine(a);
    EXPECT_EQ(frame.getScanLine(), a);
    frame.setScanLine(a);  // the same line again: kept
    EXPECT_EQ(log["a"], 0);
    EXPECT_EQ(frame.getScanLine(), a);
    // A different pointer makes the frame delete the old line and, with it, the item added to it,
    // so log["a"] goes to 1 while b's item lives on.
    frame.setScanLine(b);
    EXPECT_EQ(log["a"], 1);
    EXPECT_EQ(frame.getScanLine(), b);
    EXPECT_EQ(log["b"], 0);
}

TEST(_ScanFrame, DeletesLineAndAuxObjectOnce) {
    scantest::DestructionLog log;
    {
        _ScanFrame<double> frame;
        frame.setScanLine(new _ScanLine<double>(1));
        frame.getScanLine()->addItem(new scantest::CountingItem("line", log));
        scantest::label(frame.getScanLine()->points[0], "point", log);
        frame.auxObject = new scantest::CountingAux("aux", log);
        frame.addItem(new scantest::CountingItem("frame", log));
    }
    // Leaving the scope destroyed the frame, which destroyed its line, the line's point, the aux
    // object and the frame's own item exactly once each.
    EXPECT_EQ(log, (scantest::DestructionLog{{"aux", 1}, {"frame", 1}, {"line", 1}, {"point", 1}}));
}

TEST(visit, FrameWithoutLineCountsNothingAndLeavesTheCursor) {
    struct Counter {
        int calls = 0;
        void note(const KORV::ScanCursor&) { ++calls; }
    } counter;
    KORV::ScanVisitor visitor = KORV::makeFunctor(&counter, &Counter::note);
    _ScanFrame<double> frame;
    KORV::ScanCursor cursor;
    _ScanFrame<double> marker;
    cursor.frame = &marker;
    // Without a line, visit returns 0 and never writes cursor.frame, so the marker stays.
    EXPECT_EQ(frame.visit(visitor, cursor), 0);
    EXPECT_EQ(cursor.frame, &marker);

    frame.setScanLine(new _ScanLine<double>(2));
    cursor.frame = nullptr;
    // With a two-point line it returns 2, and cursor.frame is back to its earlier nullptr
    // afterwards.
    EXPECT_EQ(frame.visit(visitor, cursor), 2);
    EXPECT_EQ(counter.calls, 2);
    EXPECT_EQ(cursor.frame, nullptr);
}
