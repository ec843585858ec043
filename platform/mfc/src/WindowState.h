// The framework's state of one headless window and the delivery of messages to the
// object attached to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mfc.h"

namespace mfc_detail {

enum class Kind { Dialog, Button, GroupBox, Label, Edit, ComboBox, ListBox, UpDown, ListControl };

const char* kindName(Kind kind);
// The kind's name with its article ("an edit").
std::string aKind(Kind kind);

struct BoxEntry {
    std::string text;
};

struct ListColumn {
    std::string heading;
    int width;
    int format;
};

struct ListRow {
    std::vector<std::string> texts;  // one per column at least for column 0
    UINT state = 0;                  // LVIS_SELECTED, LVIS_FOCUSED
};

struct WindowState {
    WindowState(Kind kind, int id, DWORD style, std::string text);
    ~WindowState();
    WindowState(const WindowState&) = delete;
    WindowState& operator=(const WindowState&) = delete;

    Kind kind;
    int id;
    DWORD style;
    std::string text;
    bool enabled;
    bool visible = true;
    WindowState* parent = nullptr;  // the dialog of a control

    // Objects attached to the window; messages go to the latest one.
    std::unique_ptr<CWnd> own;  // the object GetDlgItem hands out
    std::vector<CWnd*> attached;
    CWnd* target() const { return attached.empty() ? nullptr : attached.back(); }

    // Edit: the selection, in bytes of the text: all of it after GotoDlgCtrl, the caret
    // at the end after a new text; the drawn view keeps it in step with the person's.
    int selStart = 0;
    int selEnd = 0;

    // Combo and list box.
    std::vector<BoxEntry> entries;
    int curSel = -1;

    // Up-down.
    int lower = 0;
    int upper = 100;
    int pos = 0;
    WindowState* buddy = nullptr;

    // Place in the dialog: dialog units from the template; a control made by Create has
    // its rect in pixels instead.
    CRect units;

    // List control.
    std::vector<ListColumn> columns;
    std::vector<ListRow> rows;
    DWORD exStyle = 0;
    CRect rect;
    int topIndex = 0;

    // Dialog.
    int unitWidth = 0;  // dialog units
    int unitHeight = 0;
    std::string fontName;
    int fontSize = 0;
    std::vector<std::unique_ptr<WindowState>> children;  // in tab order
    WindowState* focus = nullptr;
    UINT templateId = 0;
    bool ended = false;
    int result = 0;
    bool made = false;  // a control made by Create rather than the template

    HWND handle() { return reinterpret_cast<HWND>(this); }
    WindowState* child(int childId) const;
    WindowState& dialog() { return parent != nullptr ? *parent : *this; }
    // The text a user sees: a drop-down list shows its selected entry.
    std::string windowText() const;
    void setText(const std::string& newText);
    bool focusable() const;
};

// Delivers the message to the object attached to the window.
LRESULT deliver(WindowState& window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_COMMAND from a control to its dialog.
void notifyCommand(WindowState& control, UINT code);

// Throws std::logic_error unless the window is of the kind.
void requireKind(const WindowState& window, Kind kind, const char* call);

// Case-insensitive order of combo and list box entries.
int compareNoCase(const std::string& a, const std::string& b);

// Box helpers shared by CComboBox and CListBox.
int boxAdd(WindowState& box, const char* text, bool sorted);
// The entry at the index (-1: at the end), never sorted; -1 for an index past the end.
int boxInsert(WindowState& box, int index, const char* text);
int boxDelete(WindowState& box, UINT index);
int boxFind(const WindowState& box, int start, const char* text, bool exact);

// Sets the up-down's position (clamped) and its buddy's text; returns the previous.
int spinSetPos(WindowState& spin, int position);
int spinGetPos(const WindowState& spin, bool* error);

// Sets focus in the control's dialog; returns the window that had it.
WindowState* setFocus(WindowState& window);

}  // namespace mfc_detail
