// The module state (the current resource source) and message boxes.
#pragma once

#include "mfc_types.h"

// The current resource source, where DoModal looks for its templates (at first the
// program's own module).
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

// A message box owned by the active dialog, without a caption of its own. The modal
// loop's user answers it (mfc_modal.h); with nobody to, it takes its cancelling button.
KORV_MFC_API int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
