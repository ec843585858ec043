// The test driver: queued actions, message-box answers and the records, plugged into
// the modal loop when the library is loaded.
#include <deque>
#include <mutex>

#include "mfc_driver.h"
#include "mfc_modal.h"

namespace {

// what names the action in failure messages; run is called with the innermost running dialog.
struct Action {
    std::string what;
    std::function<void(CDialog&)> run;
};

// checkText tells which answerMessageBox overload queued the answer; text is compared only when it
// is set.
struct Answer {
    int answer;
    bool checkText;
    std::string text;
};

// The ScriptError unwinds through the dialogs' code up to the test.
[[noreturn]] void fail(const std::string& text) {
    throw mfctest::ScriptError(text);
}

// The title is read only once the dialog has a window; before that the quotes are empty.
std::string describe(CDialog& dialog) {
    return "dialog " + std::to_string(dialog.templateId()) + " \"" +
           (dialog.m_hWnd != nullptr ? mfcmodal::DialogView(dialog).title() : std::string()) +
           "\"";
}

// Tells whether the box's button set offers the answer. MB_TYPEMASK drops the icon and other bits,
// so MB_YESNO|MB_ICONQUESTION with IDOK gives false. Button sets not listed here accept no answer.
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

// All queues and records sit under one mutex. Each callback lets go of it before it runs an action
// or fails, because an action may open a nested dialog whose callbacks lock it again, and
// std::mutex is not recursive.
class Driver : public mfcmodal::ModalUser {
  public:
    // The record starts with result 0, and the dialog goes on top of the running stack with its
    // index into runs.
    void opened(CDialog& dialog) override {
        std::lock_guard<std::mutex> guard(lock);
        runs.push_back(mfctest::DialogRecord{dialog.templateId(), 0});
        running.emplace_back(&dialog, runs.size() - 1);
    }

    // Searches from the innermost dialog. The index check skips entries that reset marked with -1,
    // whose records were cleared. std::next(it).base() is the forward iterator of the same
    // element, so exactly that entry is erased.
    void closed(CDialog& dialog, INT_PTR result) override {
        std::lock_guard<std::mutex> guard(lock);
        for (auto it = running.rbegin(); it != running.rend(); ++it) {
            if (it->first == &dialog) {
                if (it->second < runs.size()) {
                    runs[it->second].result = result;
                }
                running.erase(std::next(it).base());
                break;
            }
        }
    }

    // The action leaves the queue before it runs, so an action that opens a nested dialog lets
    // that dialog take the next ones. A refused input is thrown again with the action's name in
    // front, such as "setText: ...".
    void nextInput(CDialog& dialog) override {
        std::unique_lock<std::mutex> guard(lock);
        if (actions.empty()) {
            guard.unlock();
            fail("no queued action left for " + describe(dialog));
        }
        Action action = std::move(actions.front());
        actions.pop_front();
        guard.unlock();
        try {
            action.run(dialog);
        } catch (const mfcmodal::InputRefused& refused) {
            fail(action.what + ": " + refused.what());
        }
    }

    // The box is recorded before any check, so messageBoxes shows even the box that failed. An
    // answer is used up even when its check then fails. With an empty queue, only an OK-only box
    // gets IDOK.
    int messageBox(const std::string& text, const std::string& caption, UINT type) override {
        std::unique_lock<std::mutex> guard(lock);
        CDialog* active = mfcmodal::activeDialog();
        mfctest::MessageBoxRecord record{text, caption, type, 0,
                                         active != nullptr ? active->templateId() : 0};
        if (answerQueue.empty()) {
            if ((type & MB_TYPEMASK) != MB_OK) {
                boxes.push_back(record);
                guard.unlock();
                fail("message box \"" + record.text + "\" has no queued answer");
            }
            record.answer = IDOK;
            boxes.push_back(record);
            return IDOK;
        }
        Answer answer = answerQueue.front();
        answerQueue.pop_front();
        record.answer = answer.answer;
        boxes.push_back(record);
        guard.unlock();
        if (answer.checkText && answer.text != record.text) {
            fail("message box \"" + record.text + "\" where \"" + answer.text + "\" was expected");
        }
        if (!answers(type, answer.answer)) {
            fail("message box \"" + record.text + "\" has no button for the answer " +
                 std::to_string(answer.answer));
        }
        return answer.answer;
    }

    std::mutex lock;
    std::deque<Action> actions;
    std::deque<Answer> answerQueue;
    std::vector<mfctest::MessageBoxRecord> boxes;
    std::vector<mfctest::DialogRecord> runs;
    // The stack of dialogs open now, innermost last; the index is -1 once reset has dropped its
    // record.
    std::vector<std::pair<CDialog*, std::size_t>> running;  // dialog, index in runs
};

// A function-local static is built on first use, so pluggedInAtLoad does not depend on the order
// in which static objects are initialised.
Driver& driver() {
    static Driver d;
    return d;
}

// A test that links the driver runs every dialog by its script.
const bool pluggedInAtLoad = [] {
    mfcmodal::plugIn(&driver());
    return true;
}();

void queue(std::string what, std::function<void(CDialog&)> run) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.actions.push_back(Action{std::move(what), std::move(run)});
}

// The mouse on a row of a list control (scrolled into view first), or on the empty
// space below its last row.
void mouse(CDialog& dialog, int id, int row, bool below, bool twice, const std::string& what) {
    mfcmodal::DialogView view(dialog);
    const int count = static_cast<int>(view.rows(id).size());
    int y;
    if (below) {
        // For below, y is half a row under the last shown row; it fails when that falls outside
        // the list's height.
        int visible = count - view.topRow(id);
        y = CListCtrl::kHeaderHeight + visible * CListCtrl::kRowHeight + CListCtrl::kRowHeight / 2;
        if (y >= view.listRect(id).Height()) {
            fail(what + ": the list " + std::to_string(id) + " has no empty space below its rows");
        }
    } else {
        if (row < 0 || row >= count) {
            fail(what + ": the list " + std::to_string(id) + " has no row " + std::to_string(row));
        }
        // Scrolls only a list that is enabled and visible; otherwise y is worked out from the
        // current top row.
        if (view.enabled(id) && view.visible(id)) {
            static_cast<CListCtrl*>(dialog.GetDlgItem(id))->EnsureVisible(row, FALSE);
        }
        y = CListCtrl::kHeaderHeight + (row - view.topRow(id)) * CListCtrl::kRowHeight +
            CListCtrl::kRowHeight / 2;
    }
    const CPoint at(5, y);
    mfcmodal::mouseButton(dialog, id, WM_LBUTTONDOWN, at);
    mfcmodal::mouseButton(dialog, id, WM_LBUTTONUP, at);
    if (twice) {
        mfcmodal::mouseButton(dialog, id, WM_LBUTTONDBLCLK, at);
        mfcmodal::mouseButton(dialog, id, WM_LBUTTONUP, at);
    }
}

}  // namespace

namespace mfctest {

// Plugs the driver in again first, then clears everything under the lock.
void reset() {
    Driver& d = driver();
    mfcmodal::plugIn(&d);
    std::lock_guard<std::mutex> guard(d.lock);
    d.actions.clear();
    d.answerQueue.clear();
    d.boxes.clear();
    d.runs.clear();
    // Dialogs still running keep their place on the stack; their records are gone.
    for (auto& entry : d.running) {
        // closed() checks the index against the size of runs, so this marker keeps it from writing
        // into records that were cleared.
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
    queue("setText", [id, text](CDialog& dialog) { mfcmodal::typeText(dialog, id, text); });
}

void click(int id) {
    queue("click", [id](CDialog& dialog) { mfcmodal::clickButton(dialog, id); });
}

void selectItem(int id, int index) {
    queue("selectItem", [id, index](CDialog& dialog) { mfcmodal::pickEntry(dialog, id, index); });
}

// Picks the first entry whose text matches exactly, by its index. With no match it fails, naming
// the box and the dialog.
void selectString(int id, const std::string& text) {
    queue("selectString", [id, text](CDialog& dialog) {
        const std::vector<std::string> items = mfcmodal::DialogView(dialog).items(id);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == text) {
                mfcmodal::pickEntry(dialog, id, static_cast<int>(i));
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
    // row is -1 and never read when below is set.
    queue("clickBelowRows",
          [id](CDialog& dialog) { mouse(dialog, id, -1, true, false, "clickBelowRows"); });
}

void doubleClickBelowRows(int id) {
    queue("doubleClickBelowRows",
          [id](CDialog& dialog) { mouse(dialog, id, -1, true, true, "doubleClickBelowRows"); });
}

void keyDown(int id, UINT key) {
    queue("keyDown", [id, key](CDialog& dialog) { mfcmodal::keyDown(dialog, id, key); });
}

void spin(int id, int steps) {
    queue("spin", [id, steps](CDialog& dialog) { mfcmodal::spin(dialog, id, steps); });
}

void pressEnter() {
    queue("pressEnter", [](CDialog& dialog) { mfcmodal::pressEnter(dialog); });
}

void pressEscape() {
    queue("pressEscape", [](CDialog& dialog) { mfcmodal::pressEscape(dialog); });
}

void sendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    queue("sendMessage", [message, wParam, lParam](CDialog& dialog) {
        dialog.SendMessage(message, wParam, lParam);
    });
}

// The check is copied into the action and gets a view of whichever dialog runs the action.
void inspect(std::function<void(DialogView&)> check) {
    queue("inspect", [check](CDialog& dialog) {
        DialogView view(dialog);
        check(view);
    });
}

void answerMessageBox(int answer) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.answerQueue.push_back(Answer{answer, false, std::string()});
}

void answerMessageBox(int answer, const std::string& expectedText) {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.answerQueue.push_back(Answer{answer, true, expectedText});
}

std::size_t pendingActions() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.actions.size();
}

std::size_t pendingAnswers() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.answerQueue.size();
}

std::vector<MessageBoxRecord> messageBoxes() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.boxes;
}

// Works on a copy from messageBoxes, so the lock is not held while the texts are collected.
std::vector<std::string> messageTexts() {
    std::vector<std::string> texts;
    for (const auto& box : messageBoxes()) {
        texts.push_back(box.text);
    }
    return texts;
}

// A copy under the lock; a dialog still running shows result 0.
std::vector<DialogRecord> dialogsRun() {
    Driver& d = driver();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.runs;
}

CDialog* activeDialog() {
    return mfcmodal::activeDialog();
}

}  // namespace mfctest
