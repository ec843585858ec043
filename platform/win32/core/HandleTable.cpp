/*
 * Keeps handle entries in a map keyed by the handle's numeric value. remove and clear move the
 * targets out and return them, so the caller decides when the objects die, which can be after the
 * lock is gone.
 */
#include "core/HandleTable.h"

namespace win32core {

HANDLE HandleTable::insert(std::shared_ptr<HandleTarget> target, DWORD access) {
    // Values run 0x100, 0x104, 0x108, … and only grow.
    const std::uintptr_t value = next_;
    next_ += 4;
    entries_.emplace(value, HandleEntry{std::move(target), access});
    return reinterpret_cast<HANDLE>(value);
}

const HandleEntry* HandleTable::find(HANDLE handle) const {
    auto it = entries_.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == entries_.end() ? nullptr : &it->second;
}

std::shared_ptr<HandleTarget> HandleTable::remove(HANDLE handle) {
    auto it = entries_.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == entries_.end()) {
        return nullptr;
    }
    // Moved out before erase so the caller holds what may be the last reference.
    std::shared_ptr<HandleTarget> target = std::move(it->second.target);
    entries_.erase(it);
    return target;
}

std::vector<std::shared_ptr<HandleTarget>> HandleTable::clear() {
    std::vector<std::shared_ptr<HandleTarget>> targets;
    targets.reserve(entries_.size());
    for (auto& entry : entries_) {
        targets.push_back(std::move(entry.second.target));
    }
    entries_.clear();
    return targets;
}

// Counts the open handles that share one object; duplicates of a handle each count.
int HandleTable::countReferencing(const HandleTarget* target) const {
    int count = 0;
    for (const auto& entry : entries_) {
        if (entry.second.target.get() == target) {
            ++count;
        }
    }
    return count;
}

}  // namespace win32core
