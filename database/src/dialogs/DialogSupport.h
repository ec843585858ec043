#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ModelRecords.h"
#include "NameRule.h"
#include "mfc.h"

class CModelList;

// Small helpers that the configuration dialogs share.

// The control of the running dialog with the id, as its class.
template <class Control>
Control& dialog_control(const CWnd& dialog, int id) {
    return *static_cast<Control*>(dialog.GetDlgItem(id));
}

// The text of the box's selected entry; empty when none is selected.
CString selected_text(const CComboBox& box);
// Selects the entry that equals the text (case ignored); none when no entry does.
void select_entry(CComboBox& box, const char* text);

// Focus to the field, its whole text selected.
void focus_field(CDialog& dialog, int id);

bool has_space(const char* text);

// The name buffers of the add and modify dialogs: 255 characters and the terminator.
constexpr int DIALOG_NAME_SIZE = 256;

// The messages of a name field: `invalid` (information) for an empty name, one that
// breaks the library's name rule or one longer than the dialog holds; `spaces`
// (exclamation) for a name with a blank.
struct NameMessages {
    const char* invalid;
    const char* spaces;
};
constexpr NameMessages MODEL_NAME_MESSAGES = {"Invalid model name",
                                              "Model name cannot contain spaces"};
constexpr NameMessages PHASE_NAME_MESSAGES = {"Invalid phase name",
                                              "Phase name cannot contain spaces"};
constexpr NameMessages POINT_NAME_MESSAGES = {"Invalid point name",
                                              "Point name cannot contain spaces"};

// Why the name rule or the dialog's length refuses the name, one sentence for the line
// under "Invalid ... name" (too long: the limit; a "/" or "\\": not allowed); empty
// for an empty name and for one that keeps the rule.
std::string name_refusal_reason(NameKind kind, std::string_view name);

// Reads the name field whole into `name`. False after the message that the name
// brings, with the focus on the field and its whole text selected.
bool read_name_field(CDialog& dialog, int id, NameKind kind, const NameMessages& messages,
                     char (&name)[DIALOG_NAME_SIZE]);
// The value of a text that is a whole decimal number: an optional sign, then digits,
// nothing else. False for any other text (the empty one included) and for a value that
// a 32-bit int cannot hold; `number` is then unchanged.
bool parse_number(const CString& text, std::int32_t& number);

// The refusal of a number field's text: the dialog's `message`, then the range of a
// `kind` number, 0 to `last`.
std::string number_refusal(const char* message, const char* kind, int last);

// "Model #%d - '%s'" for the group boxes of the nested dialogs.
CString model_caption(const ModelRecord& model);

// Gives the row the selected and focused states (row -1: clears the selection) and the
// list the focus.
void select_row(CModelList& list, int row);

// The model that the nested dialogs work on.
ModelRecord& current_model_record();
