// The controls the dialogs use: buttons, labels, edits, combo boxes, list boxes, the
// up-down control and the report-view list control.
//
// Controls of a dialog template exist while the dialog runs; GetDlgItem gives an object
// of the control's own class (cast it: static_cast<CComboBox*>(GetDlgItem(1010))), and
// DDX_Control or Create attach a member object instead.
#pragma once

#include <string>

#include "mfc_window.h"

class KORV_MFC_API CButton : public CWnd {};

// Labels and group boxes.
class KORV_MFC_API CStatic : public CWnd {};

class KORV_MFC_API CEdit : public CWnd {
  public:
    // Selects characters start to end - 1 (end -1: to the end of the text).
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void GetSel(int& start, int& end) const;
    // Longest text the user can type (0: the platform's maximum); text set by the
    // program is not cut.
    void LimitText(int maxChars = 0);
    void SetLimitText(UINT maxChars) { LimitText(static_cast<int>(maxChars)); }
    UINT GetLimitText() const;
    BOOL SetReadOnly(BOOL readOnly = TRUE);
};

// Combo box. With CBS_SORT, AddString inserts in alphabetical order without regard to
// case; InsertString never sorts. A drop-down list's window text is the selected entry.
class KORV_MFC_API CComboBox : public CWnd {
  public:
    int AddString(LPCTSTR text);                // index of the new entry
    int InsertString(int index, LPCTSTR text);  // -1 appends; CB_ERR past the end
    int DeleteString(UINT index);               // entries left, CB_ERR past the end
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;                          // CB_ERR for none
    int SetCurSel(int index);                       // -1 clears; CB_ERR (and none) past the end
    int GetLBText(int index, LPTSTR buffer) const;  // buffer must hold GetLBTextLen + 1
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    // First entry after start (-1: from the top, wrapping) that begins with text (FindString)
    // or equals it (FindStringExact), without regard to case; CB_ERR for none.
    int FindString(int start, LPCTSTR text) const;
    int FindStringExact(int start, LPCTSTR text) const;
    // Selects what FindString finds; CB_ERR (selection unchanged) for none.
    int SelectString(int start, LPCTSTR text);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
};

// List box; LBS_SORT sorts as CComboBox does. Single selection.
class KORV_MFC_API CListBox : public CWnd {
  public:
    int AddString(LPCTSTR text);
    int InsertString(int index, LPCTSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, LPTSTR buffer) const;
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int FindString(int start, LPCTSTR text) const;
    int FindStringExact(int start, LPCTSTR text) const;
    int SelectString(int start, LPCTSTR text);
};

// Up-down control. Its buddy is set by SetBuddy or, with UDS_AUTOBUDDY, is the control
// before it in the template; with UDS_SETBUDDYINT every change of the position writes
// it into the buddy's text ("%d") and GetPos reads the buddy's text. The arrows (and,
// with UDS_ARROWKEYS, the keys) step by one within the range and stop at its ends.
// The range starts as 0 to 100.
class KORV_MFC_API CSpinButtonCtrl : public CWnd {
  public:
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    // Clamped to the range; returns the previous position.
    int SetPos(int position);
    int SetPos32(int position) { return SetPos(position); }
    int GetPos() const;
    int GetPos32(BOOL* error = nullptr) const;
    CWnd* SetBuddy(CWnd* buddy);  // returns the previous buddy
    CWnd* GetBuddy() const;
};

// Report-view list control. Rows are laid out below a header of kHeaderHeight pixels,
// kRowHeight pixels each, from the top visible row; HitTest maps a point in the
// control's client area to a row. Default handling of the mouse and keys, as on the
// platform: a click selects and focuses the row under it alone (or clears the selection
// on empty space), a double-click does the same and then notifies NM_DBLCLK; Up, Down,
// Home, End, Page Up and Page Down move the focused row and select it alone; every key
// is notified as LVN_KEYDOWN first. With LVS_SINGLESEL at most one row is selected.
class KORV_MFC_API CListCtrl : public CWnd {
  public:
    static constexpr int kHeaderHeight = 20;
    static constexpr int kRowHeight = 16;

    // Creates the control as a child of the dialog with the id (WS_CHILD is implied).
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1);
    int GetColumnWidth(int column) const;
    BOOL DeleteColumn(int column);

    // Inserts a row at item (past the end: appended); returns its index, -1 on failure.
    int InsertItem(int item, LPCTSTR text);
    BOOL SetItemText(int item, int subItem, LPCTSTR text);
    CString GetItemText(int item, int subItem) const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;

    BOOL SetItemState(int item, UINT state, UINT mask);  // item -1: every row
    UINT GetItemState(int item, UINT mask) const;
    // Next row after start (-1: from the top) with all the LVNI_ states of flags.
    int GetNextItem(int start, UINT flags) const;
    UINT GetSelectedCount() const;
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& position) const;

    DWORD SetExtendedStyle(DWORD exStyle);  // returns the previous extended style
    DWORD GetExtendedStyle() const;

    // Row under the point (client coordinates), -1 for none.
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    BOOL EnsureVisible(int item, BOOL partialOk);
    int GetTopIndex() const;
    int GetCountPerPage() const;

    // Default handling (see above).
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeatCount, UINT flags);

  protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
