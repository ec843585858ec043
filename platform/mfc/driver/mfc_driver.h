// Test driver of the dialogs: its own library (mfctest), linked only by tests. Loading
// it plugs it into the modal loop (mfc_modal.h) as the user of every dialog.
//
// A test queues actions before it runs a dialog. When a dialog's DoModal enters its
// loop it takes the actions in order, one at a time, each after the previous one's
// handlers returned; a dialog opened from a handler runs the following actions until
// it closes, then the outer dialog goes on with the rest. Each action acts as a user
// would: it refuses (ScriptError) to type into a read-only or disabled edit, to click a
// disabled button, or to address a control the active dialog does not have.
//
// Message boxes take their answers from a separate queue, in order. A box whose only
// button is OK is answered IDOK when no answer is queued; any other box without one,
// and a dialog whose loop finds no action left, throw ScriptError, which unwinds
// through the dialogs' code to the test.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mfc.h"
#include "mfc_modal.h"

namespace mfctest {

class KORV_MFC_API ScriptError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// Forgets queued actions and answers and every record, and plugs the driver in again
// (a test may have plugged in another user). Templates and the resource source stay.
KORV_MFC_API void reset();

// What a test sees of the active dialog (mfc_modal.h).
using DialogView = mfcmodal::DialogView;

// Actions, run by the innermost running dialog.
// Checks that the dialog running this action was made from that template.
KORV_MFC_API void expectDialog(UINT templateId);
// Replaces an edit's text as typed.
KORV_MFC_API void setText(int id, const std::string& text);
// Clicks a push button: BN_CLICKED (IDOK and IDCANCEL run OnOK and OnCancel by default).
KORV_MFC_API void click(int id);
// Picks a combo or list box entry by index or by exact text; a combo box then notifies
// CBN_SELCHANGE.
KORV_MFC_API void selectItem(int id, int index);
KORV_MFC_API void selectString(int id, const std::string& text);
// Mouse on a list control's row (scrolled into view first), or on the empty space below
// the last row: button down and up; a double-click is down, up, double-click, up.
KORV_MFC_API void clickRow(int id, int row);
KORV_MFC_API void doubleClickRow(int id, int row);
KORV_MFC_API void clickBelowRows(int id);
KORV_MFC_API void doubleClickBelowRows(int id);
// Focus to the control, then WM_KEYDOWN with the virtual key.
KORV_MFC_API void keyDown(int id, UINT key);
inline void pressDelete(int id) {
    keyDown(id, VK_DELETE);
}
// Clicks an up-down control's arrows: steps > 0 up, < 0 down.
KORV_MFC_API void spin(int id, int steps);
// Enter (the default push button, IDOK when there is none) and Escape (IDCANCEL).
KORV_MFC_API void pressEnter();
KORV_MFC_API void pressEscape();
// Sends a message to the dialog as another window would.
KORV_MFC_API void sendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Runs a check (or anything) on the dialog's current state.
KORV_MFC_API void inspect(std::function<void(DialogView&)> check);

// The next message box gets this answer; with expectedText, a box with another text
// throws ScriptError.
KORV_MFC_API void answerMessageBox(int answer);
KORV_MFC_API void answerMessageBox(int answer, const std::string& expectedText);

KORV_MFC_API std::size_t pendingActions();
KORV_MFC_API std::size_t pendingAnswers();

struct MessageBoxRecord {
    std::string text;
    std::string caption;
    UINT type;  // MB_ buttons and icon
    int answer;
    UINT dialogId;  // template of the active dialog, 0 for none
};
KORV_MFC_API std::vector<MessageBoxRecord> messageBoxes();
KORV_MFC_API std::vector<std::string> messageTexts();

struct DialogRecord {
    UINT templateId;
    INT_PTR result;  // DoModal's result; 0 while it runs
};
// Every dialog run since reset, in the order they opened.
KORV_MFC_API std::vector<DialogRecord> dialogsRun();

// The innermost running dialog, or null.
KORV_MFC_API CDialog* activeDialog();

}  // namespace mfctest
