// The controls whose own methods the dialogs use: combo boxes, list boxes, the up-down
// control and the report-view list control. Buttons, labels and edits are plain CWnd.
//
// Controls of a dialog template exist while the dialog runs; GetDlgItem gives an object
// of the control's own class (cast it: static_cast<CComboBox*>(GetDlgItem(1010))), and
// Create attaches a member object instead.
#pragma once

#include <string>

#include "mfc_window.h"

// Combo box. With CBS_SORT, AddString inserts in alphabetical order without regard to
// case. A drop-down list's window text is the selected entry.
class KORV_MFC_API CComboBox : public CWnd {
  public:
    int AddString(LPCTSTR text);  // index of the new entry
    // At the index (-1: at the end), in a sorted box too, as the platform does; the
    // entry's index, CB_ERR past the end.
    int InsertString(int index, LPCTSTR text);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;     // CB_ERR for none
    int SetCurSel(int index);  // -1 clears; CB_ERR (and none) past the end
    // Throws std::logic_error for an index without an entry.
    void GetLBText(int index, CString& text) const;
    // First entry after start (-1: from the top, wrapping) that equals text without
    // regard to case; CB_ERR for none.
    int FindStringExact(int start, LPCTSTR text) const;
};

// List box; LBS_SORT sorts as CComboBox does. Single selection.
class KORV_MFC_API CListBox : public CWnd {
  public:
    int AddString(LPCTSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    // Throws std::logic_error for an index without an entry.
    void GetText(int index, CString& text) const;
};

// Up-down control. With UDS_AUTOBUDDY its buddy is the control before it in the
// template; with UDS_SETBUDDYINT every change of the position writes it into the
// buddy's text ("%d"), and the position is read from the buddy's text. The arrows step
// by one within the range and stop at its ends. The range starts as 0 to 100.
class KORV_MFC_API CSpinButtonCtrl : public CWnd {
  public:
    void SetRange(short lower, short upper);
    // Clamped to the range; returns the previous position.
    int SetPos(int position);
};

// Report-view list control. Rows are laid out below a header of kHeaderHeight pixels,
// kRowHeight pixels each, from the top visible row; HitTest maps a point in the
// control's client area to a row. Default handling of the mouse and keys, as on the
// platform: a click or a double-click selects and focuses the row under it alone (or
// clears the selection on empty space); Up, Down, Home, End, Page Up and Page Down move
// the focused row, select it alone and scroll it into view. With LVS_SINGLESEL at most
// one row is selected.
class KORV_MFC_API CListCtrl : public CWnd {
  public:
    static constexpr int kHeaderHeight = 20;
    static constexpr int kRowHeight = 16;

    // Creates the control as a child of the dialog with the id (WS_CHILD is implied).
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int InsertColumn(int column, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1);

    // Inserts a row at item (past the end: appended); returns its index, -1 on failure.
    int InsertItem(int item, LPCTSTR text);
    BOOL SetItemText(int item, int subItem, LPCTSTR text);
    BOOL DeleteAllItems();
    int GetItemCount() const;

    BOOL SetItemState(int item, UINT state, UINT mask);  // item -1: every row
    // Next row after start (-1: from the top) with all the LVNI_ states of flags.
    int GetNextItem(int start, UINT flags) const;

    DWORD SetExtendedStyle(DWORD exStyle);  // returns the previous extended style

    // Row under the point (client coordinates), -1 for none.
    int HitTest(CPoint point, UINT* flags = nullptr) const;
    BOOL EnsureVisible(int item, BOOL partialOk);

    // Default handling (see above).
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeatCount, UINT flags);

  protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
