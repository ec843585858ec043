// CCmdTarget, CWnd, window state and message delivery.
#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "Internal.h"
#include "WindowState.h"

namespace mfc_detail {

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Dialog:
            return "dialog";
        case Kind::Button:
            return "push button";
        case Kind::GroupBox:
            return "group box";
        case Kind::Label:
            return "label";
        case Kind::Edit:
            return "edit";
        case Kind::ComboBox:
            return "combo box";
        case Kind::ListBox:
            return "list box";
        case Kind::UpDown:
            return "up-down control";
        case Kind::ListControl:
            return "list control";
    }
    return "window";
}

std::string aKind(Kind kind) {
    std::string name = kindName(kind);
    // The article comes from the first letter, giving "an edit" and "an up-down control".
    return (name[0] == 'e' || name[0] == 'u' ? "an " : "a ") + name;
}

WindowState::WindowState(Kind k, int i, DWORD s, std::string t)
    : kind(k), id(i), style(s), text(std::move(t)), enabled((s & WS_DISABLED) == 0) {}

WindowState::~WindowState() {
    // Children first, so their objects are detached while the dialog still exists.
    children.clear();
    // Clears m_hWnd on every object still attached, so that their state() throws instead of
    // reaching freed memory.
    for (CWnd* object : attached) {
        object->m_hWnd = nullptr;
    }
    attached.clear();
    own.reset();
}

// Searches direct children only and returns the first with the id, or null.
WindowState* WindowState::child(int childId) const {
    for (const auto& c : children) {
        if (c->id == childId) {
            return c.get();
        }
    }
    return nullptr;
}

std::string WindowState::windowText() const {
    if (kind == Kind::ComboBox && (style & 0x3) == CBS_DROPDOWNLIST) {
        // The text of a drop-down list is its selected entry's text, or empty when nothing is
        // selected.
        return curSel >= 0 ? entries[static_cast<std::size_t>(curSel)].text : std::string();
    }
    return text;
}

void WindowState::setText(const std::string& newText) {
    if (kind == Kind::ComboBox && (style & 0x3) == CBS_DROPDOWNLIST) {
        // A drop-down list has no text of its own: it selects the entry with the text.
        int found = boxFind(*this, -1, newText.c_str(), true);
        curSel = found;
        return;
    }
    text = newText;
    if (kind == Kind::Edit) {
        selStart = selEnd = static_cast<int>(text.size());  // the caret after the new text
    }
}

// Labels, group boxes, up-down controls and dialogs never take focus, nor does any disabled or
// hidden window.
bool WindowState::focusable() const {
    if (!enabled || !visible) {
        return false;
    }
    return kind == Kind::Button || kind == Kind::Edit || kind == Kind::ComboBox ||
           kind == Kind::ListBox || kind == Kind::ListControl;
}

LRESULT deliver(WindowState& window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A window with no object attached swallows the message and returns 0.
    CWnd* target = window.target();
    if (target == nullptr) {
        return 0;
    }
    return target->WindowProc(message, wParam, lParam);
}

void notifyCommand(WindowState& control, UINT code) {
    // A window without a parent, such as a dialog, notifies nobody. The id goes in the low word,
    // the code in the high word, and the handle in lParam.
    if (control.parent == nullptr) {
        return;
    }
    deliver(*control.parent, WM_COMMAND,
            MAKEWPARAM(static_cast<WORD>(control.id), static_cast<WORD>(code)),
            reinterpret_cast<LPARAM>(control.handle()));
}

void requireKind(const WindowState& window, Kind kind, const char* call) {
    if (window.kind != kind) {
        throw std::logic_error(std::string(call) + ": control " + std::to_string(window.id) +
                               " is " + aKind(window.kind) + ", not " + aKind(kind));
    }
}

// Compares byte by byte after folding case, and a shorter prefix sorts first: "ab" comes before
// "ABC".
int compareNoCase(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

WindowState* setFocus(WindowState& window) {
    // Focus is recorded on the enclosing dialog, and the previous holder is returned. Whether the
    // window is focusable is not checked.
    WindowState& dialog = window.dialog();
    WindowState* previous = dialog.focus;
    dialog.focus = &window;
    return previous;
}

}  // namespace mfc_detail

using mfc_detail::Kind;
using mfc_detail::WindowState;

CCmdTarget::~CCmdTarget() = default;

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // Holds only the End entry and no base map, so findEntry's walk stops here.
    static const mfc_detail::MapEntry entries[] = {{mfc_detail::MapKind::End, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const mfc_detail::MapEntry* CCmdTarget::findEntry(mfc_detail::MapKind kind, UINT message,
                                                  int id) const {
    // Walks the object's own map and then each base map, so the most derived match wins. Message
    // entries match on the message alone, while command entries also need the control id.
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const mfc_detail::MapEntry* e = map->lpEntries; e->kind != mfc_detail::MapKind::End;
             ++e) {
            if (e->kind == kind && e->message == message &&
                (kind == mfc_detail::MapKind::Message || e->id == id)) {
                return e;
            }
        }
    }
    return nullptr;
}

CWnd::~CWnd() {
    detach();
}

WindowState& CWnd::state() const {
    if (m_hWnd == nullptr) {
        throw std::logic_error("window object used without a window");
    }
    // m_hWnd holds the address of the WindowState itself.
    return *reinterpret_cast<WindowState*>(m_hWnd);
}

void CWnd::attach(WindowState& window) {
    // Attaching to the same window again does nothing. Otherwise the object detaches first, so it
    // sits in at most one attached list.
    if (m_hWnd == window.handle()) {
        return;
    }
    detach();
    window.attached.push_back(this);
    m_hWnd = window.handle();
}

void CWnd::detach() {
    if (m_hWnd == nullptr) {
        return;
    }
    // Removes this object from the window's attached list before clearing m_hWnd, so the window's
    // destructor will not touch it.
    auto& list = state().attached;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_hWnd = nullptr;
}

CWnd* CWnd::GetParent() const {
    WindowState* parent = state().parent;
    return parent != nullptr ? parent->target() : nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const {
    WindowState* c = state().child(id);
    return c != nullptr ? c->target() : nullptr;
}

namespace {
WindowState& childOf(const CWnd& dialog, int id, const char* call) {
    WindowState* c = dialog.state().child(id);
    if (c == nullptr) {
        throw std::logic_error(std::string(call) + ": no control " + std::to_string(id));
    }
    return *c;
}
}  // namespace

void CWnd::SetDlgItemText(int id, LPCTSTR text) {
    childOf(*this, id, "SetDlgItemText").setText(text != nullptr ? text : "");
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    // Returns the length of the copied text.
    text = childOf(*this, id, "GetDlgItemText").windowText().c_str();
    return text.GetLength();
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    std::string text = childOf(*this, id, "GetDlgItemInt").windowText();
    bool ok = false;
    // An unparsable text gives 0 and *translated FALSE. A negative value wraps into UINT, so "-5"
    // read as signed returns 4294967291 with a 32-bit UINT.
    long long value = mfc_detail::parseInteger(text, isSigned != FALSE, &ok);
    if (translated != nullptr) {
        *translated = ok ? TRUE : FALSE;
    }
    return ok ? static_cast<UINT>(value) : 0;
}

BOOL CWnd::EnableWindow(BOOL enable) {
    WindowState& w = state();
    // Returns the previous disabled state. Disabling clears the parent's focus when it pointed
    // here.
    BOOL wasDisabled = w.enabled ? FALSE : TRUE;
    w.enabled = enable != FALSE;
    if (!w.enabled && w.parent != nullptr && w.parent->focus == &w) {
        w.parent->focus = nullptr;
    }
    return wasDisabled;
}

BOOL CWnd::ShowWindow(int command) {
    WindowState& w = state();
    // The previous visibility is read before any other command throws.
    BOOL wasVisible = w.visible ? TRUE : FALSE;
    if (command != SW_SHOW) {
        throw std::logic_error("ShowWindow: only SW_SHOW is offered");
    }
    w.visible = true;
    return wasVisible;
}

CWnd* CWnd::SetFocus() {
    WindowState* previous = mfc_detail::setFocus(state());
    return previous != nullptr ? previous->target() : nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return mfc_detail::deliver(state(), message, wParam, lParam);
}

void CWnd::OnLButtonDown(UINT, CPoint) {}
void CWnd::OnLButtonDblClk(UINT, CPoint) {}
void CWnd::OnKeyDown(UINT, UINT, UINT) {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    using mfc_detail::MapKind;
    // Commands are matched by notification code and control id, and an unmatched command falls to
    // OnCommand. Other messages go to message entries, then to DefWindowProc.
    if (message == WM_COMMAND) {
        int id = LOWORD(wParam);
        if (const auto* e = findEntry(MapKind::Command, HIWORD(wParam), id)) {
            return e->thunk(this, wParam, lParam);
        }
        return OnCommand(wParam, lParam);
    }
    if (const auto* e = findEntry(MapKind::Message, message, 0)) {
        return e->thunk(this, wParam, lParam);
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT, WPARAM, LPARAM) {
    return 0;
}

BOOL CWnd::OnCommand(WPARAM, LPARAM) {
    return FALSE;
}
