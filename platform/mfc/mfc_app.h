// The application object, the module state (the current resource source) and message
// boxes.
#pragma once

#include "mfc_string.h"
#include "mfc_types.h"

class KORV_MFC_API CWinApp {
  public:
    // The object constructed last (and not yet destroyed) is the application.
    explicit CWinApp(LPCTSTR appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The application's stored settings: the profile store of the Windows layer
    // (GetProfileString), section and entry without regard to case.
    CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
    // The decimal value of the stored text; defaultValue when absent or no number.
    UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);

    LPCTSTR m_pszAppName;

  private:
    CString m_appName;
    CWinApp* m_previous;
};

// The application, or null when none was constructed.
KORV_MFC_API CWinApp* AfxGetApp();
KORV_MFC_API LPCTSTR AfxGetAppName();

// The module state: the instance of the program and the current resource source, where
// DoModal looks for its templates (at first the program's own module).
struct AFX_MODULE_STATE {
    HINSTANCE m_hCurrentInstanceHandle;
    HINSTANCE m_hCurrentResourceHandle;
};
KORV_MFC_API AFX_MODULE_STATE* AfxGetModuleState();
KORV_MFC_API HINSTANCE AfxGetInstanceHandle();
KORV_MFC_API HINSTANCE AfxGetResourceHandle();
KORV_MFC_API void AfxSetResourceHandle(HINSTANCE resource);

// Makes the module the resource source for a scope and restores the previous one.
class AfxResourceScope {
  public:
    explicit AfxResourceScope(HINSTANCE resource) : m_previous(AfxGetResourceHandle()) {
        AfxSetResourceHandle(resource);
    }
    ~AfxResourceScope() { AfxSetResourceHandle(m_previous); }
    AfxResourceScope(const AfxResourceScope&) = delete;
    AfxResourceScope& operator=(const AfxResourceScope&) = delete;

  private:
    HINSTANCE m_previous;
};

// A message box owned by the active dialog, captioned with the application's name.
// The modal loop's user answers it (mfc_modal.h); with nobody to, it takes its
// cancelling button.
KORV_MFC_API int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
