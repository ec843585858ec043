/*
 * Lets the user view and edit the phase of the model at current_model. CPhaseDialog lists the
 * phase, while CAddPhaseDialog and CModifyPhaseDialog only check the typed fields into their
 * members; the list then writes those members into the model record while holding a TableLock. On
 * opening, the list copies the phase and the phase count into g_phase_backup and
 * m_phase_count_at_opening. Cancel writes both back, and an Apply whose save did not fail moves
 * that restore point forward. The point-map button hands the same phase to CModifyPointmapDialog,
 * which edits it in place, so Cancel here also undoes map edits made since the restore point.
 */
#include "PhaseDialogs.h"

#include "ConfigSave.h"
#include "ConfigState.h"
#include "ConfigTemplates.h"
#include "DialogSupport.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "PointmapDialogs.h"
#include "TableLock.h"
#include "db_rdwr.h"
#include "db_write.h"

namespace {

// The phase as the list dialog opened it.
PhaseInfo g_phase_backup;

// Decimal text of a number for list cells and edit fields; for example, 12 gives "12".
CString number_text(std::int32_t number) {
    CString text;
    text.Format("%d", static_cast<int>(number));
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPhaseDialog, CDialog)
ON_BN_CLICKED(ID_ADD, &CPhaseDialog::OnAdd)
ON_BN_CLICKED(ID_COPY, &CPhaseDialog::OnCopy)
ON_BN_CLICKED(ID_MODIFY, &CPhaseDialog::OnModify)
ON_MESSAGE(WM_LIST_OPEN_ROW, &CPhaseDialog::OnOpenRow)
ON_BN_CLICKED(ID_PHASE, &CPhaseDialog::OnPointMap)
ON_BN_CLICKED(ID_APPLY, &CPhaseDialog::OnApply)
END_MESSAGE_MAP()

CPhaseDialog::CPhaseDialog() : CDialog(IDD_PHASE_LIST) {}
CPhaseDialog::~CPhaseDialog() = default;

BOOL CPhaseDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // The list control is created here at run time inside the given rectangle, so fill() and every
    // handler below can only use it after this call.
    m_list.Create(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
                  CRect(20, 35, 590, 260), this, ID_LIST);
    m_list.ShowWindow(SW_SHOW);
    const ModelRecord& model = current_model_record();
    // Taken before any edit, so that Cancel can return the record to this state.
    g_phase_backup = model.phase;
    m_phase_count = model.number_of_phases;
    m_phase_count_at_opening = model.number_of_phases;
    SetDlgItemText(ID_MODEL_GROUP, model_caption(model));
    m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 350);
    m_list.InsertColumn(1, "Number", LVCFMT_LEFT, 100);
    m_list.InsertColumn(2, "# Points", LVCFMT_LEFT, 100);
    fill();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // -1 means no row is chosen, so selected_row() refuses every row action until a row is
    // clicked.
    m_list.m_row = -1;
    GetDlgItem(ID_ADD)->SetFocus();
    // FALSE tells the framework that focus was set by hand (on Add); TRUE would move it to the
    // first control.
    return FALSE;
}

void CPhaseDialog::fill() {
    const ModelRecord& model = current_model_record();
    // Each refill also takes m_phase_count from the table, so the count handed to child dialogs
    // matches what is listed.
    m_phase_count = model.number_of_phases;
    m_list.DeleteAllItems();
    const int phases = bounded_count(model.number_of_phases, MAX_PHASES);
    for (int slot = 0; slot < phases; ++slot) {
        // Every row reads the model's one phase record, whatever the slot.
        const PhaseInfo& phase = model.phase;
        m_list.InsertItem(slot, phase.name);
        m_list.SetItemText(slot, 1, number_text(phase.number));
        m_list.SetItemText(slot, 2, number_text(phase.number_of_points));
    }
    // Delete is disabled while exactly one phase is listed.
    GetDlgItem(ID_DELETE)->EnableWindow(model.number_of_phases != 1);
}

// Returns the clicked row when it lies inside the listed count, else shows a message and returns
// -1; for example, m_row 2 with one phase gives -1.
int CPhaseDialog::selected_row() {
    const int phases = bounded_count(current_model_record().number_of_phases, MAX_PHASES);
    if (m_list.m_row < 0 || m_list.m_row >= phases) {
        AfxMessageBox("No item selected", MB_ICONINFORMATION | MB_OK);
        return -1;
    }
    return m_list.m_row;
}

void CPhaseDialog::OnAdd() {
    CAddPhaseDialog dialog;
    // The add dialog gets the count as it is before the new phase.
    dialog.m_phase_count = m_phase_count;
    if (dialog.DoModal() == IDOK) {
        PhaseInfo phase{};
        phase.number = dialog.m_number;
        copy_string(phase.name, dialog.m_name);
        ErrorCode added = 0;
        {
            // The lock covers only the add_phase call, so it is released before any message box or
            // refill.
            const TableLock lock;
            added = add_phase(current_model_record().number, phase);
        }
        // A non-zero code leaves the list and its selection as they were.
        if (added != 0) {
            AfxMessageBox("unable to add phase", MB_ICONSTOP | MB_OK);
            return;
        }
        ++m_phase_count;
        fill();
        // After a successful add, the first row is selected.
        m_list.m_row = 0;
    } else {
        m_list.m_row = -1;
    }
    select_row(m_list, m_list.m_row);
}

void CPhaseDialog::OnCopy() {
    if (selected_row() < 0) {
        return;
    }
    // A model has one phase slot, and a copy would need a number from 1 up below it.
    AfxMessageBox("All available phase numbers in use\nUnable to add phase", MB_OK);
}

void CPhaseDialog::OnModify() {
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    // The chosen row is published through current_phase before the child dialog runs.
    current_phase = row;
    CModifyPhaseDialog dialog;
    dialog.m_phase_count = m_phase_count;
    if (dialog.DoModal() == IDOK) {
        {
            const TableLock lock;
            // The fields are written only after the child returned OK, under the lock; Cancel in
            // the child leaves the record untouched.
            PhaseInfo& phase = current_model_record().phase;
            copy_string(phase.name, dialog.m_name);
            phase.number = dialog.m_number;
        }
        fill();
    }
    // The row is selected again even after Cancel, so the user keeps their place.
    select_row(m_list, row);
}

LRESULT CPhaseDialog::OnOpenRow(WPARAM, LPARAM) {
    // The list's open-row message acts like the Modify button.
    OnModify();
    return 0;
}

void CPhaseDialog::OnPointMap() {
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    current_phase = row;
    CModifyPointmapDialog dialog;
    dialog.m_phase_count = m_phase_count;
    // The map dialog changes the phase in place, so the list is refilled whichever button closed
    // it.
    dialog.DoModal();
    fill();
    select_row(m_list, row);
}

void CPhaseDialog::OnApply() {
    // What Apply saved, or holds for the model list's save, is what a later Cancel puts
    // back; a save that failed changed nothing.
    if (save_current_model(false) != ListSave::Failed) {
        const TableLock lock;
        const ModelRecord& model = current_model_record();
        // The restore point is copied under the lock, so it matches the record the save just
        // handled.
        g_phase_backup = model.phase;
        m_phase_count_at_opening = model.number_of_phases;
    }
}

void CPhaseDialog::OnOK() {
    // Saved or held: the list closes with its edits.
    save_current_model(true);
    EndDialog(IDOK);
}

void CPhaseDialog::OnCancel() {
    {
        const TableLock lock;
        ModelRecord& model = current_model_record();
        // Both the phase and the count go back, undoing adds, modifies and map edits made since
        // opening or since the last Apply that did not fail.
        model.phase = g_phase_backup;
        model.number_of_phases = m_phase_count_at_opening;
    }
    EndDialog(IDCANCEL);
}

CAddPhaseDialog::CAddPhaseDialog() : CDialog(IDD_ADD_PHASE) {}
CAddPhaseDialog::~CAddPhaseDialog() = default;

BOOL CAddPhaseDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(ID_PHASE_MODEL_GROUP, model_caption(current_model_record()));
    GetDlgItem(ID_PHASE_NAME)->SetFocus();
    return FALSE;
}

void CAddPhaseDialog::OnOK() {
    // read_name_field shows its own message and sets its own focus on failure, so OnOK only
    // returns.
    if (!read_name_field(*this, ID_PHASE_NAME, NameKind::Phase, PHASE_NAME_MESSAGES, m_name)) {
        return;
    }
    CString text;
    GetDlgItemText(ID_PHASE_NUMBER, text);
    std::int32_t number = 0;
    // Numbers must lie in 0..MAX_PHASES-1; text that does not parse gets the same message as a
    // number out of range.
    if (!parse_number(text, number) || number < 0 || number >= MAX_PHASES) {
        AfxMessageBox(number_refusal("Invalid phase number", "phase", MAX_PHASES - 1).c_str(),
                      MB_ICONINFORMATION | MB_OK);
        focus_field(*this, ID_PHASE_NUMBER);
        return;
    }
    m_number = number;
    // Phase 0 is accepted only while the model has no phases yet.
    if (m_number == 0 && current_model_record().number_of_phases > 0) {
        AfxMessageBox("Can't add phase 0 to multiphase model", MB_ICONINFORMATION | MB_OK);
        focus_field(*this, ID_PHASE_NUMBER);
        return;
    }
    EndDialog(IDOK);
}

void CAddPhaseDialog::OnCancel() {
    CDialog::OnCancel();
}

CModifyPhaseDialog::CModifyPhaseDialog() : CDialog(IDD_MODIFY_PHASE) {}
CModifyPhaseDialog::~CModifyPhaseDialog() = default;

BOOL CModifyPhaseDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    const ModelRecord& model = current_model_record();
    SetDlgItemText(ID_PHASE_NAME, model.phase.name);
    SetDlgItemText(ID_PHASE_NUMBER, number_text(model.phase.number));
    // With exactly one phase, the number cannot be edited, so OnOK reads back the stored number as
    // shown.
    if (model.number_of_phases == 1) {
        GetDlgItem(ID_PHASE_NUMBER)->EnableWindow(FALSE);
    }
    SetDlgItemText(ID_PHASE_MODEL_GROUP, model_caption(model));
    GetDlgItem(ID_PHASE_NAME)->SetFocus();
    return FALSE;
}

void CModifyPhaseDialog::OnOK() {
    // An empty name is refused as well: no file line holds it.
    if (!read_name_field(*this, ID_PHASE_NAME, NameKind::Phase, PHASE_NAME_MESSAGES, m_name)) {
        return;
    }
    CString text;
    GetDlgItemText(ID_PHASE_NUMBER, text);
    // An empty field gives 0; any other text must be a whole number.
    m_number = 0;
    const bool number_read = text.IsEmpty() || parse_number(text, m_number);
    if (!number_read || m_number < 0 || m_number >= MAX_PHASES) {
        AfxMessageBox("Phase number in use or out of bounds", MB_ICONEXCLAMATION | MB_OK);
        // On a refusal, the stored number is put back in the field and the dialog stays open, so a
        // second OK submits the stored value.
        m_number = current_model_record().phase.number;
        SetDlgItemText(ID_PHASE_NUMBER, number_text(m_number));
        return;
    }
    EndDialog(IDOK);
}

void CModifyPhaseDialog::OnCancel() {
    CDialog::OnCancel();
}
