/*
 * Tests that a _FeatScanPoint built from any _ScanPoint, including another _FeatScanPoint, copies
 * only the position and starts with deviation 0 and level 1. Its extension list is a separate
 * clone, so the copy can still find its items after the source is deleted. It is also not
 * copy-assignable.
 */
#include "FeatScanPoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "Extension.h"
#include "FeatTestSupport.h"
#include "GeoPoint.h"
#include "MathVector.h"
#include "ScanPoint.h"

namespace KORV {
namespace {

class TagItem : public ExtensionItem {
  public:
    TagItem(const GUID& id, int value) : ExtensionItem(id), tag(value) {}
    // Cloning returns a separate TagItem, so a copied extension list holds its own item with the
    // same tag.
    ExtensionItem* clone() const override { return new TagItem(*this); }
    int tag;
};

GUID guid(std::uint32_t n) {
    GUID id;
    id.Data1 = n;
    return id;
}

TEST(FeatScanPoint, CopiesThePositionWithFreshDeviationAndLevel) {
    _ScanPoint<double> source;
    source.position = _GeoPoint<double>(MathVector(1.5, -2.0, 3e6));
    const _FeatScanPoint<double> copy(source);
    EXPECT_EQ(copy.getPosition().coordinates().x, 1.5);
    EXPECT_EQ(copy.getPosition().coordinates().y, -2.0);
    EXPECT_EQ(copy.getPosition().coordinates().z, 3e6);
    EXPECT_EQ(copy.deviation, 0.0f);
    EXPECT_EQ(copy.level, 1);
    // A source without extensions gives a copy with a null list.
    EXPECT_EQ(copy.extensions, nullptr);
}

TEST(FeatScanPoint, CopyOfAFeatScanPointStartsAfreshToo) {
    _ScanPoint<double> plain;
    plain.position = _GeoPoint<double>(MathVector(4.0, 5.0, 6.0));
    _FeatScanPoint<double> source(plain);
    source.level = 100;
    source.deviation = 2.5f;

    const _FeatScanPoint<double> byCopy(source);
    // Copying through the base reference and through the class's own copy constructor both reset
    // level and deviation.
    const _FeatScanPoint<double> byBase(static_cast<const _ScanPoint<double>&>(source));
    for (const _FeatScanPoint<double>* copy : {&byCopy, &byBase}) {
        EXPECT_EQ(copy->deviation, 0.0f);
        EXPECT_EQ(copy->level, 1);
        EXPECT_EQ(copy->getPosition().coordinates().z, 6.0);
    }
}

TEST(FeatScanPoint, OwnsAnIndependentCopyOfTheExtensionList) {
    auto source = std::make_unique<_ScanPoint<double>>();
    source->extensions = new ExtensionList();
    ExtensionItem* original = source->extensions->addItem(new TagItem(guid(7), 42));

    const _FeatScanPoint<double> copy(*source);
    ASSERT_NE(copy.extensions, nullptr);
    EXPECT_NE(copy.extensions, source->extensions);
    // Finding the item after this proves the copy shares no storage with the source.
    source.reset();  // deletes the source's list and item

    // The copy serves its own item through its list.
    ExtensionItemHandle item = copy.findItem(guid(7));
    ASSERT_NE(item, nullptr);
    // A different address with the same tag shows the item was cloned.
    EXPECT_NE(item, original);
    EXPECT_EQ(static_cast<TagItem*>(item)->tag, 42);
    EXPECT_EQ(copy.extensions->size(), 1u);
}

TEST(FeatScanPoint, IsNotAssignable) {
    EXPECT_FALSE(std::is_copy_assignable<_FeatScanPoint<double>>::value);
}

}  // namespace
}  // namespace KORV
