/*
 * Keeps m_row in step with the user's clicks and Up/Down moves, and forwards a double-click or the
 * Delete key to the parent dialog as a message that the dialog handles at once.
 */
#include "CModelList.h"

BEGIN_MESSAGE_MAP(CModelList, CListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CModelList::OnLButtonDown(UINT flags, CPoint point) {
    // HitTest gives -1 on empty space, so a click there clears m_row.
    m_row = HitTest(point);
    CListCtrl::OnLButtonDown(flags, point);
}

void CModelList::OnLButtonDblClk(UINT flags, CPoint point) {
    m_row = HitTest(point);
    // m_row is set first because SendMessage runs the parent's handler before returning.
    GetParent()->SendMessage(WM_LIST_OPEN_ROW, 0, 0);
    CListCtrl::OnLButtonDblClk(flags, point);
}

void CModelList::OnKeyDown(UINT key, UINT repeatCount, UINT flags) {
    // The row is worked out before the base class moves the selection, starting from the last
    // selected item and clamping to the list. For example, with 5 rows, Down on row 4 stays at 4
    // and Up on row 0 stays at 0.
    if (key == VK_UP || key == VK_DOWN) {
        for (int item = GetNextItem(-1, LVNI_SELECTED); item != -1;
             item = GetNextItem(item, LVNI_SELECTED)) {
            m_row = item;
        }
        int row = key == VK_UP ? m_row - 1 : m_row + 1;
        if (row < 0) {
            ++row;
        }
        if (row > GetItemCount() - 1) {
            row = GetItemCount() - 1;
        }
        m_row = row;
    } else if (key == VK_DELETE) {
        GetParent()->SendMessage(WM_LIST_DELETE_ROW, 0, 0);
    }
    CListCtrl::OnKeyDown(key, repeatCount, flags);
}
