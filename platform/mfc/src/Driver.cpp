// The test driver: queued actions, message-box answers and the records.
#include <deque>
#include <mutex>

#include "Internal.h"
#include "WindowState.h"
#include "mfc_driver.h"

using mfc_detail::Kind;
using mfc_detail::WindowState;

namespace {

// One scripted step: what names it for error messages, and run performs it on the dialog that is
// running when its turn comes.
struct Action {
    std::string what;
    std::function<void(CDialog&)> run;
};

// A queued message-box answer. When checkText is set, the box's text must equal text.
struct Answer {
    int answer;
    bool checkText;
    std::string text;
};

// All driver state lives in one object, guarded by lock. running is a stack of open dialogs, the
// innermost last, and each entry holds its index in runs so the result can be filled in on close.
struct Driver {
    std::mutex lock;
    std::deque<Action> actions;
    std::deque<Answer> answers;
    std::vector<mfctest::MessageBoxRecord> boxes;
    std::vector<mfctest::DialogRecord> runs;
    std::vector<std::pair<CDialog*, std::size_t>> running;  // dialog, index in runs
};

Driver& driver() {
    static Driver d;
    return d;
}

void queue(std::string what, std::function<void(CDialog&)> run) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.actions.push_back(Action{std::move(what), std::move(run)});
}

// The title is read only while the dialog is bound to a window, so a dialog that has not started
// can still be described.
std::string describe(const CDialog& dialog) {
    return "dialog " + std::to_string(dialog.templateId()) + " \"" +
           (dialog.m_hWnd != nullptr ? dialog.state().text : std::string()) + "\"";
}

[[noreturn]] void fail(const std::string& text) {
    throw mfctest::ScriptError(text);
}

WindowState& control(CDialog& dialog, int id, const std::string& action) {
    WindowState* c = dialog.state().child(id);
    if (c == nullptr) {
        fail(action + ": " + describe(dialog) + " has no control " + std::to_string(id));
    }
    return *c;
}

// Fails unless the control has the given kind and is both enabled and visible, just as a person
// could not use a hidden or disabled control.
WindowState& usable(CDialog& dialog, int id, Kind kind, const std::string& action) {
    WindowState& c = control(dialog, id, action);
    if (c.kind != kind) {
        fail(action + ": control " + std::to_string(id) + " of " + describe(dialog) + " is " +
             mfc_detail::aKind(c.kind) + ", not " + mfc_detail::aKind(kind));
    }
    if (!c.enabled || !c.visible) {
        fail(action + ": control " + std::to_string(id) + " of " + describe(dialog) +
             " is disabled or hidden");
    }
    return c;
}

// Accepts only the buttons that the box's type shows; any type not listed accepts no answer.
bool answers(UINT type, int answer) {
    switch (type & MB_TYPEMASK) {
        case MB_OK:
            return answer == IDOK;
        case MB_OKCANCEL:
            return answer == IDOK || answer == IDCANCEL;
        case MB_YESNO:
            return answer == IDYES || answer == IDNO;
        case MB_YESNOCANCEL:
            return answer == IDYES || answer == IDNO || answer == IDCANCEL;
        default:
            return false;
    }
}

// Turns a row number into a point inside the list and sends mouse messages there. x is fixed at 5,
// and y is the middle of the row, counted from the header below the top visible row.
void mouse(CDialog& dialog, int id, int row, bool below, bool twice, const std::string& what) {
    WindowState& list = usable(dialog, id, Kind::ListControl, what);
    auto* object = static_cast<CListCtrl*>(list.target());
    int count = static_cast<int>(list.rows.size());
    int y;
    if (below) {
        // Aims at the slot just after the last row. With topIndex 0 and 3 rows, y = header + 3.5
        // rows. It fails if that point falls outside the list's height.
        int visible = count - list.topIndex;
        y = CListCtrl::kHeaderHeight + visible * CListCtrl::kRowHeight + CListCtrl::kRowHeight / 2;
        if (y >= list.rect.Height()) {
            fail(what + ": the list " + std::to_string(id) + " has no empty space below its rows");
        }
    } else {
        if (row < 0 || row >= count) {
            fail(what + ": the list " + std::to_string(id) + " has no row " + std::to_string(row));
        }
        // Scrolling first updates topIndex, so the y computed next lands on the row as it is now
        // shown.
        object->EnsureVisible(row, FALSE);
        y = CListCtrl::kHeaderHeight + (row - list.topIndex) * CListCtrl::kRowHeight +
            CListCtrl::kRowHeight / 2;
    }
    LPARAM at = MAKELPARAM(5, static_cast<WORD>(y));
    mfc_detail::deliver(list, WM_LBUTTONDOWN, 1, at);
    mfc_detail::deliver(list, WM_LBUTTONUP, 0, at);
    // A double click follows the first down and up with a double-click and another up, as the
    // platform sends them.
    if (twice) {
        mfc_detail::deliver(list, WM_LBUTTONDBLCLK, 1, at);
        mfc_detail::deliver(list, WM_LBUTTONUP, 0, at);
    }
}

void pickEntry(CDialog& dialog, int id, int index, const std::string& what) {
    WindowState& box = control(dialog, id, what);
    // The kind is checked first so the message can say "no combo or list box". usable then checks
    // that the control is enabled and visible.
    if (box.kind != Kind::ComboBox && box.kind != Kind::ListBox) {
        fail(what + ": control " + std::to_string(id) + " is no combo or list box");
    }
    usable(dialog, id, box.kind, what);
    if (index < 0 || index >= static_cast<int>(box.entries.size())) {
        fail(what + ": box " + std::to_string(id) + " of " + describe(dialog) + " has no entry " +
             std::to_string(index));
    }
    mfc_detail::setFocus(box);
    box.curSel = index;
    // An editable combo copies the entry into its edit text before the change is announced, so the
    // handler sees the new text.
    if (box.kind == Kind::ComboBox && (box.style & 0x3) != CBS_DROPDOWNLIST) {
        box.text = box.entries[static_cast<std::size_t>(index)].text;
    }
    mfc_detail::notifyCommand(box, box.kind == Kind::ComboBox ? CBN_SELCHANGE : LBN_SELCHANGE);
}

void clickButton(CDialog& dialog, int id, const std::string& what) {
    WindowState& button = usable(dialog, id, Kind::Button, what);
    mfc_detail::setFocus(button);
    mfc_detail::notifyCommand(button, BN_CLICKED);
}

}  // namespace

namespace mfc_detail {

// Records every box with the innermost running dialog's id. With no queued answer, an OK-only box
// is answered IDOK and any other box fails. A queued answer is taken in order and recorded before
// it is checked against the text and the buttons.
int showMessageBox(const char* text, const char* caption, UINT type) {
    Driver& d = driver();
    std::unique_lock<std::mutex> guard(d.lock);
    mfctest::MessageBoxRecord record{text != nullptr ? text : "", caption != nullptr ? caption : "",
                                     type, 0, 0};
    if (!d.running.empty()) {
        record.dialogId = d.running.back().first->templateId();
    }
    if (d.answers.empty()) {
        if ((type & MB_TYPEMASK) != MB_OK) {
            // The box is recorded before failing, so messageBoxes still lists it.
            d.boxes.push_back(record);
            guard.unlock();
            fail("message box \"" + record.text + "\" has no queued answer");
        }
        record.answer = IDOK;
    } else {
        Answer answer = d.answers.front();
        d.answers.pop_front();
        record.answer = answer.answer;
        d.boxes.push_back(record);
        if (answer.checkText && answer.text != record.text) {
            guard.unlock();
            fail("message box \"" + record.text + "\" where \"" + answer.text + "\" was expected");
        }
        if (!answers(type, answer.answer)) {
            guard.unlock();
            fail("message box \"" + record.text + "\" has no button for the answer " +
                 std::to_string(answer.answer));
        }
        return answer.answer;
    }
    d.boxes.push_back(record);
    return record.answer;
}

// The run is recorded with result 0 until dialogClosed fills it in.
void dialogOpened(CDialog& dialog) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.runs.push_back(mfctest::DialogRecord{dialog.templateId(), 0});
    d.running.emplace_back(&dialog, d.runs.size() - 1);
}

void dialogClosed(CDialog& dialog, INT_PTR result) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    // Searches from the top of the stack for this dialog. An index voided by reset fails the
    // bounds check, so no record is written. std::next(it).base() turns the reverse iterator into
    // the forward one for the same entry.
    for (auto it = d.running.rbegin(); it != d.running.rend(); ++it) {
        if (it->first == &dialog) {
            if (it->second < d.runs.size()) {
                d.runs[it->second].result = result;
            }
            d.running.erase(std::next(it).base());
            break;
        }
    }
}

// Fails when the script has run out of actions. The action is popped under the lock but run
// without it: std::mutex is not recursive, and an action may reach showMessageBox or queue, which
// lock again.
void runNextAction(CDialog& dialog) {
    Driver& d = driver();
    std::unique_lock<std::mutex> guard(d.lock);
    if (d.actions.empty()) {
        guard.unlock();
        fail("no queued action left for " + describe(dialog));
    }
    Action action = std::move(d.actions.front());
    d.actions.pop_front();
    guard.unlock();
    action.run(dialog);
}

}  // namespace mfc_detail

namespace mfctest {

void reset() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.actions.clear();
    d.answers.clear();
    d.boxes.clear();
    d.runs.clear();
    // Dialogs still running keep their place on the stack; their records are gone.
    for (auto& entry : d.running) {
        entry.second = static_cast<std::size_t>(-1);
    }
}

void expectDialog(UINT templateId) {
    queue("expectDialog", [templateId](CDialog& dialog) {
        if (dialog.templateId() != templateId) {
            fail("expected dialog " + std::to_string(templateId) + ", running " + describe(dialog));
        }
    });
}

void setText(int id, const std::string& text) {
    queue("setText", [id, text](CDialog& dialog) {
        // Typing needs an enabled, visible, writable edit. The text is cut to the edit's limit
        // when there is one: limit 5 and "abcdefg" give "abcde".
        WindowState& edit = usable(dialog, id, Kind::Edit, "setText");
        if ((edit.style & ES_READONLY) != 0) {
            fail("setText: edit " + std::to_string(id) + " of " + describe(dialog) +
                 " is read-only");
        }
        mfc_detail::setFocus(edit);
        std::string typed = text;
        if (edit.limit > 0 && static_cast<int>(typed.size()) > edit.limit) {
            typed.resize(static_cast<std::size_t>(edit.limit));
        }
        edit.setText(typed);
    });
}

void click(int id) {
    queue("click", [id](CDialog& dialog) { clickButton(dialog, id, "click"); });
}

void selectItem(int id, int index) {
    queue("selectItem",
          [id, index](CDialog& dialog) { pickEntry(dialog, id, index, "selectItem"); });
}

void selectString(int id, const std::string& text) {
    queue("selectString", [id, text](CDialog& dialog) {
        // Matching is exact and case-sensitive, and the first equal entry wins. pickEntry then
        // checks the kind and usability.
        const WindowState& box = control(dialog, id, "selectString");
        for (std::size_t i = 0; i < box.entries.size(); ++i) {
            if (box.entries[i].text == text) {
                pickEntry(dialog, id, static_cast<int>(i), "selectString");
                return;
            }
        }
        fail("selectString: box " + std::to_string(id) + " of " + describe(dialog) +
             " has no entry \"" + text + "\"");
    });
}

void clickRow(int id, int row) {
    queue("clickRow",
          [id, row](CDialog& dialog) { mouse(dialog, id, row, false, false, "clickRow"); });
}

void doubleClickRow(int id, int row) {
    queue("doubleClickRow",
          [id, row](CDialog& dialog) { mouse(dialog, id, row, false, true, "doubleClickRow"); });
}

void clickBelowRows(int id) {
    queue("clickBelowRows",
          [id](CDialog& dialog) { mouse(dialog, id, -1, true, false, "clickBelowRows"); });
}

void doubleClickBelowRows(int id) {
    queue("doubleClickBelowRows",
          [id](CDialog& dialog) { mouse(dialog, id, -1, true, true, "doubleClickBelowRows"); });
}

void keyDown(int id, UINT key) {
    queue("keyDown", [id, key](CDialog& dialog) {
        WindowState& c = control(dialog, id, "keyDown");
        // Passes the control's own kind, so only enabled and visible are checked. The key is sent
        // with a repeat count of 1.
        usable(dialog, id, c.kind, "keyDown");
        mfc_detail::setFocus(c);
        mfc_detail::deliver(c, WM_KEYDOWN, key, MAKELPARAM(1, 0));
    });
}

void spin(int id, int steps) {
    queue("spin", [id, steps](CDialog& dialog) {
        WindowState& s = usable(dialog, id, Kind::UpDown, "spin");
        // A positive step moves toward upper, whatever the order of the bounds. With lower 10 and
        // upper 0, two steps from 5 give 4 and then 3. Each step rereads the position, so buddy
        // text counts, and spinSetPos clamps it.
        int direction = s.upper >= s.lower ? 1 : -1;
        for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) {
            int current = mfc_detail::spinGetPos(s, nullptr);
            mfc_detail::spinSetPos(s, current + (steps < 0 ? -direction : direction));
        }
    });
}

void pressEnter() {
    queue("pressEnter", [](CDialog& dialog) {
        WindowState& w = dialog.state();
        int id = IDOK;
        // Enter goes to a focused button, else to the first default push button, else to IDOK. A
        // disabled or hidden target swallows the key. A target id with no control still sends the
        // command, with a null handle.
        if (w.focus != nullptr && w.focus->kind == Kind::Button) {
            id = w.focus->id;
        } else {
            for (const auto& c : w.children) {
                if (c->kind == Kind::Button && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                    id = c->id;
                    break;
                }
            }
        }
        WindowState* button = w.child(id);
        if (button != nullptr && (!button->enabled || !button->visible)) {
            return;  // a disabled default button ignores Enter
        }
        mfc_detail::deliver(
            w, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
            reinterpret_cast<LPARAM>(button != nullptr ? button->handle() : nullptr));
    });
}

// Escape always sends IDCANCEL as a click, whether or not a Cancel button exists or is enabled.
void pressEscape() {
    queue("pressEscape", [](CDialog& dialog) {
        WindowState& w = dialog.state();
        WindowState* button = w.child(IDCANCEL);
        mfc_detail::deliver(
            w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
            reinterpret_cast<LPARAM>(button != nullptr ? button->handle() : nullptr));
    });
}

void sendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    queue("sendMessage", [message, wParam, lParam](CDialog& dialog) {
        dialog.SendMessage(message, wParam, lParam);
    });
}

// The view is built only when the action runs, so check sees the dialog as it is at that point in
// the script.
void inspect(std::function<void(DialogView&)> check) {
    queue("inspect", [check](CDialog& dialog) {
        DialogView view(dialog);
        check(view);
    });
}

// Answers are used in the order they are queued, one per message box shown.
void answerMessageBox(int answer) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.answers.push_back(Answer{answer, false, std::string()});
}

void answerMessageBox(int answer, const std::string& expectedText) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.answers.push_back(Answer{answer, true, expectedText});
}

std::size_t pendingActions() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.actions.size();
}

std::size_t pendingAnswers() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.answers.size();
}

std::vector<MessageBoxRecord> messageBoxes() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.boxes;
}

// Reads through messageBoxes, so it gets a copy taken under the lock.
std::vector<std::string> messageTexts() {
    std::vector<std::string> texts;
    for (const auto& box : messageBoxes()) {
        texts.push_back(box.text);
    }
    return texts;
}

std::vector<DialogRecord> dialogsRun() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.runs;
}

// Returns the innermost running dialog, or null when none is open.
CDialog* activeDialog() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.running.empty() ? nullptr : d.running.back().first;
}

// DialogView.

namespace {
// Looks a control up by id; an unknown id fails with ScriptError.
const WindowState& viewed(const CDialog& dialog, int id, const char* what) {
    WindowState* c = dialog.state().child(id);
    if (c == nullptr) {
        fail(std::string(what) + ": " + describe(dialog) + " has no control " + std::to_string(id));
    }
    return *c;
}
const WindowState& viewedKind(const CDialog& dialog, int id, Kind kind, const char* what) {
    const WindowState& c = viewed(dialog, id, what);
    // A list box is accepted where a combo box is asked for, so items and selection serve both
    // kinds.
    if (c.kind != kind && !(kind == Kind::ComboBox && c.kind == Kind::ListBox)) {
        fail(std::string(what) + ": control " + std::to_string(id) + " is " +
             mfc_detail::aKind(c.kind));
    }
    return c;
}
}  // namespace

UINT DialogView::templateId() const {
    return m_dialog->templateId();
}
std::string DialogView::title() const {
    return m_dialog->state().text;
}
bool DialogView::has(int id) const {
    return m_dialog->state().child(id) != nullptr;
}
std::string DialogView::text(int id) const {
    return viewed(*m_dialog, id, "text").windowText();
}
bool DialogView::enabled(int id) const {
    return viewed(*m_dialog, id, "enabled").enabled;
}
bool DialogView::visible(int id) const {
    return viewed(*m_dialog, id, "visible").visible;
}
DWORD DialogView::style(int id) const {
    return viewed(*m_dialog, id, "style").style;
}
// Returns 0 when nothing has focus.
int DialogView::focusId() const {
    const WindowState* focus = m_dialog->state().focus;
    return focus != nullptr ? focus->id : 0;
}
std::pair<int, int> DialogView::editSelection(int id) const {
    const WindowState& c = viewedKind(*m_dialog, id, Kind::Edit, "editSelection");
    return {c.selStart, c.selEnd};
}
std::vector<std::string> DialogView::items(int id) const {
    std::vector<std::string> texts;
    for (const auto& e : viewedKind(*m_dialog, id, Kind::ComboBox, "items").entries) {
        texts.push_back(e.text);
    }
    return texts;
}
int DialogView::selection(int id) const {
    return viewedKind(*m_dialog, id, Kind::ComboBox, "selection").curSel;
}
// The buddy's text, when it parses, wins over the stored position.
int DialogView::spinPosition(int id) const {
    return mfc_detail::spinGetPos(viewedKind(*m_dialog, id, Kind::UpDown, "spinPosition"), nullptr);
}
std::pair<int, int> DialogView::spinRange(int id) const {
    const WindowState& c = viewedKind(*m_dialog, id, Kind::UpDown, "spinRange");
    return {c.lower, c.upper};
}
// Returns 0 when no buddy was assigned.
int DialogView::buddyId(int id) const {
    const WindowState& c = viewedKind(*m_dialog, id, Kind::UpDown, "buddyId");
    return c.buddy != nullptr ? c.buddy->id : 0;
}
std::vector<std::string> DialogView::columns(int id) const {
    std::vector<std::string> headings;
    for (const auto& col : viewedKind(*m_dialog, id, Kind::ListControl, "columns").columns) {
        headings.push_back(col.heading);
    }
    return headings;
}
std::vector<int> DialogView::columnWidths(int id) const {
    std::vector<int> widths;
    for (const auto& col : viewedKind(*m_dialog, id, Kind::ListControl, "columnWidths").columns) {
        widths.push_back(col.width);
    }
    return widths;
}
std::vector<std::vector<std::string>> DialogView::rows(int id) const {
    const WindowState& c = viewedKind(*m_dialog, id, Kind::ListControl, "rows");
    std::vector<std::vector<std::string>> result;
    for (const auto& row : c.rows) {
        std::vector<std::string> texts = row.texts;
        // Pads each row with empty strings to the column count; rows longer than that keep all
        // their texts.
        texts.resize(std::max(texts.size(), c.columns.size()));
        result.push_back(std::move(texts));
    }
    return result;
}
// Lists every row with the selected state set, in ascending order.
std::vector<int> DialogView::selectedRows(int id) const {
    const WindowState& c = viewedKind(*m_dialog, id, Kind::ListControl, "selectedRows");
    std::vector<int> selected;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        if (c.rows[i].state & LVIS_SELECTED) {
            selected.push_back(static_cast<int>(i));
        }
    }
    return selected;
}
// Returns the first row carrying the focused state, or -1.
int DialogView::focusedRow(int id) const {
    const WindowState& c = viewedKind(*m_dialog, id, Kind::ListControl, "focusedRow");
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        if (c.rows[i].state & LVIS_FOCUSED) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
DWORD DialogView::extendedStyle(int id) const {
    return viewedKind(*m_dialog, id, Kind::ListControl, "extendedStyle").exStyle;
}

}  // namespace mfctest
