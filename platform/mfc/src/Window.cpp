// CCmdTarget, CWnd, window state and message delivery, data exchange.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <typeinfo>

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
    return (name[0] == 'e' || name[0] == 'u' ? "an " : "a ") + name;
}

WindowState::WindowState(Kind k, int i, DWORD s, std::string t)
    : kind(k), id(i), style(s), text(std::move(t)), enabled((s & WS_DISABLED) == 0) {}

WindowState::~WindowState() {
    // Children first, so their objects are detached while the dialog still exists.
    children.clear();
    for (CWnd* object : attached) {
        object->m_hWnd = nullptr;
    }
    attached.clear();
    own.reset();
}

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
        selStart = selEnd = 0;
        if (parent != nullptr) {
            notifyCommand(*this, EN_CHANGE);
        }
    }
}

bool WindowState::focusable() const {
    if (!enabled || !visible) {
        return false;
    }
    return kind == Kind::Button || kind == Kind::Edit || kind == Kind::ComboBox ||
           kind == Kind::ListBox || kind == Kind::ListControl;
}

LRESULT deliver(WindowState& window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* target = window.target();
    if (target == nullptr) {
        return 0;
    }
    return target->WindowProc(message, wParam, lParam);
}

void notifyCommand(WindowState& control, UINT code) {
    if (control.parent == nullptr) {
        return;
    }
    deliver(*control.parent, WM_COMMAND,
            MAKEWPARAM(static_cast<WORD>(control.id), static_cast<WORD>(code)),
            reinterpret_cast<LPARAM>(control.handle()));
}

LRESULT notify(WindowState& control, NMHDR& header) {
    if (control.parent == nullptr) {
        return 0;
    }
    return deliver(*control.parent, WM_NOTIFY, static_cast<WPARAM>(control.id),
                   reinterpret_cast<LPARAM>(&header));
}

void requireKind(const WindowState& window, Kind kind, const char* call) {
    if (window.kind != kind) {
        throw std::logic_error(std::string(call) + ": control " + std::to_string(window.id) +
                               " is " + aKind(window.kind) + ", not " + aKind(kind));
    }
}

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
    static const mfc_detail::MapEntry entries[] = {{mfc_detail::MapKind::End, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const mfc_detail::MapEntry* CCmdTarget::findEntry(mfc_detail::MapKind kind, UINT message,
                                                  int id) const {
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
    return *reinterpret_cast<WindowState*>(m_hWnd);
}

void CWnd::attach(WindowState& window) {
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
    auto& list = state().attached;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_hWnd = nullptr;
}

int CWnd::GetDlgCtrlID() const {
    return state().id;
}

CWnd* CWnd::GetParent() const {
    WindowState* parent = state().parent;
    return parent != nullptr ? parent->target() : nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const {
    WindowState* c = state().child(id);
    return c != nullptr ? c->target() : nullptr;
}

DWORD CWnd::GetStyle() const {
    return state().style | (state().visible ? WS_VISIBLE : 0) | (state().enabled ? 0 : WS_DISABLED);
}

void CWnd::SetWindowText(LPCTSTR text) {
    state().setText(text != nullptr ? text : "");
}

void CWnd::GetWindowText(CString& text) const {
    text = state().windowText().c_str();
}

int CWnd::GetWindowText(LPTSTR buffer, int maxCount) const {
    if (buffer == nullptr || maxCount <= 0) {
        return 0;
    }
    std::string text = state().windowText();
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int CWnd::GetWindowTextLength() const {
    return static_cast<int>(state().windowText().size());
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
    text = childOf(*this, id, "GetDlgItemText").windowText().c_str();
    return text.GetLength();
}

int CWnd::GetDlgItemText(int id, LPTSTR buffer, int maxCount) const {
    WindowState& c = childOf(*this, id, "GetDlgItemText");
    CWnd* object = c.target();
    return object->GetWindowText(buffer, maxCount);
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    char text[16];
    if (isSigned) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    } else {
        std::snprintf(text, sizeof text, "%u", value);
    }
    SetDlgItemText(id, text);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    std::string text = childOf(*this, id, "GetDlgItemInt").windowText();
    bool ok = false;
    long long value = mfc_detail::parseInteger(text, isSigned != FALSE, &ok);
    if (translated != nullptr) {
        *translated = ok ? TRUE : FALSE;
    }
    return ok ? static_cast<UINT>(value) : 0;
}

BOOL CWnd::EnableWindow(BOOL enable) {
    WindowState& w = state();
    BOOL wasDisabled = w.enabled ? FALSE : TRUE;
    w.enabled = enable != FALSE;
    if (!w.enabled && w.parent != nullptr && w.parent->focus == &w) {
        w.parent->focus = nullptr;
    }
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return state().enabled ? TRUE : FALSE;
}

BOOL CWnd::ShowWindow(int command) {
    WindowState& w = state();
    BOOL wasVisible = w.visible ? TRUE : FALSE;
    if (command != SW_HIDE && command != SW_SHOW) {
        throw std::logic_error("ShowWindow: only SW_HIDE and SW_SHOW are offered");
    }
    w.visible = command == SW_SHOW;
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    return state().visible ? TRUE : FALSE;
}

CWnd* CWnd::SetFocus() {
    WindowState* previous = mfc_detail::setFocus(state());
    return previous != nullptr ? previous->target() : nullptr;
}

CWnd* CWnd::GetFocus() {
    CDialog* active = mfcmodal::activeDialog();
    if (active == nullptr || active->m_hWnd == nullptr) {
        return nullptr;
    }
    WindowState* focus = active->state().focus;
    return focus != nullptr ? focus->target() : nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return mfc_detail::deliver(state(), message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    WindowState& w = state();
    MSG msg{w.handle(), message, wParam, lParam, 0, {0, 0}};
    w.dialog().posted.push_back(msg);
    return TRUE;
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
    return mfc_detail::showMessageBox(text, caption != nullptr ? caption : "Error", type);
}

void CWnd::OnLButtonDown(UINT, CPoint) {}
void CWnd::OnLButtonDblClk(UINT, CPoint) {}
void CWnd::OnKeyDown(UINT, UINT, UINT) {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    using mfc_detail::MapKind;
    if (message == WM_COMMAND) {
        int id = LOWORD(wParam);
        if (const auto* e = findEntry(MapKind::Command, HIWORD(wParam), id)) {
            return e->thunk(this, wParam, lParam);
        }
        return OnCommand(wParam, lParam);
    }
    if (message == WM_NOTIFY) {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (const auto* e =
                findEntry(MapKind::Notify, header->code, static_cast<int>(header->idFrom))) {
            return e->thunk(this, wParam, lParam);
        }
        return 0;
    }
    if (const auto* e = findEntry(MapKind::Message, message, 0)) {
        return e->thunk(this, wParam, lParam);
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_SETTEXT) {
        state().setText(reinterpret_cast<const char*>(lParam));
        return TRUE;
    }
    return 0;
}

BOOL CWnd::OnCommand(WPARAM, LPARAM) {
    return FALSE;
}

CWnd* CDataExchange::PrepareCtrl(int id) {
    WindowState* c = m_pDlgWnd->state().child(id);
    if (c == nullptr) {
        throw std::logic_error("data exchange: no control " + std::to_string(id));
    }
    m_lastId = id;
    return c->target();
}

void CDataExchange::Fail() {
    if (m_lastId != 0) {
        if (WindowState* c = m_pDlgWnd->state().child(m_lastId)) {
            mfc_detail::setFocus(*c);
            if (c->kind == Kind::Edit) {
                c->selStart = 0;
                c->selEnd = static_cast<int>(c->text.size());
            }
        }
    }
    throw mfc_detail::ExchangeFailed();
}

namespace {
// Whether the object's class is the control's own (or plain CWnd).
bool fits(const CWnd& object, Kind kind) {
    if (typeid(object) == typeid(CWnd)) {
        return true;
    }
    switch (kind) {
        case Kind::Button:
            return dynamic_cast<const CButton*>(&object) != nullptr;
        case Kind::GroupBox:
        case Kind::Label:
            return dynamic_cast<const CStatic*>(&object) != nullptr;
        case Kind::Edit:
            return dynamic_cast<const CEdit*>(&object) != nullptr;
        case Kind::ComboBox:
            return dynamic_cast<const CComboBox*>(&object) != nullptr;
        case Kind::ListBox:
            return dynamic_cast<const CListBox*>(&object) != nullptr;
        case Kind::UpDown:
            return dynamic_cast<const CSpinButtonCtrl*>(&object) != nullptr;
        case Kind::ListControl:
            return dynamic_cast<const CListCtrl*>(&object) != nullptr;
        case Kind::Dialog:
            return false;
    }
    return false;
}
}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    CWnd* current = pDX->PrepareCtrl(id);
    if (!fits(control, current->state().kind)) {
        throw std::logic_error("DDX_Control: control " + std::to_string(id) + " is " +
                               mfc_detail::aKind(current->state().kind) +
                               ", which the member's class does not fit");
    }
    if (current != &control) {
        control.attach(current->state());
    }
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    CWnd* c = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        c->GetWindowText(value);
    } else {
        c->SetWindowText(value);
    }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    CWnd* c = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        CString text;
        c->GetWindowText(text);
        bool ok = false;
        long long parsed = mfc_detail::parseInteger(text.str(), true, &ok);
        if (!ok || parsed < INT32_MIN || parsed > INT32_MAX) {
            AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = static_cast<int>(parsed);
    } else {
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        c->SetWindowText(text);
    }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    CWnd* c = pDX->PrepareCtrl(id);
    mfc_detail::requireKind(c->state(), Kind::ComboBox, "DDX_CBIndex");
    auto* box = static_cast<CComboBox*>(c);
    if (pDX->m_bSaveAndValidate) {
        index = box->GetCurSel();
    } else {
        box->SetCurSel(index);
    }
}

void DDX_CBString(CDataExchange* pDX, int id, CString& value) {
    CWnd* c = pDX->PrepareCtrl(id);
    mfc_detail::requireKind(c->state(), Kind::ComboBox, "DDX_CBString");
    auto* box = static_cast<CComboBox*>(c);
    if (pDX->m_bSaveAndValidate) {
        box->GetWindowText(value);
    } else if (box->SelectString(-1, value) == CB_ERR &&
               (c->GetStyle() & 0x3) != CBS_DROPDOWNLIST) {
        box->SetWindowText(value);
    }
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index) {
    CWnd* c = pDX->PrepareCtrl(id);
    mfc_detail::requireKind(c->state(), Kind::ListBox, "DDX_LBIndex");
    auto* box = static_cast<CListBox*>(c);
    if (pDX->m_bSaveAndValidate) {
        index = box->GetCurSel();
    } else {
        box->SetCurSel(index);
    }
}
