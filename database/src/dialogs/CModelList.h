#pragma once

#include "mfc.h"

// Messages that a list sends to its dialog, with wParam and lParam 0.
constexpr UINT WM_LIST_OPEN_ROW = WM_USER + 600;    // double-click
constexpr UINT WM_LIST_DELETE_ROW = WM_USER + 601;  // Delete key

// The report-view list of the configuration's list dialogs. It keeps the row that the
// user last clicked or moved to with the arrow keys (-1 for none), which the dialogs
// read and set as their selected row; other ways of moving the selection (Home, End,
// Page keys) do not update it.
class CModelList : public CListCtrl {
  public:
    int m_row = 0;

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeatCount, UINT flags);

    DECLARE_MESSAGE_MAP()
};
