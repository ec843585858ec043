/*
 * Tests ExtensionList and ExtensionInterface with a counted item type. ExtensionList takes
 * ownership of the items it adds and deletes them when they are removed, replaced by assignment,
 * or when the list is destroyed. It copies by cloning each item, and lookups run by position or by
 * GUID. ExtensionInterface serves the same calls through a proxy list that its subclass sets;
 * without one it holds nothing and refuses additions. liveItems tracks ValueItem objects so the
 * tests can see each clone and each delete.
 */
#include "Extension.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>

namespace {

// Ids for different n differ in Data1 and in the last byte of Data4.
KORV::GUID guid(std::uint32_t n) {
    KORV::GUID id;
    id.Data1 = n;
    id.Data4[7] = static_cast<std::uint8_t>(n);
    return id;
}

// Number of ValueItem objects alive. All tests share it, so each test that checks it sets it to 0
// first.
int liveItems = 0;

class ValueItem : public KORV::ExtensionItem {
  public:
    ValueItem(const KORV::GUID& id, int v) : ExtensionItem(id), value(v) { ++liveItems; }
    ValueItem(const ValueItem& other) : ExtensionItem(other), value(other.value) { ++liveItems; }
    ~ValueItem() override { --liveItems; }
    // Goes through the copy constructor, so every clone a list makes raises liveItems.
    ValueItem* clone() const override { return new ValueItem(*this); }

    int value;
};

// Valid only because every item these tests add is a ValueItem.
int valueOf(KORV::ExtensionItemHandle h) {
    return static_cast<ValueItem*>(h)->value;
}

// An object that serves its items through an embedded list, as the scan
// containers do.
class Holder : public KORV::ExtensionInterface {
  public:
    Holder() { setProxy(&list_); }
    // The proxy is set again after the base copy, so the copy serves its own list_;
    // ServesItemsThroughItsProxy relies on this.
    Holder(const Holder& other) : ExtensionInterface(other), list_(other.list_) {
        setProxy(&list_);
    }

  private:
    KORV::ExtensionList list_;
};

// Sets no proxy.
class Bare : public KORV::ExtensionInterface {};

}  // namespace

TEST(GUID, ComparesEveryPart) {
    KORV::GUID a = guid(1), b = guid(1);
    EXPECT_TRUE(a == b);
    b.Data4[3] = 9;
    EXPECT_TRUE(a != b);
    b = a;
    b.Data3 = 2;
    EXPECT_FALSE(a == b);
}

TEST(ExtensionList, FindsItemsByIndexAndGuid) {
    KORV::ExtensionList list;
    KORV::ExtensionItemHandle first = list.addItem(new ValueItem(guid(1), 10));
    KORV::ExtensionItemHandle second = list.addItem(new ValueItem(guid(2), 20));

    EXPECT_EQ(list.findItem(0u), first);
    EXPECT_EQ(list.findItem(1u), second);
    EXPECT_EQ(list.findItem(2u), nullptr);
    EXPECT_EQ(list.findItem(guid(2)), second);
    EXPECT_EQ(list.findItem(guid(3)), nullptr);
    EXPECT_EQ(list.getIndex(guid(2)), 1u);
    EXPECT_EQ(list.getIndex(guid(3)), KORV::ExtensionInterface::NO_INDEX);
}

TEST(ExtensionList, RemovesAndDeletesItems) {
    liveItems = 0;
    {
        KORV::ExtensionList list;
        KORV::ExtensionItemHandle first = list.addItem(new ValueItem(guid(1), 10));
        list.addItem(new ValueItem(guid(2), 20));
        list.addItem(new ValueItem(guid(3), 30));

        // Removing the first item shifts the rest down: guid(2) moves from index 1 to 0.
        list.removeItem(first);
        EXPECT_EQ(liveItems, 2);
        EXPECT_EQ(list.getIndex(guid(2)), 0u);
        list.removeItem(guid(3));
        EXPECT_EQ(liveItems, 1);
        list.removeItem(guid(3));  // not held: nothing happens
        // A stack item that the list never held. It is counted in liveItems, which is why the
        // count reads 2 with one item in the list, and 0 once it and the list go out of scope.
        ValueItem stranger(guid(4), 40);
        list.removeItem(&stranger);
        EXPECT_EQ(list.size(), 1u);
        EXPECT_EQ(liveItems, 2);
    }
    EXPECT_EQ(liveItems, 0);
}

TEST(ExtensionList, RejectsNullAndHeldGuids) {
    KORV::ExtensionList list;
    list.addItem(new ValueItem(guid(1), 10));
    EXPECT_THROW(list.addItem(nullptr), std::invalid_argument);
    ValueItem twin(guid(1), 11);  // the caller keeps a rejected item
    EXPECT_THROW(list.addItem(&twin), std::invalid_argument);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(valueOf(list.findItem(guid(1))), 10);
}

TEST(ExtensionList, CopyIsIndependent) {
    liveItems = 0;
    auto* source = new KORV::ExtensionList;
    source->addItem(new ValueItem(guid(1), 10));
    source->addItem(new ValueItem(guid(2), 20));

    // The copy clones both items: 2 originals plus 2 clones make 4 alive.
    KORV::ExtensionList copy(*source);
    EXPECT_EQ(liveItems, 4);
    ASSERT_NE(copy.findItem(guid(1)), source->findItem(guid(1)));
    static_cast<ValueItem*>(copy.findItem(guid(1)))->value = 99;
    EXPECT_EQ(valueOf(source->findItem(guid(1))), 10);
    source->removeItem(guid(2));
    EXPECT_EQ(valueOf(copy.findItem(guid(2))), 20);
    delete source;
    EXPECT_EQ(valueOf(copy.findItem(guid(1))), 99);

    KORV::ExtensionList assigned;
    assigned.addItem(new ValueItem(guid(7), 70));
    // Before this, 3 items are alive: copy's two and guid(7). The assignment deletes guid(7) and
    // clones copy's two, giving 4.
    assigned = copy;
    EXPECT_EQ(assigned.findItem(guid(7)), nullptr);
    EXPECT_EQ(valueOf(assigned.findItem(1u)), 20);
    EXPECT_EQ(liveItems, 4);
}

TEST(ExtensionList, CountsTheListsThatNoContainerEmbeds) {
    const std::size_t before = KORV::ExtensionList::freeStanding();
    {
        KORV::ExtensionList made;
        EXPECT_EQ(KORV::ExtensionList::freeStanding(), before + 1);
        auto* copied = new KORV::ExtensionList(made);
        EXPECT_EQ(KORV::ExtensionList::freeStanding(), before + 2);
        // Built with the Embedded tag, so it is not counted.
        KORV::ExtensionList embedded{KORV::ExtensionList::Embedded{}};
        embedded = made;  // an assigned list is still the one it was
        EXPECT_EQ(KORV::ExtensionList::freeStanding(), before + 2);
        delete copied;
        EXPECT_EQ(KORV::ExtensionList::freeStanding(), before + 1);
    }
    EXPECT_EQ(KORV::ExtensionList::freeStanding(), before);
}

TEST(ExtensionInterface, ServesItemsThroughItsProxy) {
    Holder holder;
    KORV::ExtensionInterface& items = holder;
    KORV::ExtensionItemHandle h = items.addItem(new ValueItem(guid(5), 50));
    EXPECT_EQ(items.findItem(0u), h);
    EXPECT_EQ(items.findItem(guid(5)), h);
    EXPECT_EQ(items.getIndex(guid(5)), 0u);

    Holder copy(holder);  // the copy has its own items
    EXPECT_NE(copy.findItem(guid(5)), h);
    items.removeItem(h);
    EXPECT_EQ(items.findItem(guid(5)), nullptr);
    EXPECT_EQ(valueOf(copy.findItem(guid(5))), 50);
}

TEST(ExtensionInterface, WithoutProxyHoldsNothing) {
    Bare bare;
    EXPECT_EQ(bare.findItem(0u), nullptr);
    EXPECT_EQ(bare.findItem(guid(1)), nullptr);
    EXPECT_EQ(bare.getIndex(guid(1)), KORV::ExtensionInterface::NO_INDEX);
    bare.removeItem(guid(1));
    ValueItem item(guid(1), 1);
    // The item is on the stack because a refused item stays the caller's.
    EXPECT_THROW(bare.addItem(&item), std::logic_error);
}
