/*
 * Implements the Add Model and Modify Model dialogs over the templates with the same ids. Both
 * read the name with read_name_field, the number with parse_number and the three combo codes with
 * codes_of_boxes. They then check name and number with find_model_collision and end with IDOK only
 * when nothing is refused, leaving the result in the m_ members. Modify works on
 * current_model_record and puts refused fields back from it. It also guards the built-in models'
 * name and number, and it vetoes a switch from FMS to CYCLE that the model's points do not allow.
 */
#include "ModelDialogs.h"

#include <cstring>
#include <string>

#include "ConfigState.h"
#include "ConfigTemplates.h"
#include "DialogSupport.h"
#include "ModelCollision.h"
#include "ModelTable.h"
#include "db_rdwr.h"

namespace {

constexpr const char* GENERAL_OUTPUT_MESSAGE =
    "\"TCPIP: GENERAL\" has no output code of its own.\nPick another output for the new "
    "model.";

void fill_process_types(CComboBox& box) {
    // The box is emptied first so a repeated fill never doubles entries. Entries go in table
    // order, so a box index equals a process_types index.
    box.ResetContent();
    for (int k = 0; k < process_type_count; ++k) {
        box.AddString(process_types[k].name);
    }
}

// The codes of the three boxes; each keeps `fallback`'s value where its box gives none.
struct ModelCodes {
    std::int32_t control_mode;
    std::int32_t process_type;
    std::int32_t output;
};

// The mode and output lookups get the fallback's fields to keep when their text gives no code. A
// process index outside 0 to process_type_count - 1, such as CB_ERR for no selection, keeps the
// fallback too.
ModelCodes codes_of_boxes(const CWnd& dialog, ModelCodes fallback) {
    ModelCodes codes = fallback;
    control_mode_of_entry(selected_text(dialog_control<CComboBox>(dialog, ID_CONTROL_MODE)).str(),
                          codes.control_mode);
    const int process = dialog_control<CComboBox>(dialog, ID_PROCESS_TYPE).GetCurSel();
    if (process >= 0 && process < process_type_count) {
        codes.process_type = process_types[process].id;
    }
    output_of_entry(selected_text(dialog_control<CComboBox>(dialog, ID_OUTPUT)).str(),
                    codes.output);
    return codes;
}

}  // namespace

CAddModelDialog::CAddModelDialog() : CDialog(IDD_ADD_MODEL) {}
CAddModelDialog::~CAddModelDialog() = default;

BOOL CAddModelDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    select_entry(dialog_control<CComboBox>(*this, ID_CONTROL_MODE), "CYCLE");
    select_entry(dialog_control<CComboBox>(*this, ID_OUTPUT), "INTERNAL");
    CComboBox& process = dialog_control<CComboBox>(*this, ID_PROCESS_TYPE);
    fill_process_types(process);
    process.SetCurSel(0);
    GetDlgItem(ID_MODEL_NAME)->SetFocus();
    // FALSE tells Windows that the focus was set here, so it stays on the name field.
    return FALSE;
}

void CAddModelDialog::OnOK() {
    if (!read_name_field(*this, ID_MODEL_NAME, NameKind::Model, MODEL_NAME_MESSAGES, m_name)) {
        return;
    }
    CString number_text;
    GetDlgItemText(ID_MODEL_NUMBER, number_text);
    std::int32_t number = 0;
    // Unlike Modify, this dialog refuses an empty field, because parse_number rejects empty text.
    if (!parse_number(number_text, number) || number < 0 || number >= MAX_MODELS) {
        AfxMessageBox(number_refusal("Invalid model number", "model", MAX_MODELS - 1).c_str(),
                      MB_ICONINFORMATION | MB_OK);
        focus_field(*this, ID_MODEL_NUMBER);
        return;
    }
    m_number = number;
    // "TCPIP: GENERAL" has no code of its own: a new model has no output to keep, and
    // none is stored that the person did not pick.
    CComboBox& output = dialog_control<CComboBox>(*this, ID_OUTPUT);
    std::int32_t picked = 0;
    // picked only tests the entry; the stored output comes from codes_of_boxes below.
    if (!output_of_entry(selected_text(output).str(), picked)) {
        AfxMessageBox(GENERAL_OUTPUT_MESSAGE, MB_ICONINFORMATION | MB_OK);
        output.SetFocus();
        return;
    }
    // Without a choice a new model gets the defaults the dialog opens with.
    const ModelCodes codes = codes_of_boxes(*this, {CYCLE, NONE_OR_ALL, OUTPUT_INTERNAL});
    m_control_mode = codes.control_mode;
    m_process_type = codes.process_type;
    m_output = codes.output;

    const ModelCollision collision = find_model_collision(m_number, m_name);
    // Both messages can appear one after the other, and the dialog closes only when
    // find_model_collision reports no clash.
    if (collision.name_taken) {
        AfxMessageBox("Model name in use", MB_ICONEXCLAMATION | MB_OK);
    }
    if (collision.number_taken) {
        AfxMessageBox("Model number in use or out of bounds", MB_ICONEXCLAMATION | MB_OK);
    }
    if (!collision) {
        EndDialog(IDOK);
    }
}

void CAddModelDialog::OnCancel() {
    CDialog::OnCancel();
}

BEGIN_MESSAGE_MAP(CModifyModelDialog, CDialog)
ON_CBN_SELCHANGE(ID_CONTROL_MODE, &CModifyModelDialog::OnSelchangeControlMode)
END_MESSAGE_MAP()

CModifyModelDialog::CModifyModelDialog() : CDialog(IDD_MODIFY_MODEL) {}
CModifyModelDialog::~CModifyModelDialog() = default;

BOOL CModifyModelDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    const ModelRecord& model = current_model_record();
    SetDlgItemText(ID_MODEL_NAME, model.name);
    CString number;
    number.Format("%d", static_cast<int>(model.number));
    SetDlgItemText(ID_MODEL_NUMBER, number);
    select_entry(dialog_control<CComboBox>(*this, ID_CONTROL_MODE),
                 control_mode_text(model.control_mode));
    CComboBox& process = dialog_control<CComboBox>(*this, ID_PROCESS_TYPE);
    fill_process_types(process);
    process.SetCurSel(process_type_index(model.process_type));
    select_entry(dialog_control<CComboBox>(*this, ID_OUTPUT), output_entry(model.output));
    GetDlgItem(ID_MODEL_NAME)->SetFocus();
    return FALSE;
}

void CModifyModelDialog::OnOK() {
    ModelRecord& model = current_model_record();
    // An empty name is refused as well: no file line holds it.
    if (!read_name_field(*this, ID_MODEL_NAME, NameKind::Model, MODEL_NAME_MESSAGES, m_name)) {
        return;
    }
    CString number_text;
    GetDlgItemText(ID_MODEL_NUMBER, number_text);
    // An empty field gives 0; any other text must be a whole number.
    m_number = 0;
    // Text that fails to parse leaves m_number at 0 and number_read false, and the checks below
    // then treat the number as out of range.
    const bool number_read = number_text.IsEmpty() || parse_number(number_text, m_number);
    const ModelCodes codes =
        codes_of_boxes(*this, {model.control_mode, model.process_type, model.output});
    m_control_mode = codes.control_mode;
    m_process_type = codes.process_type;
    m_output = codes.output;

    // Puts the stored name or number back into the member and its field.
    const auto name_back = [&] {
        copy_name(m_name, model.name);
        SetDlgItemText(ID_MODEL_NAME, m_name);
    };
    const auto number_back = [&] {
        m_number = model.number;
        CString number;
        number.Format("%d", static_cast<int>(m_number));
        SetDlgItemText(ID_MODEL_NUMBER, number);
    };
    // The cell needs the built-in models under their own names and numbers, which every
    // start gives them again: a change of either would be undone and lose the model.
    if (is_built_in_model(model.name) &&
        (std::strcmp(m_name, model.name) != 0 || !number_read || m_number != model.number)) {
        CString text;
        text.Format("'%s' is one of the three built-in models, which the cell needs: its name "
                    "and number cannot be changed.",
                    model.name);
        AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
        // Both fields go back even when only one changed, and the dialog stays open.
        name_back();
        number_back();
        return;
    }

    const ModelCollision collision = find_model_collision(m_number, m_name, &model);
    const bool name_taken = collision.name_taken;
    const bool out_of_range = !number_read || m_number < 0 || m_number >= MAX_MODELS;
    // The results are gathered first, so a bad name and a bad number are both reported and each is
    // put back to its stored value.
    const bool number_taken = out_of_range || collision.number_taken;
    if (name_taken) {
        AfxMessageBox("Model name in use", MB_ICONEXCLAMATION | MB_OK);
        name_back();
    }
    if (number_taken) {
        // "in use" is the reason only for a number another model has; an emptied field
        // is read as 0.
        const std::string text =
            out_of_range ? number_refusal("Invalid model number", "model", MAX_MODELS - 1)
            : number_text.IsEmpty()
                ? number_refusal("Model number in use\nAn empty number is 0, which another "
                                 "model has.",
                                 "model", MAX_MODELS - 1)
                : std::string("Model number in use");
        // For example, "x" gives the range text. An emptied field, when another model has 0, gives
        // the in-use text with the range. "5", when another model has 5, gives plain "Model number
        // in use".
        AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION | MB_OK);
        number_back();
    }
    if (!name_taken && !number_taken) {
        EndDialog(IDOK);
    }
}

void CModifyModelDialog::OnSelchangeControlMode() {
    CComboBox& box = dialog_control<CComboBox>(*this, ID_CONTROL_MODE);
    const ModelRecord& model = current_model_record();
    // The check runs only when the box now shows CYCLE, the stored mode is FMS and the model has
    // points; any other change is let through.
    if (selected_text(box) != "CYCLE" || model.control_mode != FMS || model.number_of_points < 1) {
        return;
    }
    int continuous = 0;
    int single = 0;
    const int points = bounded_count(model.number_of_points, MAX_POINTS);
    for (int slot = 0; slot < points; ++slot) {
        const std::int32_t mode = model.points[slot].acquisition_mode;
        continuous += is_continuous(mode) ? 1 : 0;
        single += is_single_frame(mode) ? 1 : 0;
        // The loop stops at the first slot that breaks cycle mode: a second continuous point, or a
        // continuous point together with a single-frame one. For example, continuous then single
        // trips it at slot 1. Modes that are neither kind are not counted.
        if (continuous >= 2 || (continuous >= 1 && single >= 1)) {
            AfxMessageBox(
                "Models in cycle mode cannot contain\nmore than 1 continuous point\nor mixed "
                "mode points.",
                MB_ICONINFORMATION | MB_OK);
            // Only the box goes back to FMS; the stored model is left as it was.
            select_entry(box, "FMS");
            return;
        }
    }
}
