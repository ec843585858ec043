// The registry as the run-time reads it: keys below the predefined roots with typed
// values, filled by the host or a test, opened and queried read-only. Key paths and
// value names are compared without regard to case.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/Status.h"
#include "win32_registry.h"

namespace win32core {

class RegistryStore {
  public:
    static RegistryStore& instance();

    // Stores a value; the key and every key above it exist afterwards. Throws
    // std::invalid_argument for a root that is not predefined.
    void setValue(HKEY root, const std::string& subKey, const std::string& valueName, DWORD type,
                  std::vector<BYTE> data);
    void clear();

    Status openKey(HKEY parent, const char* subKey, DWORD options, REGSAM desired, HKEY& out);
    Status queryValue(HKEY key, const char* valueName, const DWORD* reserved, DWORD* type,
                      BYTE* data, DWORD* dataSize);
    Status closeKey(HKEY key);

  private:
    struct Value {
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    struct OpenKey {
        std::string path;
        REGSAM access = 0;
    };

    RegistryStore() = default;
    // The folded path of a root with a sub-key appended; false for an unknown root.
    static bool rootPath(HKEY root, std::string& path);
    static std::string appended(const std::string& path, const std::string& subKey);
    // The path and access behind an open or predefined key; false for an unknown key.
    bool keyOf(HKEY key, OpenKey& out) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, Value>> keys_;
    std::map<std::uintptr_t, OpenKey> open_;
    std::uintptr_t next_ = 0x2000;
};

}  // namespace win32core
