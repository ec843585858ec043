// The module state and message boxes.
#include <stdexcept>

#include "Internal.h"

namespace {

// The current resource source; at first the program's own module.
HINSTANCE& resourceSource() {
    static HINSTANCE source = GetModuleHandle(nullptr);
    return source;
}

}  // namespace

HINSTANCE AfxGetResourceHandle() {
    return resourceSource();
}

void AfxSetResourceHandle(HINSTANCE resource) {
    if (resource == nullptr) {
        throw std::logic_error("AfxSetResourceHandle: null module");
    }
    resourceSource() = resource;
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    return mfc_detail::showMessageBox(text, "", type);
}
