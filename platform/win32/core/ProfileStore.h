// The application profile: sections of keys with text values, filled by the host or
// a test. Sections and keys are compared without regard to case.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "core/Status.h"

namespace win32core {

class ProfileStore {
  public:
    static ProfileStore& instance();

    void set(const std::string& section, const std::string& key, const std::string& value);
    // False when the section has no such key.
    bool get(const std::string& section, const std::string& key, std::string& value) const;
    void clear();

  private:
    ProfileStore() = default;

    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

}  // namespace win32core
