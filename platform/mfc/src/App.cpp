// The application object and the module state.
#include <mutex>
#include <stdexcept>

#include "Internal.h"

namespace {

std::mutex& appLock() {
    static std::mutex lock;
    return lock;
}
CWinApp* currentApp = nullptr;

AFX_MODULE_STATE& moduleState() {
    static AFX_MODULE_STATE state = [] {
        HINSTANCE program = GetModuleHandle(nullptr);
        return AFX_MODULE_STATE{program, program};
    }();
    return state;
}

}  // namespace

CWinApp::CWinApp(LPCTSTR appName) : m_appName(appName != nullptr ? appName : "") {
    m_pszAppName = m_appName;
    std::lock_guard<std::mutex> guard(appLock());
    m_previous = currentApp;
    currentApp = this;
}

CWinApp::~CWinApp() {
    std::lock_guard<std::mutex> guard(appLock());
    if (currentApp == this) {
        currentApp = m_previous;
    }
}

CString CWinApp::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) {
    if (section == nullptr || entry == nullptr) {
        throw std::logic_error("CWinApp::GetProfileString: a section and an entry are needed");
    }
    char buffer[4096];
    GetProfileStringA(section, entry, defaultValue != nullptr ? defaultValue : "", buffer,
                      sizeof buffer);
    return CString(buffer);
}

UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
    CString text = GetProfileString(section, entry, nullptr);
    bool ok = false;
    long long value = mfc_detail::parseInteger(text.str(), true, &ok);
    return static_cast<UINT>(ok ? static_cast<int>(value) : defaultValue);
}

CWinApp* AfxGetApp() {
    std::lock_guard<std::mutex> guard(appLock());
    return currentApp;
}

LPCTSTR AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_pszAppName : "";
}

AFX_MODULE_STATE* AfxGetModuleState() {
    return &moduleState();
}

HINSTANCE AfxGetInstanceHandle() {
    return moduleState().m_hCurrentInstanceHandle;
}

HINSTANCE AfxGetResourceHandle() {
    return moduleState().m_hCurrentResourceHandle;
}

void AfxSetResourceHandle(HINSTANCE resource) {
    if (resource == nullptr) {
        throw std::logic_error("AfxSetResourceHandle: null module");
    }
    moduleState().m_hCurrentResourceHandle = resource;
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    return mfc_detail::showMessageBox(text, AfxGetAppName(), type);
}
