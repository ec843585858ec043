/*
 * Serves a read-only registry from memory: setValue fills keys_, which maps folded key paths to
 * maps of folded value names, and openKey, queryValue and closeKey answer callers through handles
 * recorded in open_. The predefined roots become paths root0 to root3 and need no open, while each
 * opened key gets a fresh number from next_. All map state is guarded by mutex_, and keyOf expects
 * that lock to be held by its caller.
 */
#include "core/RegistryStore.h"

#include <cstring>
#include <stdexcept>

#include "core/CaseFold.h"

namespace win32core {

namespace {

// Rights beyond reading are refused: the store is read-only for the run-time.
constexpr REGSAM kViewFlags = 0x0100 | 0x0200;  // KEY_WOW64_64KEY, KEY_WOW64_32KEY
// openKey refuses any requested right outside this mask, and a predefined root is treated as
// opened with exactly this mask.
constexpr REGSAM kReadRights = KEY_READ | kViewFlags;

}  // namespace

RegistryStore& RegistryStore::instance() {
    static RegistryStore* store = new RegistryStore();
    return *store;
}

bool RegistryStore::rootPath(HKEY root, std::string& path) {
    const auto value = reinterpret_cast<std::uintptr_t>(root);
    // Only the four handle values 0x80000000 through 0x80000003 count as roots; e.g. 0x80000002
    // gives the path root2.
    if (value < 0x80000000u || value > 0x80000003u) {
        return false;
    }
    path = "root" + std::to_string(value - 0x80000000u);
    return true;
}

std::string RegistryStore::appended(const std::string& path, const std::string& subKey) {
    std::string result = path;
    std::size_t start = 0;
    // Using <= lets the loop run once more after a trailing separator; that empty last part is
    // then skipped by end > start.
    while (start <= subKey.size()) {
        std::size_t end = subKey.find('\\', start);
        if (end == std::string::npos) {
            end = subKey.size();
        }
        if (end > start) {
            result += '\\';
            result += foldCase(subKey.substr(start, end - start));
        }
        // After the last part, start becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return result;
}

bool RegistryStore::keyOf(HKEY key, OpenKey& out) const {
    std::string path;
    // Roots are checked first, so a root value is never looked up in open_.
    if (rootPath(key, path)) {
        out = OpenKey{path, kReadRights};
        return true;
    }
    auto it = open_.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == open_.end()) {
        return false;
    }
    out = it->second;
    return true;
}

void RegistryStore::setValue(HKEY root, const std::string& subKey, const std::string& valueName,
                             DWORD type, std::vector<BYTE> data) {
    std::string path;
    if (!rootPath(root, path)) {
        throw std::invalid_argument("win32ctl: registry root is not a predefined key");
    }
    const std::string keyPath = appended(path, subKey);
    std::lock_guard<std::mutex> lock(mutex_);
    // Records every ancestor prefix as a key, possibly with no values, so openKey can open
    // intermediate keys; e.g. root1\a\b also creates root1 and root1\a.
    for (std::size_t cut = keyPath.find('\\'); cut != std::string::npos;
         cut = keyPath.find('\\', cut + 1)) {
        keys_[keyPath.substr(0, cut)];
    }
    keys_[keyPath][foldCase(valueName)] = Value{type, std::move(data)};
}

void RegistryStore::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    keys_.clear();
    open_.clear();
}

Status RegistryStore::openKey(HKEY parent, const char* subKey, DWORD options, REGSAM desired,
                              HKEY& out) {
    // Only options 0 is accepted.
    if (options != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    if ((desired & ~kReadRights) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    OpenKey base;
    if (!keyOf(parent, base)) {
        return ERROR_INVALID_HANDLE;
    }
    const std::string path = appended(base.path, subKey != nullptr ? subKey : "");
    // An empty or separator-only subKey reopens the parent's own path, which need not be in keys_;
    // any deeper path must already have been created by setValue.
    if (path != base.path && keys_.count(path) == 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Handle numbers step by 4 from next_ and are never handed out twice, because clear does not
    // reset next_.
    const std::uintptr_t value = next_;
    next_ += 4;
    // The new handle keeps the rights that were asked for, not its parent's, and queryValue checks
    // against these.
    open_[value] = OpenKey{path, desired};
    out = reinterpret_cast<HKEY>(value);
    return kOk;
}

Status RegistryStore::queryValue(HKEY key, const char* valueName, const DWORD* reserved,
                                 DWORD* type, BYTE* data, DWORD* dataSize) {
    // A buffer without a size to read is refused before the lock is taken.
    if (reserved != nullptr || (data != nullptr && dataSize == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    OpenKey open;
    if (!keyOf(key, open)) {
        return ERROR_INVALID_HANDLE;
    }
    // A key opened without KEY_QUERY_VALUE cannot be read, even though opening it succeeded.
    if ((open.access & KEY_QUERY_VALUE) == 0) {
        return ERROR_ACCESS_DENIED;
    }
    auto keyIt = keys_.find(open.path);
    if (keyIt == keys_.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    // A null value name looks up the empty name.
    auto valueIt = keyIt->second.find(foldCase(valueName != nullptr ? valueName : ""));
    if (valueIt == keyIt->second.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    const Value& value = valueIt->second;
    const auto needed = static_cast<DWORD>(value.data.size());
    if (type != nullptr) {
        *type = value.type;
    }
    // A buffer that is too small gets the needed size and ERROR_MORE_DATA, and nothing is copied;
    // the type is still written. For example, a 10-byte value with *dataSize 8 leaves *dataSize at
    // 10.
    if (data != nullptr && *dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    if (data != nullptr && needed > 0) {
        std::memcpy(data, value.data.data(), needed);
    }
    // When data is null this is a size query, and *dataSize receives the value's length.
    if (dataSize != nullptr) {
        *dataSize = needed;
    }
    return kOk;
}

Status RegistryStore::closeKey(HKEY key) {
    std::string path;
    // Closing a predefined root always succeeds and touches nothing.
    if (rootPath(key, path)) {
        return kOk;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return open_.erase(reinterpret_cast<std::uintptr_t>(key)) > 0 ? kOk : ERROR_INVALID_HANDLE;
}

}  // namespace win32core
