// CDialog: building the dialog from its template and the headless modal loop.
#include <cstdio>
#include <stdexcept>

#include "Internal.h"
#include "WindowState.h"

using mfc_detail::Kind;
using mfc_detail::WindowState;

namespace {

// Maps a template's control kind to the window kind. A value outside the listed cases throws.
Kind kindOf(const DialogControl& control) {
    switch (control.kind) {
        case ControlKind::PushButton:
            return Kind::Button;
        case ControlKind::GroupBox:
            return Kind::GroupBox;
        case ControlKind::Label:
            return Kind::Label;
        case ControlKind::Edit:
            return Kind::Edit;
        case ControlKind::ComboBox:
            return Kind::ComboBox;
        case ControlKind::ListBox:
            return Kind::ListBox;
        case ControlKind::UpDown:
            return Kind::UpDown;
        case ControlKind::ListControl:
            return Kind::ListControl;
    }
    throw std::logic_error("dialog template: unknown control kind");
}

// Buttons, labels, group boxes and edits are plain windows.
std::unique_ptr<CWnd> objectFor(Kind kind) {
    switch (kind) {
        case Kind::ComboBox:
            return std::make_unique<CComboBox>();
        case Kind::ListBox:
            return std::make_unique<CListBox>();
        case Kind::UpDown:
            return std::make_unique<CSpinButtonCtrl>();
        case Kind::ListControl:
            return std::make_unique<CListCtrl>();
        default:
            break;
    }
    return std::make_unique<CWnd>();
}

// Builds the dialog window and one child per template control, in template order. Each child is
// bound to a newly made MFC object of the matching class.
std::unique_ptr<WindowState> build(const DialogTemplate& dialog) {
    auto window = std::make_unique<WindowState>(Kind::Dialog, 0, 0, dialog.title);
    window->templateId = dialog.id;
    window->unitWidth = dialog.width;
    window->unitHeight = dialog.height;
    window->fontName = dialog.fontName;
    window->fontSize = dialog.fontSize;
    for (const auto& control : dialog.controls) {
        Kind kind = kindOf(control);
        // A combo box's template text is not used as its edit text, so it starts empty. WS_CHILD
        // is added whatever the template style says.
        auto child = std::make_unique<WindowState>(kind, control.id, control.style | WS_CHILD,
                                                   kind == Kind::ComboBox ? "" : control.text);
        child->parent = window.get();
        child->units = control.units;
        child->own = objectFor(kind);
        child->own->attach(*child);
        for (const auto& item : control.items) {
            if (kind == Kind::ComboBox) {
                // Entries go through boxAdd, so a sort style orders them just as AddString would
                // at run time.
                mfc_detail::boxAdd(*child, item.c_str(), (control.style & CBS_SORT) != 0);
            } else if (kind == Kind::ListBox) {
                mfc_detail::boxAdd(*child, item.c_str(), (control.style & LBS_SORT) != 0);
            } else {
                throw std::logic_error("dialog template " + std::to_string(dialog.id) +
                                       ": control " + std::to_string(control.id) +
                                       " cannot hold entries");
            }
        }
        // An auto-buddy up-down takes the control just before it in template order, so an up-down
        // listed first gets no buddy. The pointer targets the heap WindowState, which stays put as
        // the children vector grows.
        if (kind == Kind::UpDown && (control.style & UDS_AUTOBUDDY) != 0 &&
            !window->children.empty()) {
            child->buddy = window->children.back().get();
        }
        window->children.push_back(std::move(child));
    }
    return window;
}

// Keeps the dialog on the stack of running dialogs, and tells its user, however DoModal
// leaves.
class RunGuard {
  public:
    // Registers the dialog on the driver's stack before telling the user. The destructor undoes
    // this in reverse order, even when DoModal leaves by an exception.
    RunGuard(CDialog& dialog, mfcmodal::ModalUser* user) : m_dialog(dialog), m_user(user) {
        mfc_detail::dialogOpened(dialog);
        if (m_user != nullptr) {
            m_user->opened(dialog);
        }
    }
    ~RunGuard() {
        if (m_user != nullptr) {
            m_user->closed(m_dialog, m_result);
        }
        mfc_detail::dialogClosed(m_dialog);
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    void done(INT_PTR result) { m_result = result; }

  private:
    CDialog& m_dialog;
    mfcmodal::ModalUser* m_user;
    // Stays -1 unless done is called, so a run cut short by an exception is reported as -1.
    INT_PTR m_result = -1;
};

// With nobody to answer it, the dialog gets Escape; a dialog that stays open after it
// ends as Cancel all the same.
void endUnanswered(CDialog& dialog, WindowState& window, const std::string& why) {
    // The reason comes from modalUser, through the text it fills in.
    std::fprintf(stderr,
                 "CDialog::DoModal: dialog %u \"%s\" has nobody to answer it (%s); it ends as "
                 "Cancel\n",
                 dialog.templateId(), window.text.c_str(), why.c_str());
    mfcmodal::pressEscape(dialog);
    // Escape may be ignored by an OnCancel override, so EndDialog forces the end. Without this,
    // the loop in DoModal would never stop.
    if (!window.ended) {
        dialog.EndDialog(IDCANCEL);
    }
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
    // A dialog object can run only one modal loop at a time.
    if (m_hWnd != nullptr) {
        throw std::logic_error("CDialog::DoModal: the dialog is running already");
    }
    DialogTemplate dialogTemplate;
    // Templates come from the current resource source, so AfxSetResourceHandle decides which
    // templates are found. A missing template prints a message and returns -1 without running.
    if (!mfc_detail::findTemplate(AfxGetResourceHandle(), m_templateId, dialogTemplate)) {
        std::fprintf(stderr, "CDialog::DoModal: no dialog template %u in the resource source\n",
                     m_templateId);
        return -1;
    }
    std::unique_ptr<WindowState> window = build(dialogTemplate);
    attach(*window);
    std::string nobody;
    mfcmodal::ModalUser* user = mfc_detail::modalUser(nobody);
    RunGuard run(*this, user);
    // Default focus goes to the first focusable child, and only when OnInitDialog returns nonzero
    // and has neither ended the dialog nor set focus itself.
    if (OnInitDialog() && !window->ended && window->focus == nullptr) {
        for (const auto& child : window->children) {
            if (child->focusable()) {
                mfc_detail::setFocus(*child);
                break;
            }
        }
    }
    // Each pass either takes one input from the user or ends the dialog, so the loop stops only
    // through EndDialog.
    while (!window->ended) {
        if (user == nullptr) {
            endUnanswered(*this, *window, nobody);
        } else {
            user->nextInput(*this);
        }
    }
    // The result is read before the window is destroyed. The guard is told only after the controls
    // are gone, so it reports the close last.
    INT_PTR result = window->result;
    window.reset();  // destroys the controls and detaches every object
    run.done(result);
    return result;
}

// Only marks the window; the loop in DoModal sees the flag on its next check.
void CDialog::EndDialog(int result) {
    WindowState& w = state();
    w.ended = true;
    w.result = result;
}

BOOL CDialog::OnInitDialog() {
    return TRUE;
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// A null control is ignored. An edit also gets its whole text selected: for "abc" that is 0 to 3.
void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control == nullptr) {
        return;
    }
    WindowState& w = control->state();
    mfc_detail::setFocus(w);
    if (w.kind == Kind::Edit) {
        w.selStart = 0;
        w.selEnd = static_cast<int>(w.text.size());
    }
}

// Only button clicks on IDOK and IDCANCEL are handled. They go through the virtual OnOK and
// OnCancel, so an override can keep the dialog open.
BOOL CDialog::OnCommand(WPARAM wParam, LPARAM) {
    if (HIWORD(wParam) != BN_CLICKED) {
        return FALSE;
    }
    switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return TRUE;
        case IDCANCEL:
            OnCancel();
            return TRUE;
        default:
            return FALSE;
    }
}
