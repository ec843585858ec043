/*
 * Keeps the profile as a map of sections to maps of keys, with both names passed through foldCase
 * on store and on lookup so that differently cased spellings reach one entry; set, get and clear
 * each take the one mutex.
 */
#include "core/ProfileStore.h"

#include "core/CaseFold.h"

namespace win32core {

ProfileStore& ProfileStore::instance() {
    // Allocated once and never deleted, so no destructor runs at exit and the store stays usable
    // during static destruction.
    static ProfileStore* store = new ProfileStore();
    return *store;
}

void ProfileStore::set(const std::string& section, const std::string& key,
                       const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The section is created on demand, and a later set of the same folded section and key
    // replaces the earlier value.
    sections_[foldCase(section)][foldCase(key)] = value;
}

bool ProfileStore::get(const std::string& section, const std::string& key,
                       std::string& value) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto sectionIt = sections_.find(foldCase(section));
    if (sectionIt == sections_.end()) {
        return false;
    }
    auto keyIt = sectionIt->second.find(foldCase(key));
    if (keyIt == sectionIt->second.end()) {
        return false;
    }
    value = keyIt->second;
    return true;
}

void ProfileStore::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    sections_.clear();
}

}  // namespace win32core
