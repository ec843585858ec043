/*
 * Tests the scan frame synchronisation object. A new object has recorded nothing, lineAttached()
 * keeps a count and a last value for each object, and the state query refuses objects that the
 * creator did not make.
 */
#include "ScanFrameSync.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "ScanSyncTesting.h"
#include "ThrowAssert.h"

namespace {

using KORV::ScanFrameSyncCreator;
using KORV::ScanFrameSyncInterface;
using KORV::scanFrameSyncState;

// Implements the interface but is not made by ScanFrameSyncCreator, so scanFrameSyncState must
// reject it.
class ForeignFrameSync : public ScanFrameSyncInterface {
  public:
    void lineAttached(int) override {}
};

}  // namespace

TEST(ScanFrameSyncCreator, NewObjectHasSeenNothing) {
    std::unique_ptr<ScanFrameSyncInterface> sync(ScanFrameSyncCreator(nullptr));
    ASSERT_NE(sync, nullptr);
    const auto state = scanFrameSyncState(sync.get());
    EXPECT_EQ(state.lineAttachedCalls, 0u);
    EXPECT_EQ(state.lineSource, 0);
}

TEST(lineAttached, RecordsTheProducerOfEachObject) {
    std::unique_ptr<ScanFrameSyncInterface> read(ScanFrameSyncCreator(nullptr));
    std::unique_ptr<ScanFrameSyncInterface> copy(ScanFrameSyncCreator(nullptr));
    read->lineAttached(3);
    copy->lineAttached(1);
    EXPECT_EQ(scanFrameSyncState(read.get()).lineSource, 3);
    EXPECT_EQ(scanFrameSyncState(read.get()).lineAttachedCalls, 1u);
    EXPECT_EQ(scanFrameSyncState(copy.get()).lineSource, 1);
    // A second call replaces the recorded value and raises the count: 1 then 3 leaves lineSource 3
    // and two calls.
    copy->lineAttached(3);
    EXPECT_EQ(scanFrameSyncState(copy.get()).lineSource, 3);
    EXPECT_EQ(scanFrameSyncState(copy.get()).lineAttachedCalls, 2u);
}

TEST(scanFrameSyncState, RejectsForeignObjects) {
    ForeignFrameSync foreign;
    korvtest::expectThrowWhat<std::invalid_argument>(
        [&] { scanFrameSyncState(&foreign); },
        "not a scan frame synchronisation object of korvscan");
}
