// CDialog: modal dialogs built from the dialog templates of the current resource
// source (mfc_app.h).
//
// DoModal creates the dialog and its template's controls, runs OnInitDialog and then
// the modal loop: the next input of the loop's user (mfc_modal.h), until EndDialog;
// with no user it ends as Cancel. It returns the EndDialog result, or -1 when the
// template is not found in the current resource source (a line on stderr says which).
// Escape and Enter reach the dialog as IDCANCEL and the default button's id.
#pragma once

#include "mfc_controls.h"
#include "mfc_window.h"

class KORV_MFC_API CDialog : public CWnd {
  public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // Ends the modal loop once the running handler returns; DoModal returns result.
    void EndDialog(int result);

    // Base: returns TRUE (focus to the first enabled control). Return FALSE when the
    // override set the focus itself.
    virtual BOOL OnInitDialog();
    // Base: EndDialog(IDOK).
    virtual void OnOK();
    // Base: EndDialog(IDCANCEL).
    virtual void OnCancel();

    // Focus to the control; an edit gets its whole text selected.
    void GotoDlgCtrl(CWnd* control);

    UINT templateId() const { return m_templateId; }

  protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    UINT m_templateId;
    CWnd* m_parent;
};
