/*
 * Implements GUID comparison, the proxy forwarding of ExtensionInterface and the item store of
 * ExtensionList. The interface's methods pass each call to the proxy set by a derived object and
 * give an empty answer without one. ExtensionList overrides them to act on its own vector of owned
 * items, found by a linear GUID scan. A process-wide counter follows counted lists through
 * construction, copy and destruction.
 */
#include "Extension.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace KORV {

// Compares field by field, with the eight Data4 bytes compared as one block.
bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}

bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}

ExtensionInterface::~ExtensionInterface() = default;

ExtensionItemHandle ExtensionInterface::findItem(unsigned index) const {
    return proxy_ != nullptr ? proxy_->findItem(index) : nullptr;
}

ExtensionItemHandle ExtensionInterface::findItem(const GUID& id) const {
    return proxy_ != nullptr ? proxy_->findItem(id) : nullptr;
}

ExtensionItemHandle ExtensionInterface::addItem(ExtensionItem* item) {
    if (proxy_ == nullptr) {
        throw std::logic_error("ExtensionInterface::addItem: no extension list");
    }
    return proxy_->addItem(item);
}

void ExtensionInterface::removeItem(ExtensionItemHandle item) {
    if (proxy_ != nullptr) {
        proxy_->removeItem(item);
    }
}

void ExtensionInterface::removeItem(const GUID& id) {
    if (proxy_ != nullptr) {
        proxy_->removeItem(id);
    }
}

unsigned ExtensionInterface::getIndex(const GUID& id) const {
    return proxy_ != nullptr ? proxy_->getIndex(id) : NO_INDEX;
}

namespace {

// Atomic so that lists can be made and destroyed on any thread; only the total is ever read.
std::atomic<std::size_t> g_freeStanding{0};

}  // namespace

ExtensionList::ExtensionList() {
    g_freeStanding.fetch_add(1, std::memory_order_relaxed);
}

// The base copy takes no proxy, and counted_ keeps its default, so a copy is counted even when its
// source is embedded.
ExtensionList::ExtensionList(const ExtensionList& other) : ExtensionInterface(other) {
    g_freeStanding.fetch_add(1, std::memory_order_relaxed);
    items_.reserve(other.items_.size());
    for (const auto& item : other.items_) {
        items_.emplace_back(item->clone());
    }
}

// Builds the full copy first and swaps only the vector, so a throwing clone() leaves this list
// unchanged and counted_ stays as it was. The temporary raises the count by one and lowers it
// again.
ExtensionList& ExtensionList::operator=(const ExtensionList& other) {
    if (this != &other) {
        ExtensionList copy(other);
        items_.swap(copy.items_);
    }
    return *this;
}

ExtensionList::~ExtensionList() {
    if (counted_) {
        g_freeStanding.fetch_sub(1, std::memory_order_relaxed);
    }
}

std::size_t ExtensionList::freeStanding() noexcept {
    return g_freeStanding.load(std::memory_order_relaxed);
}

ExtensionItemHandle ExtensionList::findItem(unsigned index) const {
    return index < items_.size() ? items_[index].get() : nullptr;
}

// getIndex returns the first match, and addItem keeps GUIDs unique, so there is at most one.
ExtensionItemHandle ExtensionList::findItem(const GUID& id) const {
    const unsigned index = getIndex(id);
    return index == NO_INDEX ? nullptr : items_[index].get();
}

ExtensionItemHandle ExtensionList::addItem(ExtensionItem* item) {
    if (item == nullptr) {
        throw std::invalid_argument("ExtensionList::addItem: null item");
    }
    // The duplicate check scans every held item, so each add takes time linear in the list size.
    if (getIndex(item->getGUID()) != NO_INDEX) {
        throw std::invalid_argument("ExtensionList::addItem: an item with this GUID is held");
    }
    items_.emplace_back(item);
    return item;
}

void ExtensionList::removeItem(ExtensionItemHandle item) {
    auto it = std::find_if(items_.begin(), items_.end(),
                           [item](const auto& held) { return held.get() == item; });
    if (it != items_.end()) {
        // Erasing the unique_ptr deletes the item and moves every later item down one index.
        items_.erase(it);
    }
}

void ExtensionList::removeItem(const GUID& id) {
    const unsigned index = getIndex(id);
    if (index != NO_INDEX) {
        items_.erase(items_.begin() + index);
    }
}

unsigned ExtensionList::getIndex(const GUID& id) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->getGUID() == id) {
            return static_cast<unsigned>(i);
        }
    }
    return NO_INDEX;
}

}  // namespace KORV
