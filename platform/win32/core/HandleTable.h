// The process's handle table: handle values to the objects they reference, with the
// access granted to each handle. Values are multiples of 4 and never reused, so a
// stale handle fails instead of reaching a newer object. Guarded by the kernel lock.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Objects.h"

namespace win32core {

struct HandleEntry {
    std::shared_ptr<HandleTarget> target;
    DWORD access = 0;
};

class HandleTable {
  public:
    HANDLE insert(std::shared_ptr<HandleTarget> target, DWORD access);
    // Null for a value that is not an open handle.
    const HandleEntry* find(HANDLE handle) const;
    // The removed entry's target, or null.
    std::shared_ptr<HandleTarget> remove(HANDLE handle);
    // Empties the table; the targets are returned to be released outside the lock.
    std::vector<std::shared_ptr<HandleTarget>> clear();
    int countReferencing(const HandleTarget* target) const;
    template <class Target>
    int countOf(const std::string& name) const;

  private:
    std::unordered_map<std::uintptr_t, HandleEntry> entries_;
    std::uintptr_t next_ = 0x100;
};

template <class Target>
int HandleTable::countOf(const std::string& name) const {
    int count = 0;
    for (const auto& entry : entries_) {
        auto* object = dynamic_cast<const Target*>(entry.second.target.get());
        if (object != nullptr && object->name() == name) {
            ++count;
        }
    }
    return count;
}

}  // namespace win32core
