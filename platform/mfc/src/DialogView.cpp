// What a person sees of a running dialog.
#include <algorithm>

#include "Internal.h"
#include "WindowState.h"

using mfc_detail::Kind;
using mfc_detail::WindowState;

namespace mfcmodal {

namespace {
// Every refused query throws InputRefused, carrying a message that names the dialog and the
// control.
[[noreturn]] void fail(const std::string& text) {
    throw InputRefused(text);
}
std::string describe(const CDialog& dialog) {
    return "dialog " + std::to_string(dialog.templateId()) + " \"" + dialog.state().text + "\"";
}
// Looks a control up by id in the running dialog; an unknown id fails.
const WindowState& viewed(const CDialog& dialog, int id, const char* what) {
    WindowState* c = dialog.state().child(id);
    if (c == nullptr) {
        fail(std::string(what) + ": " + describe(dialog) + " has no control " + std::to_string(id));
    }
    return *c;
}
const WindowState& viewedKind(const CDialog& dialog, int id, Kind kind, const char* what) {
    const WindowState& c = viewed(dialog, id, what);
    // Asking for a combo box also accepts a list box, so items and selection read either kind of
    // box.
    if (c.kind != kind && !(kind == Kind::ComboBox && c.kind == Kind::ListBox)) {
        fail(std::string(what) + ": control " + std::to_string(id) + " is " +
             mfc_detail::aKind(c.kind));
    }
    return c;
}
}  // namespace

UINT DialogView::templateId() const {
    return m_dialog->templateId();
}
std::string DialogView::title() const {
    return m_dialog->state().text;
}
bool DialogView::has(int id) const {
    return m_dialog->state().child(id) != nullptr;
}
std::string DialogView::text(int id) const {
    return viewed(*m_dialog, id, "text").windowText();
}
bool DialogView::enabled(int id) const {
    return viewed(*m_dialog, id, "enabled").enabled;
}
bool DialogView::visible(int id) const {
    return viewed(*m_dialog, id, "visible").visible;
}
DWORD DialogView::style(int id) const {
    return viewed(*m_dialog, id, "style").style;
}
// Returns 0 when no control has focus.
int DialogView::focusId() const {
    const WindowState* focus = m_dialog->state().focus;
    return focus != nullptr ? focus->id : 0;
}
std::pair<int, int> DialogView::editSelection(int id) const {
    const WindowState& c = viewedKind(*m_dialog, id, Kind::Edit, "editSelection");
    return {c.selStart, c.selEnd};
}
std::vector<std::string> DialogView::items(int id) const {
    std::vector<std::string> texts;
    for (const auto& e : viewedKind(*m_dialog, id, Kind::ComboBox, "items").entries) {
        texts.push_back(e.text);
    }
    return texts;
}
int DialogView::selection(int id) const {
    return viewedKind(*m_dialog, id, Kind::ComboBox, "selection").curSel;
}
// Goes through spinGetPos, so an integer buddy's text wins over the stored position.
int DialogView::spinPosition(int id) const {
    return mfc_detail::spinGetPos(viewedKind(*m_dialog, id, Kind::UpDown, "spinPosition"), nullptr);
}
std::pair<int, int> DialogView::spinRange(int id) const {
    const WindowState& c = viewedKind(*m_dialog, id, Kind::UpDown, "spinRange");
    return {c.lower, c.upper};
}
// Returns 0 when the up-down has no buddy.
int DialogView::buddyId(int id) const {
    const WindowState& c = viewedKind(*m_dialog, id, Kind::UpDown, "buddyId");
    return c.buddy != nullptr ? c.buddy->id : 0;
}
std::vector<std::string> DialogView::columns(int id) const {
    std::vector<std::string> headings;
    for (const auto& col : viewedKind(*m_dialog, id, Kind::ListControl, "columns").columns) {
        headings.push_back(col.heading);
    }
    return headings;
}
std::vector<int> DialogView::columnWidths(int id) const {
    std::vector<int> widths;
    for (const auto& col : viewedKind(*m_dialog, id, Kind::ListControl, "columnWidths").columns) {
        widths.push_back(col.width);
    }
    return widths;
}
std::vector<std::vector<std::string>> DialogView::rows(int id) const {
    const WindowState& c = viewedKind(*m_dialog, id, Kind::ListControl, "rows");
    std::vector<std::vector<std::string>> result;
    for (const auto& row : c.rows) {
        std::vector<std::string> texts = row.texts;
        // Short rows are padded with empty strings up to the column count: 2 texts under 4 columns
        // give 2 texts plus 2 empty ones. Longer rows are kept whole.
        texts.resize(std::max(texts.size(), c.columns.size()));
        result.push_back(std::move(texts));
    }
    return result;
}
// Returns the indexes of all rows carrying the selected state, in row order.
std::vector<int> DialogView::selectedRows(int id) const {
    const WindowState& c = viewedKind(*m_dialog, id, Kind::ListControl, "selectedRows");
    std::vector<int> selected;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        if (c.rows[i].state & LVIS_SELECTED) {
            selected.push_back(static_cast<int>(i));
        }
    }
    return selected;
}
// Returns the first row with the focused state, or -1 if there is none.
int DialogView::focusedRow(int id) const {
    const WindowState& c = viewedKind(*m_dialog, id, Kind::ListControl, "focusedRow");
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        if (c.rows[i].state & LVIS_FOCUSED) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
int DialogView::topRow(int id) const {
    return viewedKind(*m_dialog, id, Kind::ListControl, "topRow").topIndex;
}
CRect DialogView::listRect(int id) const {
    return viewedKind(*m_dialog, id, Kind::ListControl, "listRect").rect;
}
DWORD DialogView::extendedStyle(int id) const {
    return viewedKind(*m_dialog, id, Kind::ListControl, "extendedStyle").exStyle;
}

}  // namespace mfcmodal
