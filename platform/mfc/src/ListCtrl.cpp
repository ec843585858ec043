// The report-view list control.
#include <algorithm>
#include <stdexcept>

#include "Internal.h"
#include "WindowState.h"

using mfc_detail::Kind;
using mfc_detail::ListRow;
using mfc_detail::WindowState;

namespace {

// Fetches the window state behind the object (state() itself throws when the object has no window)
// and throws a logic_error naming the call when that window is not a list control.
WindowState& list(const CWnd& wnd, const char* call) {
    WindowState& w = wnd.state();
    mfc_detail::requireKind(w, Kind::ListControl, call);
    return w;
}

// True only for indices 0 through rows-1, so callers can pass -1, or any index past the end, to
// mean no row.
bool validRow(const WindowState& w, int item) {
    return item >= 0 && item < static_cast<int>(w.rows.size());
}

// Selects and focuses the row alone (none for -1; the focus then stays).
void selectAlone(WindowState& w, int item) {
    // Every row loses its selection first, even when item is invalid, so a click below the last
    // row clears the selection.
    for (auto& row : w.rows) {
        row.state &= ~LVIS_SELECTED;
    }
    if (validRow(w, item)) {
        // Focus is taken from every row before the chosen row gets it, so after this step exactly
        // one row is focused.
        for (auto& row : w.rows) {
            row.state &= ~LVIS_FOCUSED;
        }
        w.rows[static_cast<std::size_t>(item)].state |= LVIS_SELECTED | LVIS_FOCUSED;
    }
}

// Returns the index of the first row carrying LVIS_FOCUSED, or -1 when none does, which includes
// the empty list.
int focusedRow(const WindowState& w) {
    for (std::size_t i = 0; i < w.rows.size(); ++i) {
        if (w.rows[i].state & LVIS_FOCUSED) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Counts the whole rows that fit below the header. For example, with a 120-pixel-high control, a
// 20-pixel header and 20-pixel rows, (120-20)/20 = 5. A control shorter than the header plus one
// row still yields 1, so paging never moves zero or a negative number of rows.
int perPage(const WindowState& w) {
    return std::max(1, (w.rect.Height() - CListCtrl::kHeaderHeight) / CListCtrl::kRowHeight);
}

}  // namespace

// Each precondition failure throws a logic_error: the object already has a window, the parent has
// none, the view is not report, or the id is taken. The new state is owned by the dialog's
// children vector, and this object only attaches to it.
BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (m_hWnd != nullptr) {
        throw std::logic_error("CListCtrl::Create: the object has a window already");
    }
    if (parent == nullptr || parent->m_hWnd == nullptr) {
        throw std::logic_error("CListCtrl::Create: the parent has no window");
    }
    // The low two style bits hold the view mode, and only LVS_REPORT is accepted.
    if ((style & 0x3) != LVS_REPORT) {
        throw std::logic_error("CListCtrl::Create: only the report view is offered");
    }
    // The id check and the new child both use the WindowState returned by dialog() on the parent,
    // so ids must be unique among that window's children.
    WindowState& dialog = parent->state().dialog();
    if (dialog.child(static_cast<int>(id)) != nullptr) {
        throw std::logic_error("CListCtrl::Create: the dialog has a control " + std::to_string(id) +
                               " already");
    }
    auto window = std::make_unique<WindowState>(Kind::ListControl, static_cast<int>(id),
                                                style | WS_CHILD, "");
    window->visible = (style & WS_VISIBLE) != 0;
    window->parent = &dialog;
    window->rect = CRect(rect.left, rect.top, rect.right, rect.bottom);
    window->made = true;
    // Attaching before the move is sound because moving the unique_ptr leaves the WindowState at
    // the same heap address.
    attach(*window);
    dialog.children.push_back(std::move(window));
    return TRUE;
}

// A negative position returns -1. Larger positions are clamped to append: with 3 columns,
// inserting at 10 puts the column at 3 and returns 3. The last parameter is ignored.
int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int) {
    WindowState& w = list(*this, "CListCtrl::InsertColumn");
    int count = static_cast<int>(w.columns.size());
    if (column < 0) {
        return -1;
    }
    column = std::min(column, count);
    w.columns.insert(w.columns.begin() + column,
                     mfc_detail::ListColumn{heading != nullptr ? heading : "", width, format});
    // Only rows whose texts reach the insertion point are shifted. For example, ["a","b"] with an
    // insert at 1 becomes ["a","","b"], while shorter rows stay short and are grown later by
    // SetItemText.
    for (auto& row : w.rows) {
        if (static_cast<int>(row.texts.size()) > column) {
            row.texts.insert(row.texts.begin() + column, std::string());
        }
    }
    return column;
}

// The position is clamped like InsertColumn's. The new row holds only its label as texts[0], and
// later rows shift down with their state bits.
int CListCtrl::InsertItem(int item, LPCTSTR text) {
    WindowState& w = list(*this, "CListCtrl::InsertItem");
    if (item < 0) {
        return -1;
    }
    item = std::min(item, static_cast<int>(w.rows.size()));
    ListRow row;
    row.texts.push_back(text != nullptr ? text : "");
    w.rows.insert(w.rows.begin() + item, std::move(row));
    return item;
}

// Sub-item 0 is the label and is accepted for any valid row, even with no columns. Other sub-items
// must be below the column count. The texts are padded with empty strings, so setting sub-item 3
// on a row holding only its label grows it to four texts.
BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
    WindowState& w = list(*this, "CListCtrl::SetItemText");
    if (!validRow(w, item) || subItem < 0 ||
        (subItem > 0 && subItem >= static_cast<int>(w.columns.size()))) {
        return FALSE;
    }
    auto& texts = w.rows[static_cast<std::size_t>(item)].texts;
    if (static_cast<int>(texts.size()) <= subItem) {
        texts.resize(static_cast<std::size_t>(subItem) + 1);
    }
    texts[static_cast<std::size_t>(subItem)] = text != nullptr ? text : "";
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    WindowState& w = list(*this, "CListCtrl::DeleteAllItems");
    w.rows.clear();
    // Resetting topIndex keeps the scroll position from pointing past the now empty list.
    w.topIndex = 0;
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    return static_cast<int>(list(*this, "CListCtrl::GetItemCount").rows.size());
}

// Only the LVIS_SELECTED and LVIS_FOCUSED bits are touched, and any other mask bits are dropped.
// An item of -1 applies the change to every row without the one-focus and single-selection rules
// below, so it can clear every selection or focus several rows.
BOOL CListCtrl::SetItemState(int item, UINT stateBits, UINT mask) {
    WindowState& w = list(*this, "CListCtrl::SetItemState");
    if (item != -1 && !validRow(w, item)) {
        return FALSE;
    }
    mask &= LVIS_SELECTED | LVIS_FOCUSED;
    // Bits inside the mask take their values from stateBits and the rest are kept. For example,
    // state SELECTED|FOCUSED with mask SELECTED and bits 0 leaves FOCUSED.
    auto apply = [&](ListRow& row) { row.state = (row.state & ~mask) | (stateBits & mask); };
    if (item == -1) {
        for (auto& row : w.rows) {
            apply(row);
        }
        return TRUE;
    }
    // One row has the focus, and a single-selection list one selected row.
    if ((mask & stateBits & LVIS_FOCUSED) != 0) {
        for (auto& row : w.rows) {
            row.state &= ~LVIS_FOCUSED;
        }
    }
    // Other rows are cleared only when selecting, and only in single-selection lists, so a
    // multi-selection list keeps its other selected rows.
    if ((mask & stateBits & LVIS_SELECTED) != 0 && (w.style & LVS_SINGLESEL) != 0) {
        for (auto& row : w.rows) {
            row.state &= ~LVIS_SELECTED;
        }
    }
    apply(w.rows[static_cast<std::size_t>(item)]);
    return TRUE;
}

// Searches strictly after start, so -1 or any negative start begins at row 0. A row must carry all
// wanted bits. Flags of 0 make wanted 0, which any row matches, so GetNextItem(2, 0) returns 3
// when that row exists. Unsupported flags throw.
int CListCtrl::GetNextItem(int start, UINT flags) const {
    const WindowState& w = list(*this, "CListCtrl::GetNextItem");
    if ((flags & ~(LVNI_SELECTED | LVNI_FOCUSED)) != 0) {
        throw std::logic_error(
            "CListCtrl::GetNextItem: only LVNI_SELECTED and LVNI_FOCUSED are offered");
    }
    UINT wanted =
        ((flags & LVNI_SELECTED) ? LVIS_SELECTED : 0) | ((flags & LVNI_FOCUSED) ? LVIS_FOCUSED : 0);
    for (int i = std::max(start + 1, 0); i < static_cast<int>(w.rows.size()); ++i) {
        if ((w.rows[static_cast<std::size_t>(i)].state & wanted) == wanted) {
            return i;
        }
    }
    return -1;
}

// Replaces the whole extended style rather than merging it, and returns the old value.
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    WindowState& w = list(*this, "CListCtrl::SetExtendedStyle");
    DWORD previous = w.exStyle;
    w.exStyle = exStyle;
    return previous;
}

// The point is relative to the control, and the header strip and points outside the control give
// -1. The row is topIndex plus whole rows below the header: with topIndex 4 and y two and a half
// rows below the header, the row is 6. A row past the last one also gives -1 and LVHT_NOWHERE.
int CListCtrl::HitTest(CPoint point, UINT* flags) const {
    const WindowState& w = list(*this, "CListCtrl::HitTest");
    int item = -1;
    if (point.x >= 0 && point.x < w.rect.Width() && point.y >= kHeaderHeight &&
        point.y < w.rect.Height()) {
        int row = w.topIndex + (point.y - kHeaderHeight) / kRowHeight;
        if (row < static_cast<int>(w.rows.size())) {
            item = row;
        }
    }
    if (flags != nullptr) {
        *flags = item >= 0 ? LVHT_ONITEM : LVHT_NOWHERE;
    }
    return item;
}

// Scrolls as little as needed. An item above the view becomes the top row, and one below it
// becomes the last visible row: with 5 rows per page, topIndex 0 and item 7, topIndex becomes 3,
// showing rows 3 to 7. The second parameter is ignored.
BOOL CListCtrl::EnsureVisible(int item, BOOL) {
    WindowState& w = list(*this, "CListCtrl::EnsureVisible");
    if (!validRow(w, item)) {
        return FALSE;
    }
    int page = perPage(w);
    if (item < w.topIndex) {
        w.topIndex = item;
    } else if (item >= w.topIndex + page) {
        w.topIndex = item - page + 1;
    }
    return TRUE;
}

// Focuses the control within its dialog, then selects the hit row alone. A click on empty space
// clears the selection but keeps the focused row.
void CListCtrl::OnLButtonDown(UINT, CPoint point) {
    WindowState& w = list(*this, "CListCtrl::OnLButtonDown");
    mfc_detail::setFocus(w);
    selectAlone(w, HitTest(point));
}

// Acts exactly like a single click; no notification is sent to the dialog here.
void CListCtrl::OnLButtonDblClk(UINT, CPoint point) {
    WindowState& w = list(*this, "CListCtrl::OnLButtonDblClk");
    mfc_detail::setFocus(w);
    selectAlone(w, HitTest(point));
}

// An empty list ignores every key, and keys other than the six below are ignored too. With no
// focused row, every navigation key except End lands on row 0. Page keys move page-1 rows, so with
// 5 rows per page, PageDown from row 2 targets row 6.
void CListCtrl::OnKeyDown(UINT key, UINT, UINT) {
    WindowState& w = list(*this, "CListCtrl::OnKeyDown");
    int count = static_cast<int>(w.rows.size());
    if (count == 0) {
        return;
    }
    int current = focusedRow(w);
    int page = perPage(w);
    int next;
    switch (key) {
        case VK_UP:
            next = current < 0 ? 0 : current - 1;
            break;
        case VK_DOWN:
            next = current < 0 ? 0 : current + 1;
            break;
        case VK_HOME:
            next = 0;
            break;
        case VK_END:
            next = count - 1;
            break;
        case VK_PRIOR:
            next = current < 0 ? 0 : current - (page - 1);
            break;
        case VK_NEXT:
            next = current < 0 ? 0 : current + (page - 1);
            break;
        default:
            return;
    }
    // Clamps to the rows: Up on row 0 computes -1 and stays at 0, and Down on the last row stays
    // there. The result is then selected alone and scrolled into view.
    next = std::max(0, std::min(count - 1, next));
    selectAlone(w, next);
    EnsureVisible(next, FALSE);
}

LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Coordinates are taken as signed 16-bit words so that negative positions survive, and HitTest
    // then gives -1 for them.
    CPoint point(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                 static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam))));
    switch (message) {
        case WM_LBUTTONDOWN:
            // The qualified calls run this class's handlers even when a derived class overrides
            // them; WindowProc has already tried the message map before falling back here.
            CListCtrl::OnLButtonDown(static_cast<UINT>(wParam), point);
            return 0;
        case WM_LBUTTONDBLCLK:
            CListCtrl::OnLButtonDblClk(static_cast<UINT>(wParam), point);
            return 0;
        case WM_KEYDOWN:
            // The repeat count and the key flags come from the low and high words of lParam.
            CListCtrl::OnKeyDown(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
                                 HIWORD(static_cast<DWORD_PTR>(lParam)));
            return 0;
        // Button-up is swallowed so that it does not reach CWnd's default handling.
        case WM_LBUTTONUP:
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
