// CCmdTarget, message maps and CWnd.
//
// A window here is headless: the framework keeps its state (text, styles, enabled,
// focus, the control's contents) and delivers messages to the C++ object attached to
// it by walking that object's message map, most derived class first. Messages a map
// does not handle get the control's default behaviour (a list control moves its
// selection, IDOK runs OnOK, ...).
//
// Using a window object without a window (before DoModal created it, after the dialog
// closed) throws std::logic_error: the platform would assert.
#pragma once

#include <string>
#include <vector>

#include "mfc_string.h"
#include "mfc_types.h"

class CCmdTarget;
class CWnd;

namespace mfc_detail {
struct WindowState;

enum class MapKind {
    Command,  // WM_COMMAND with a notification code from control id
    Message,  // any message number (ON_MESSAGE, ON_WM_...)
    End,
};

// Runs one map entry on its object; result is the message's result.
// Delivers a message to the object attached to the window.
LRESULT deliver(WindowState& window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs one map entry on its object; result is the message's result.
using MapThunk = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MapEntry {
    MapKind kind;
    UINT message;  // Message: the message; Command/Notify: the notification code
    int id;        // Command/Notify: the control id
    MapThunk thunk;
};
}  // namespace mfc_detail

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const mfc_detail::MapEntry* lpEntries;
};

class KORV_MFC_API CCmdTarget {
  public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget();

    // The entry of this object's maps (most derived first) for the message, or null.
    const mfc_detail::MapEntry* findEntry(mfc_detail::MapKind kind, UINT message, int id) const;

  protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// In the class: DECLARE_MESSAGE_MAP(). In the source:
//   BEGIN_MESSAGE_MAP(CMyDialog, CDialog)
//       ON_BN_CLICKED(7, &CMyDialog::OnAdd)
//       ON_MESSAGE(WM_USER + 600, &CMyDialog::OnRowOpened)
//   END_MESSAGE_MAP()
#define DECLARE_MESSAGE_MAP()                     \
  protected:                                      \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
        typedef theClass ThisClass;                     \
        typedef baseClass TheBaseClass;                 \
        static const mfc_detail::MapEntry entries[] = {
#define END_MESSAGE_MAP()                                                                 \
    { mfc_detail::MapKind::End, 0, 0, nullptr }                                           \
    }                                                                                     \
    ;                                                                                     \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
    return &messageMap;                                                                   \
    }

// void handler()
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CONTROL(code, id, memberFxn)                                           \
    {mfc_detail::MapKind::Command, static_cast<UINT>(code), static_cast<int>(id), \
     [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT {                               \
         (static_cast<ThisClass*>(t)->*(memberFxn))();                            \
         return 0;                                                                \
     }},
// LRESULT handler(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                            \
    {mfc_detail::MapKind::Message, static_cast<UINT>(message), 0, \
     [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {           \
         return (static_cast<ThisClass*>(t)->*(memberFxn))(w, l); \
     }},
// void OnLButtonDown(UINT flags, CPoint point), likewise OnLButtonDblClk
#define ON_WM_LBUTTONDOWN() ON_MFC_MOUSE(WM_LBUTTONDOWN, &ThisClass::OnLButtonDown)
#define ON_WM_LBUTTONDBLCLK() ON_MFC_MOUSE(WM_LBUTTONDBLCLK, &ThisClass::OnLButtonDblClk)
#define ON_MFC_MOUSE(message, memberFxn)                                                           \
    {mfc_detail::MapKind::Message, message, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {  \
         (static_cast<ThisClass*>(t)->*(memberFxn))(                                               \
             static_cast<UINT>(w), CPoint(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l))),   \
                                          static_cast<short>(HIWORD(static_cast<DWORD_PTR>(l))))); \
         return 0;                                                                                 \
     }},
// void OnKeyDown(UINT key, UINT repeatCount, UINT flags)
#define ON_WM_KEYDOWN()                                                            \
    {mfc_detail::MapKind::Message, WM_KEYDOWN, 0,                                  \
     [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                            \
         static_cast<ThisClass*>(t)->OnKeyDown(static_cast<UINT>(w),               \
                                               LOWORD(static_cast<DWORD_PTR>(l)),  \
                                               HIWORD(static_cast<DWORD_PTR>(l))); \
         return 0;                                                                 \
     }},

class KORV_MFC_API CWnd : public CCmdTarget {
  public:
    CWnd() = default;
    ~CWnd() override;

    // The window's handle; null while the object has no window.
    HWND m_hWnd = nullptr;

    CWnd* GetParent() const;
    // The control with that id in this dialog, or null.
    CWnd* GetDlgItem(int id) const;

    void SetDlgItemText(int id, LPCTSTR text);
    int GetDlgItemText(int id, CString& text) const;
    // The decimal value of the text (leading blanks, sign when isSigned, digits);
    // *translated is FALSE and the result 0 when the text holds no number.
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;

    // Returns whether the window was disabled before.
    BOOL EnableWindow(BOOL enable = TRUE);
    // SW_SHOW only: the dialogs show the list controls they make.
    BOOL ShowWindow(int command);

    // Gives this window the keyboard focus; returns the window that had it, or null.
    CWnd* SetFocus();

    // Delivers the message through this window's message map, at once, on this thread.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Default handling of the mouse and key messages; a control's override calls
    // the base class's to get it.
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeatCount, UINT flags);

    // Framework side: the window state this object is attached to (throws without one).
    mfc_detail::WindowState& state() const;
    void attach(mfc_detail::WindowState& window);
    void detach();

  protected:
    // Runs the message: the map entry, or default handling when none matches.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default handling of a message no map entry took.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Default handling of WM_COMMAND from a child control (CDialog: IDOK, IDCANCEL).
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    friend struct mfc_detail::WindowState;
    friend LRESULT mfc_detail::deliver(mfc_detail::WindowState&, UINT, WPARAM, LPARAM);
};
