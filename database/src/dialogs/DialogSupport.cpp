/*
 * Implements the helpers that the configuration dialogs share: reading combo selections, moving
 * focus, checking a name field against the library's name rule and explaining a refusal, parsing
 * and refusing number fields, captions, selecting list rows, and reaching the model being edited.
 * read_name_field relies on name_refusal_reason, which turns name_rule_fault's fault strings into
 * user sentences.
 */
#include "DialogSupport.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "CModelList.h"
#include "ConfigState.h"
#include "ModelTable.h"

CString selected_text(const CComboBox& box) {
    CString text;
    const int index = box.GetCurSel();
    // GetCurSel gives CB_ERR when nothing is selected, and the text then stays empty.
    if (index != CB_ERR) {
        box.GetLBText(index, text);
    }
    return text;
}

void select_entry(CComboBox& box, const char* text) {
    // A null or empty text clears the selection without searching. A failed search returns CB_ERR,
    // which SetCurSel also takes as clearing.
    box.SetCurSel(text == nullptr || *text == '\0' ? -1 : box.FindStringExact(-1, text));
}

void focus_field(CDialog& dialog, int id) {
    dialog.GotoDlgCtrl(dialog.GetDlgItem(id));
}

bool has_space(const char* text) {
    return std::strchr(text, ' ') != nullptr;
}

std::string name_refusal_reason(NameKind kind, std::string_view name) {
    // The kind's own limit is capped at 255, the dialog buffer less its terminator.
    const std::size_t limit = std::min<std::size_t>(
        kind == NameKind::Model ? MAX_MODEL_NAME_LENGTH : MAX_NAME_LENGTH, DIALOG_NAME_SIZE - 1);
    const char* const word = kind == NameKind::Model   ? "model"
                             : kind == NameKind::Phase ? "phase"
                                                       : "point";
    if (name.size() > limit) {
        // The file's field counts bytes, and so does the rule.
        return "A " + std::string(word) + " name has at most " + std::to_string(limit) +
               " bytes; this one has " + std::to_string(name.size()) +
               " (a letter outside A to Z takes 2 or more).";
    }
    const char* fault = name_rule_fault(kind, name);
    // An empty name gets no reason, because read_name_field shows only its invalid message for it.
    if (fault == nullptr || std::strcmp(fault, "is empty") == 0) {
        return "";
    }
    if (std::strcmp(fault, "holds a path separator") == 0) {
        return "\"/\" and \"\\\" are not allowed in a name.";
    }
    if (std::strcmp(fault, "holds white space") == 0 ||
        std::strcmp(fault, "holds a control character") == 0) {
        return "Tabs, line breaks and other control characters are not allowed in a name.";
    }
    if (std::strcmp(fault, "names a folder") == 0) {
        return "\".\" and \"..\" name folders and cannot be names.";
    }
    // Any fault string not matched above gets this sentence.
    return "INVALID, in any letter case, marks a free slot and cannot be a name.";
}

bool read_name_field(CDialog& dialog, int id, NameKind kind, const NameMessages& messages,
                     char (&name)[DIALOG_NAME_SIZE]) {
    CString text;
    dialog.GetDlgItemText(id, text);
    std::string message;
    UINT icon = MB_ICONINFORMATION;
    // The first failing check sets the message, in this order: empty, then a plain blank
    // (exclamation icon), then length or rule. Tabs are left to the rule.
    if (text.IsEmpty()) {
        message = messages.invalid;
    } else if (has_space(text)) {
        message = messages.spaces;
        icon = MB_ICONEXCLAMATION;
    } else if (text.GetLength() >= DIALOG_NAME_SIZE ||
               name_rule_fault(kind, std::string_view(text.str())) != nullptr) {
        message = std::string(messages.invalid) + "\n" + name_refusal_reason(kind, text.str());
    }
    if (!message.empty()) {
        AfxMessageBox(message.c_str(), icon | MB_OK);
        focus_field(dialog, id);
        return false;
    }
    // The length test above lets at most 255 characters reach the 256-byte buffer.
    copy_string(name, text);
    return true;
}

bool parse_number(const CString& text, std::int32_t& number) {
    const std::string& digits = text.str();
    std::size_t k = 0;
    // The sign is noted before it is skipped, and a lone sign leaves no digits and is refused.
    const bool negative = k < digits.size() && digits[k] == '-';
    if (k < digits.size() && (digits[k] == '-' || digits[k] == '+')) {
        ++k;
    }
    if (k == digits.size()) {
        return false;
    }
    // Gathered as a magnitude, so INT32_MIN fits as well.
    const long long limit = negative ? -static_cast<long long>(INT32_MIN) : INT32_MAX;
    long long value = 0;
    for (; k < digits.size(); ++k) {
        const char c = digits[k];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
        // The check runs after each digit. "2147483648" exceeds the positive limit and fails,
        // while "-2147483648" reaches the negative limit exactly and becomes INT32_MIN.
        if (value > limit) {
            return false;
        }
    }
    number = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

std::string number_refusal(const char* message, const char* kind, int last) {
    std::string text = std::string(message) + "\nA " + kind + " number is ";
    // For last 3 the text ends "a whole number from 0 to 3."; for last 0 it ends "0.".
    text += last == 0 ? "0." : "a whole number from 0 to " + std::to_string(last) + ".";
    return text;
}

CString model_caption(const ModelRecord& model) {
    CString caption;
    caption.Format("Model #%d - '%s'", static_cast<int>(model.number), model.name);
    return caption;
}

void select_row(CModelList& list, int row) {
    if (row >= 0) {
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } else {
        // Any negative row takes this branch and clears the selection.
        list.SetItemState(-1, 0, LVIS_SELECTED);
    }
    list.SetFocus();
}

ModelRecord& current_model_record() {
    // Reads the shared current_model at each call, so it must already name the model the dialog
    // edits.
    return model_table[current_model];
}
