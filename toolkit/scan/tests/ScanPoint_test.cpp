/*
 * Tests of _ScanPoint<double>. A default point sits at the origin with no extension list.
 * getPosition hands back a value that the caller can change without touching the point. A copy
 * made through a derived class gets its own extension list whose items are clones. The last test
 * records destructions in a DestructionLog, which shows that the source and the copy each release
 * only their own items.
 */
#include "ScanPoint.h"

#include <gtest/gtest.h>

#include <memory>

#include "ScanTestSupport.h"

namespace {

using KORV::_ScanPoint;
using scantest::CountingItem;
using scantest::DestructionLog;

// Points are copied only by derived points (the feature scan point).
class CopiedPoint : public _ScanPoint<double> {
  public:
    explicit CopiedPoint(const _ScanPoint<double>& source) : _ScanPoint<double>(source) {}
};

}  // namespace

TEST(_ScanPoint, StartsAtTheOriginWithoutItems) {
    const _ScanPoint<double> point;
    const auto position = point.getPosition();
    EXPECT_EQ(position[0], 0.0);
    EXPECT_EQ(position[1], 0.0);
    EXPECT_EQ(position[2], 0.0);
    // A point with no list at all still answers findItem with nullptr.
    EXPECT_EQ(point.extensions, nullptr);
    EXPECT_EQ(point.findItem(0u), nullptr);
}

TEST(getPosition, ReturnsACopy) {
    _ScanPoint<double> point;
    point.position.set(1.5, -2.0, 3.25);
    auto copy = point.getPosition();
    copy[0] = 99.0;
    EXPECT_EQ(point.position[0], 1.5);
    EXPECT_EQ(copy[1], -2.0);
    EXPECT_EQ(copy[2], 3.25);
}

TEST(_ScanPoint, CopyWithoutItemListHasNone) {
    _ScanPoint<double> source;
    source.position.set(4.0, 5.0, 6.0);
    const CopiedPoint copy(source);
    EXPECT_EQ(copy.extensions, nullptr);
    EXPECT_EQ(copy.getPosition()[2], 6.0);
}

TEST(_ScanPoint, CopyOwnsAnIndependentItemList) {
    DestructionLog log;
    auto source = std::make_unique<_ScanPoint<double>>();
    scantest::label(source.get(), "item", log);
    auto copy = std::make_unique<CopiedPoint>(*source);

    ASSERT_NE(copy->extensions, nullptr);
    EXPECT_NE(copy->extensions, source->extensions);
    // The copy's list serves the copy's items.
    EXPECT_NE(copy->findItem(CountingItem::id()), nullptr);
    // The clone keeps the id of CountingItem, so looking the item up through the point and through
    // the copy's own list gives the same object.
    EXPECT_EQ(copy->findItem(CountingItem::id()), copy->extensions->findItem(0u));

    // Destroying the source counts only "item". CountingItem::clone labelled the copy's item "item
    // (copy)", so a zero there shows that the copy's item survived.
    source.reset();
    EXPECT_EQ(log["item"], 1);
    EXPECT_EQ(log["item (copy)"], 0);
    EXPECT_NE(copy->findItem(CountingItem::id()), nullptr);
    copy.reset();
    EXPECT_EQ(log["item (copy)"], 1);
}
