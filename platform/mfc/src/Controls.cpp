// Combo boxes, list boxes and up-down controls.
#include <algorithm>
#include <stdexcept>

#include "Internal.h"
#include "WindowState.h"

namespace mfc_detail {

// Returns the index where the entry landed, or -1 from boxInsert. For a sorted box the scan is
// stable: with entries "a", "b", "b", adding "B" stops at index 3, after every entry that compares
// equal.
int boxAdd(WindowState& box, const char* text, bool sorted) {
    std::size_t at = box.entries.size();
    if (sorted) {
        // After the entries that sort before or equal to it, as the platform inserts.
        const std::string entry = text != nullptr ? text : "";
        at = 0;
        while (at < box.entries.size() && compareNoCase(box.entries[at].text, entry) <= 0) {
            ++at;
        }
    }
    return boxInsert(box, static_cast<int>(at), text);
}

// Index -1 appends. Any other index must lie in 0..size, where size itself also appends.
int boxInsert(WindowState& box, int index, const char* text) {
    std::string entry = text != nullptr ? text : "";
    if (index < -1 || index > static_cast<int>(box.entries.size())) {
        return -1;  // CB_ERR
    }
    const std::size_t at = index < 0 ? box.entries.size() : static_cast<std::size_t>(index);
    box.entries.insert(box.entries.begin() + static_cast<std::ptrdiff_t>(at), BoxEntry{entry});
    // Keeps the selection on the same entry. With curSel 2, inserting at 1 moves it to 3. A curSel
    // of -1 never moves, because at is never negative.
    if (box.curSel >= static_cast<int>(at)) {
        ++box.curSel;
    }
    return static_cast<int>(at);
}

// Returns the number of entries left, or -1 for an index past the end. Deleting the selected entry
// clears the selection, and a selection after the deleted entry moves up by one.
int boxDelete(WindowState& box, UINT index) {
    if (index >= box.entries.size()) {
        return -1;
    }
    box.entries.erase(box.entries.begin() + static_cast<std::ptrdiff_t>(index));
    int i = static_cast<int>(index);
    if (box.curSel == i) {
        box.curSel = -1;
    } else if (box.curSel > i) {
        --box.curSel;
    }
    return static_cast<int>(box.entries.size());
}

// Searches circularly, starting after start and wrapping round. With 4 entries and start 2, it
// tests 3, 0, 1, 2. A start out of range searches from 0. Without exact, a prefix match is enough,
// so an empty text matches the first entry tested.
int boxFind(const WindowState& box, int start, const char* text, bool exact) {
    std::string wanted = text != nullptr ? text : "";
    int count = static_cast<int>(box.entries.size());
    if (count == 0) {
        return -1;
    }
    int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        int i = (first + n) % count;
        const std::string& entry = box.entries[static_cast<std::size_t>(i)].text;
        bool match = exact ? compareNoCase(entry, wanted) == 0
                           : entry.size() >= wanted.size() &&
                                 compareNoCase(entry.substr(0, wanted.size()), wanted) == 0;
        if (match) {
            return i;
        }
    }
    return -1;
}

// Returns the position before the change, read the same way GetPos reads it, so a buddy's text
// counts. The clamp uses min and max, so a reversed range works too: lower 10, upper 0 and
// position 15 give 10.
int spinSetPos(WindowState& spin, int position) {
    int previous = spinGetPos(spin, nullptr);
    int lo = std::min(spin.lower, spin.upper);
    int hi = std::max(spin.lower, spin.upper);
    spin.pos = std::max(lo, std::min(hi, position));
    if (spin.buddy != nullptr && (spin.style & UDS_SETBUDDYINT) != 0) {
        spin.buddy->setText(std::to_string(spin.pos));
    }
    return previous;
}

// With an integer buddy, the buddy's text is the position. If that text does not parse, the stored
// pos is returned and error is set.
int spinGetPos(const WindowState& spin, bool* error) {
    if (error != nullptr) {
        *error = false;
    }
    if (spin.buddy != nullptr && (spin.style & UDS_SETBUDDYINT) != 0) {
        bool ok = false;
        long long value = parseInteger(spin.buddy->windowText(), true, &ok);
        if (ok) {
            return static_cast<int>(value);
        }
        if (error != nullptr) {
            *error = true;
        }
    }
    return spin.pos;
}

// Skips leading spaces and tabs, takes one optional sign when allowSign is set, then reads digits.
// Trailing text is ignored, so "12ab" gives 12. ok is true only if at least one digit was read. ok
// must not be null.
long long parseInteger(const std::string& text, bool allowSign, bool* ok) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (allowSign && i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits = true;
        // Once value reaches 10^10, further digits are read but no longer added, which keeps the
        // multiplication far from long long overflow. "123456789012" yields 12345678901.
        if (value < 10000000000LL) {
            value = value * 10 + (text[i] - '0');
        }
        ++i;
    }
    *ok = digits;
    return negative ? -value : value;
}

}  // namespace mfc_detail

using mfc_detail::Kind;
using mfc_detail::WindowState;

namespace {
// Each public method fetches its state through these helpers, which call requireKind with the
// method's name before any field is used.
WindowState& combo(const CWnd& wnd, const char* call) {
    WindowState& w = wnd.state();
    mfc_detail::requireKind(w, Kind::ComboBox, call);
    return w;
}
WindowState& listBox(const CWnd& wnd, const char* call) {
    WindowState& w = wnd.state();
    mfc_detail::requireKind(w, Kind::ListBox, call);
    return w;
}
// An index below -1 or past the end clears the selection and returns -1. Passing -1 clears it on
// purpose.
int setSelection(WindowState& box, int index) {
    if (index < -1 || index >= static_cast<int>(box.entries.size())) {
        box.curSel = -1;
        return -1;
    }
    box.curSel = index;
    return index == -1 ? -1 : index;
}
}  // namespace

int CComboBox::AddString(LPCTSTR text) {
    WindowState& w = combo(*this, "CComboBox::AddString");
    return mfc_detail::boxAdd(w, text, (w.style & CBS_SORT) != 0);
}
int CComboBox::InsertString(int index, LPCTSTR text) {
    return mfc_detail::boxInsert(combo(*this, "CComboBox::InsertString"), index, text);
}
void CComboBox::ResetContent() {
    WindowState& w = combo(*this, "CComboBox::ResetContent");
    w.entries.clear();
    w.curSel = -1;
    // The low two style bits hold the combo type. A drop-down list has no edit text of its own, so
    // only the other types lose their text here.
    if ((w.style & 0x3) != CBS_DROPDOWNLIST) {
        w.text.clear();
    }
}
int CComboBox::GetCount() const {
    return static_cast<int>(combo(*this, "CComboBox::GetCount").entries.size());
}
int CComboBox::GetCurSel() const {
    return combo(*this, "CComboBox::GetCurSel").curSel;
}
int CComboBox::SetCurSel(int index) {
    WindowState& w = combo(*this, "CComboBox::SetCurSel");
    int result = setSelection(w, index);
    // In an editable combo the edit text follows the selection, and becomes empty when the
    // selection is cleared.
    if ((w.style & 0x3) != CBS_DROPDOWNLIST) {
        w.text = w.curSel >= 0 ? w.entries[static_cast<std::size_t>(w.curSel)].text : "";
    }
    return result;
}
// An index out of range throws instead of returning an error code.
void CComboBox::GetLBText(int index, CString& text) const {
    const WindowState& w = combo(*this, "CComboBox::GetLBText");
    if (index < 0 || index >= static_cast<int>(w.entries.size())) {
        throw std::logic_error("CComboBox::GetLBText: no entry " + std::to_string(index));
    }
    text = w.entries[static_cast<std::size_t>(index)].text.c_str();
}
int CComboBox::FindStringExact(int start, LPCTSTR text) const {
    return mfc_detail::boxFind(combo(*this, "CComboBox::FindStringExact"), start, text, true);
}
int CListBox::AddString(LPCTSTR text) {
    WindowState& w = listBox(*this, "CListBox::AddString");
    return mfc_detail::boxAdd(w, text, (w.style & LBS_SORT) != 0);
}
int CListBox::DeleteString(UINT index) {
    return mfc_detail::boxDelete(listBox(*this, "CListBox::DeleteString"), index);
}
void CListBox::ResetContent() {
    WindowState& w = listBox(*this, "CListBox::ResetContent");
    w.entries.clear();
    w.curSel = -1;
}
int CListBox::GetCount() const {
    return static_cast<int>(listBox(*this, "CListBox::GetCount").entries.size());
}
int CListBox::GetCurSel() const {
    return listBox(*this, "CListBox::GetCurSel").curSel;
}
int CListBox::SetCurSel(int index) {
    return setSelection(listBox(*this, "CListBox::SetCurSel"), index);
}
void CListBox::GetText(int index, CString& text) const {
    const WindowState& w = listBox(*this, "CListBox::GetText");
    if (index < 0 || index >= static_cast<int>(w.entries.size())) {
        throw std::logic_error("CListBox::GetText: no entry " + std::to_string(index));
    }
    text = w.entries[static_cast<std::size_t>(index)].text.c_str();
}
namespace {
WindowState& upDown(const CWnd& wnd, const char* call) {
    WindowState& w = wnd.state();
    mfc_detail::requireKind(w, Kind::UpDown, call);
    return w;
}
}  // namespace

// The bounds are stored as given, not reordered. The current position is not re-clamped here; only
// SetPos clamps.
void CSpinButtonCtrl::SetRange(short lower, short upper) {
    WindowState& w = upDown(*this, "CSpinButtonCtrl::SetRange");
    w.lower = lower;
    w.upper = upper;
}
int CSpinButtonCtrl::SetPos(int position) {
    return mfc_detail::spinSetPos(upDown(*this, "CSpinButtonCtrl::SetPos"), position);
}
