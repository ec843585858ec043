// A person's input to the running dialog, as the platform turns it into messages.
#include "Internal.h"
#include "WindowState.h"

using mfc_detail::Kind;
using mfc_detail::WindowState;

namespace {

// Raises InputRefused, so the caller learns that a person could not have given this input.
[[noreturn]] void refuse(const std::string& text) {
    throw mfcmodal::InputRefused(text);
}

// Names the dialog by template id and caption. The caption is empty while the dialog has no
// window.
std::string describe(const CDialog& dialog) {
    return "dialog " + std::to_string(dialog.templateId()) + " \"" +
           (dialog.m_hWnd != nullptr ? dialog.state().text : std::string()) + "\"";
}

WindowState& control(CDialog& dialog, int id) {
    WindowState* c = dialog.state().child(id);
    if (c == nullptr) {
        refuse(describe(dialog) + " has no control " + std::to_string(id));
    }
    return *c;
}

// Refuses a control of the wrong kind, and one that is disabled or hidden, as a person could not
// use it.
WindowState& usable(CDialog& dialog, int id, Kind kind) {
    WindowState& c = control(dialog, id);
    if (c.kind != kind) {
        refuse("control " + std::to_string(id) + " of " + describe(dialog) + " is " +
               mfc_detail::aKind(c.kind) + ", not " + mfc_detail::aKind(kind));
    }
    if (!c.enabled || !c.visible) {
        refuse("control " + std::to_string(id) + " of " + describe(dialog) +
               " is disabled or hidden");
    }
    return c;
}

// WM_COMMAND BN_CLICKED from the button id (which the dialog may lack) to the dialog.
void command(WindowState& dialog, int id) {
    // A missing button sends a null handle in lParam, so the dialog still receives the command.
    WindowState* button = dialog.child(id);
    mfc_detail::deliver(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                        reinterpret_cast<LPARAM>(button != nullptr ? button->handle() : nullptr));
}

}  // namespace

namespace mfcmodal {

// Read-only edits are refused. Focus moves to the edit, and then its whole text is replaced, which
// puts the caret after it.
void typeText(CDialog& dialog, int id, const std::string& text) {
    WindowState& edit = usable(dialog, id, Kind::Edit);
    if ((edit.style & ES_READONLY) != 0) {
        refuse("edit " + std::to_string(id) + " of " + describe(dialog) + " is read-only");
    }
    mfc_detail::setFocus(edit);
    edit.setText(text);
}

void clickButton(CDialog& dialog, int id) {
    WindowState& button = usable(dialog, id, Kind::Button);
    mfc_detail::setFocus(button);
    // notifyCommand sends WM_COMMAND with BN_CLICKED and the button id to the button's parent.
    mfc_detail::notifyCommand(button, BN_CLICKED);
}

void pickEntry(CDialog& dialog, int id, int index) {
    // The kind is checked first so that usable can then be asked for the box's own kind, leaving
    // it to check only enabled and visible.
    WindowState& box = control(dialog, id);
    if (box.kind != Kind::ComboBox && box.kind != Kind::ListBox) {
        refuse("control " + std::to_string(id) + " is no combo or list box");
    }
    usable(dialog, id, box.kind);
    if (index < 0 || index >= static_cast<int>(box.entries.size())) {
        refuse("box " + std::to_string(id) + " of " + describe(dialog) + " has no entry " +
               std::to_string(index));
    }
    mfc_detail::setFocus(box);
    box.curSel = index;
    // A drop-down list has no text of its own, while other combo boxes copy the entry's text. Only
    // combo boxes are notified, so list boxes receive no notification here.
    if (box.kind == Kind::ComboBox && (box.style & 0x3) != CBS_DROPDOWNLIST) {
        box.text = box.entries[static_cast<std::size_t>(index)].text;
    }
    if (box.kind == Kind::ComboBox) {
        mfc_detail::notifyCommand(box, CBN_SELCHANGE);
    }
}

void mouseButton(CDialog& dialog, int id, UINT message, CPoint at) {
    WindowState& list = usable(dialog, id, Kind::ListControl);
    if (message != WM_LBUTTONDOWN && message != WM_LBUTTONUP && message != WM_LBUTTONDBLCLK) {
        throw std::logic_error("mouseButton: not a left-button message");
    }
    // wParam is 1 for down and double-click and 0 for up. The point is packed into 16-bit words,
    // which CListCtrl unpacks as signed. No focus is set here, since the list's handler sets it
    // itself.
    mfc_detail::deliver(list, message, message == WM_LBUTTONUP ? 0 : 1,
                        MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
}

void keyDown(CDialog& dialog, int id, UINT key) {
    WindowState& c = control(dialog, id);
    // Any usable kind may take a key. The key message carries a repeat count of 1.
    usable(dialog, id, c.kind);
    mfc_detail::setFocus(c);
    mfc_detail::deliver(c, WM_KEYDOWN, key, MAKELPARAM(1, 0));
}

void spin(CDialog& dialog, int id, int steps) {
    WindowState& s = usable(dialog, id, Kind::UpDown);
    // Steps go toward upper: with lower 10 and upper 0, the direction is -1, so spin(2) lowers the
    // position twice. The position is read anew before each step.
    int direction = s.upper >= s.lower ? 1 : -1;
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) {
        int current = mfc_detail::spinGetPos(s, nullptr);
        mfc_detail::spinSetPos(s, current + (steps < 0 ? -direction : direction));
    }
}

// The focused button wins. Otherwise the first child with BS_DEFPUSHBUTTON wins, and otherwise
// IDOK. The command is still sent when no control has that id.
void pressEnter(CDialog& dialog) {
    WindowState& w = dialog.state();
    int id = IDOK;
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
    command(w, id);
}

void pressEscape(CDialog& dialog) {
    // Always sends IDCANCEL, with no check that a cancel button exists or is enabled.
    command(dialog.state(), IDCANCEL);
}

}  // namespace mfcmodal
