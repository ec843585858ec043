// The modal loop and its users: whoever answers the running dialogs.
//
// A dialog's DoModal runs its loop for one user: the scripted driver of the tests
// (mfctest, which plugs itself in when a test links it) or, with none plugged in, the
// drawn view when a display is named (mfc_view.h). With neither, the dialog ends as
// Cancel at once and a line on stderr says so.
//
// A user turns its input into the calls below, which do what the platform does with
// that input (focus, the control's own change, the notification to the dialog); they
// refuse, with InputRefused, what a person could not do: type into a read-only or
// disabled edit, click a disabled or hidden button, address a control the dialog lacks.
// DialogView reads what a person sees of a dialog.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mfc_dialog.h"

namespace mfcmodal {

class KORV_MFC_API ModalUser {
  public:
    virtual ~ModalUser();
    // The dialog's window exists (its OnInitDialog has not run yet).
    virtual void opened(CDialog& dialog);
    // The dialog's window is gone; result is what DoModal returns.
    virtual void closed(CDialog& dialog, INT_PTR result);
    // Waits for the user's next input to the dialog and delivers it.
    virtual void nextInput(CDialog& dialog) = 0;
    // Shows a message box (MB_ buttons and icon in type) and returns the answer.
    virtual int messageBox(const std::string& text, const std::string& caption, UINT type) = 0;
};

// Plugs the user in (null: nobody); returns the one plugged in before.
KORV_MFC_API ModalUser* plugIn(ModalUser* user);
KORV_MFC_API ModalUser* pluggedIn();

// The innermost running dialog, or null.
KORV_MFC_API CDialog* activeDialog();

class KORV_MFC_API InputRefused : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// Input to the running dialog, as a person gives it.
// Replaces an edit's text as typed.
KORV_MFC_API void typeText(CDialog& dialog, int id, const std::string& text);
// Clicks a push button: BN_CLICKED (IDOK and IDCANCEL run OnOK and OnCancel by default).
KORV_MFC_API void clickButton(CDialog& dialog, int id);
// Picks a combo or list box entry; a combo box then notifies CBN_SELCHANGE.
KORV_MFC_API void pickEntry(CDialog& dialog, int id, int index);
// The left button at the point of a list control's client area: WM_LBUTTONDOWN,
// WM_LBUTTONUP or WM_LBUTTONDBLCLK (a click is down and up; a double-click down, up,
// double-click, up).
KORV_MFC_API void mouseButton(CDialog& dialog, int id, UINT message, CPoint at);
// Focus to the control, then WM_KEYDOWN with the virtual key.
KORV_MFC_API void keyDown(CDialog& dialog, int id, UINT key);
// The arrows of an up-down control: steps > 0 up, < 0 down.
KORV_MFC_API void spin(CDialog& dialog, int id, int steps);
// Enter (the focused push button, else the default one, else IDOK) and Escape
// (IDCANCEL).
KORV_MFC_API void pressEnter(CDialog& dialog);
KORV_MFC_API void pressEscape(CDialog& dialog);

// What a person sees of a running dialog. Reading a control the dialog lacks, or one
// of another kind, throws InputRefused.
class KORV_MFC_API DialogView {
  public:
    explicit DialogView(CDialog& dialog) : m_dialog(&dialog) {}
    CDialog& dialog() const { return *m_dialog; }
    UINT templateId() const;
    std::string title() const;

    bool has(int id) const;
    std::string text(int id) const;  // a drop-down list: its selected entry
    bool enabled(int id) const;
    bool visible(int id) const;
    DWORD style(int id) const;
    int focusId() const;  // id of the control with the focus, 0 for none

    std::pair<int, int> editSelection(int id) const;  // start, end

    std::vector<std::string> items(int id) const;  // combo or list box entries
    int selection(int id) const;                   // -1 for none

    int spinPosition(int id) const;
    std::pair<int, int> spinRange(int id) const;  // lower, upper
    int buddyId(int id) const;                    // 0 for none

    std::vector<std::string> columns(int id) const;  // list control headings
    std::vector<int> columnWidths(int id) const;
    std::vector<std::vector<std::string>> rows(int id) const;  // texts per row and column
    std::vector<int> selectedRows(int id) const;
    int focusedRow(int id) const;  // -1 for none
    int topRow(int id) const;      // first row in view
    DWORD extendedStyle(int id) const;
    CRect listRect(int id) const;  // the list control's rectangle in the dialog, pixels

  private:
    CDialog* m_dialog;
};

}  // namespace mfcmodal
