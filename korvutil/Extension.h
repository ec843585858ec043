#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Extension items: objects of any kind attached to toolkit data (scan
// containers, scan points), found by index or by GUID.
namespace KORV {

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

bool operator==(const GUID& a, const GUID& b);
bool operator!=(const GUID& a, const GUID& b);

// Base of every attachable item. An item is identified by its GUID; clone()
// makes the independent copy that a copied list holds.
class ExtensionItem {
  public:
    explicit ExtensionItem(const GUID& id) : id_(id) {}
    virtual ~ExtensionItem() = default;

    const GUID& getGUID() const { return id_; }
    virtual ExtensionItem* clone() const = 0;

  protected:
    ExtensionItem(const ExtensionItem&) = default;
    ExtensionItem& operator=(const ExtensionItem&) = default;

  private:
    GUID id_;
};

// Refers to an item held by a list; null when there is none.
using ExtensionItemHandle = ExtensionItem*;

// Item access of an object. The object serves its items through the list
// given to setProxy; without one it holds no items: the finders find nothing,
// the removers do nothing and addItem throws std::logic_error.
class ExtensionInterface {
  public:
    // getIndex result for a GUID that is not held.
    static constexpr unsigned NO_INDEX = ~0u;

    virtual ~ExtensionInterface();

    virtual ExtensionItemHandle findItem(unsigned index) const;
    virtual ExtensionItemHandle findItem(const GUID& id) const;
    // Takes ownership of `item` on success. A null item or a GUID already held
    // throws std::invalid_argument; the caller then keeps the item.
    virtual ExtensionItemHandle addItem(ExtensionItem* item);
    // Deletes the item; a handle not held changes nothing.
    virtual void removeItem(ExtensionItemHandle item);
    virtual void removeItem(const GUID& id);
    virtual unsigned getIndex(const GUID& id) const;

  protected:
    ExtensionInterface() = default;
    // A copy starts without a proxy: it never shares its source's items.
    ExtensionInterface(const ExtensionInterface&) {}
    ExtensionInterface& operator=(const ExtensionInterface&) { return *this; }

    void setProxy(ExtensionInterface* proxy) { proxy_ = proxy; }

  private:
    ExtensionInterface* proxy_ = nullptr;
};

// Owns its items, in the order they were added. A copy holds clones of the
// source's items and is independent of it.
class ExtensionList : public ExtensionInterface {
  public:
    // Marks the list a container embeds: not counted by freeStanding().
    struct Embedded {};

    ExtensionList();
    explicit ExtensionList(Embedded) : counted_(false) {}
    ExtensionList(const ExtensionList& other);
    ExtensionList& operator=(const ExtensionList& other);
    ~ExtensionList() override;

    ExtensionItemHandle findItem(unsigned index) const override;
    ExtensionItemHandle findItem(const GUID& id) const override;
    ExtensionItemHandle addItem(ExtensionItem* item) override;
    void removeItem(ExtensionItemHandle item) override;
    void removeItem(const GUID& id) override;
    unsigned getIndex(const GUID& id) const override;

    unsigned size() const { return static_cast<unsigned>(items_.size()); }

    // Lists alive in the process that no container embeds. Every list a scan
    // point owns is one of them, so while there are none no point has a list.
    static std::size_t freeStanding() noexcept;

  private:
    std::vector<std::unique_ptr<ExtensionItem>> items_;
    bool counted_ = true;
};

}  // namespace KORV
