// The dialog templates of the modules, found through the current resource source.
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "Internal.h"
#include "WindowState.h"

namespace {

// Folds only ASCII capitals, so module names match without regard to case.
std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Maps each lower-case module name to its templates by id. Each template is held as a copy.
struct Store {
    std::mutex lock;
    std::map<std::string, std::map<UINT, DialogTemplate>> modules;  // by lower-case name
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

// Duplicate control ids are rejected before anything is stored, though IDC_STATIC may repeat.
// Registering the same module and id again replaces the earlier template.
void AfxRegisterDialogTemplate(const char* moduleName, const DialogTemplate& dialog) {
    if (moduleName == nullptr || *moduleName == '\0') {
        throw std::invalid_argument("AfxRegisterDialogTemplate: no module name");
    }
    std::set<int> ids;
    for (const auto& control : dialog.controls) {
        if (control.id != IDC_STATIC && !ids.insert(control.id).second) {
            throw std::invalid_argument("AfxRegisterDialogTemplate: template " +
                                        std::to_string(dialog.id) + " has control " +
                                        std::to_string(control.id) + " twice");
        }
    }
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.modules[lower(moduleName)][dialog.id] = dialog;
}

namespace mfc_detail {

// Asks GetModuleHandle about each registered name. The first module whose handle equals resource
// decides the answer, even when it lacks the id. The last error is saved and restored because the
// lookups of unloaded modules change it.
bool findTemplate(HINSTANCE resource, UINT id, DialogTemplate& found) {
    if (resource == nullptr) {
        return false;
    }
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    DWORD lastError = GetLastError();
    bool ok = false;
    for (const auto& [name, templates] : s.modules) {
        if (GetModuleHandle(name.c_str()) != resource) {
            continue;
        }
        auto it = templates.find(id);
        if (it != templates.end()) {
            found = it->second;
            ok = true;
        }
        break;
    }
    SetLastError(lastError);
    return ok;
}

}  // namespace mfc_detail
