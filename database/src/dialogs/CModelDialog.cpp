/*
 * Runs the model list of a configuration run, working directly on the shared model_table and
 * model_count. OnInitDialog builds a seven-column report list, snapshots the table under the
 * TableLock and fills one row per table slot. Each edit handler takes its row from m_list.m_row
 * through selected_row, sets current_model for any child dialog, changes the table inside a
 * TableLock and then refills the list and reselects a row. Apply and Return save every model;
 * Apply refreshes the snapshot only when nothing failed, and Return stays open after a failure.
 * Cancel sets files aside, restores the snapshot and forgets the deletions noted since, so renames
 * and deletions reach the files only through a later save.
 */
#include "CModelDialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "CPointDialog.h"
#include "ConfigSave.h"
#include "ConfigState.h"
#include "ConfigTemplates.h"
#include "DialogSupport.h"
#include "ModelCollision.h"
#include "ModelDialogs.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "PhaseDialogs.h"
#include "TableLock.h"
#include "db_rdwr.h"
#include "db_write.h"

// Buttons map to handlers directly; the two list messages come from CModelList on a double-click
// and on the Delete key, and are routed to OnModify and OnDelete.
BEGIN_MESSAGE_MAP(CModelDialog, CDialog)
ON_BN_CLICKED(ID_ADD, &CModelDialog::OnAdd)
ON_BN_CLICKED(ID_COPY, &CModelDialog::OnCopy)
ON_BN_CLICKED(ID_MODIFY, &CModelDialog::OnModify)
ON_MESSAGE(WM_LIST_OPEN_ROW, &CModelDialog::OnOpenRow)
ON_BN_CLICKED(ID_DELETE, &CModelDialog::OnDelete)
ON_MESSAGE(WM_LIST_DELETE_ROW, &CModelDialog::OnDeleteRow)
ON_BN_CLICKED(ID_PHASE, &CModelDialog::OnPhase)
ON_BN_CLICKED(ID_POINT, &CModelDialog::OnPoint)
ON_BN_CLICKED(ID_APPLY, &CModelDialog::OnApply)
END_MESSAGE_MAP()

CModelDialog::CModelDialog() : CDialog(IDD_MODEL_LIST) {}

CModelDialog::~CModelDialog() = default;

// Builds the list at run time, snapshots the table and fills the rows, with no row counted as
// selected.
BOOL CModelDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list.Create(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
                  CRect(20, 35, 590, 260), this, ID_LIST);
    m_list.ShowWindow(SW_SHOW);
    const struct {
        const char* heading;
        int width;
    } columns[] = {{"Name", 110},    {"Number", 60},   {"Control Mode", 90}, {"Process Type", 90},
                   {"# Phases", 75}, {"# Points", 75}, {"Output", 120}};
    int column = 0;
    for (const auto& c : columns) {
        m_list.InsertColumn(column++, c.heading, LVCFMT_LEFT, c.width);
    }
    {
        // The snapshot is taken under the lock so the task cannot change the table halfway through
        // the copy; it is what Cancel restores until an Apply replaces it.
        const TableLock lock;
        take_table_backup();
        forget_deleted_models();
    }
    copy_host_process_types();
    fill();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // CModelList starts m_row at 0, so without this line Copy, Modify or Delete would act on the
    // first model before the user clicked anything.
    m_list.m_row = -1;
    GetDlgItem(ID_ADD)->SetFocus();
    // FALSE because focus was set to Add explicitly; returning TRUE would let the framework move
    // focus to the first control instead.
    return FALSE;
}

// Rebuilds every row from scratch in table order, so a list row index is always the model's slot
// in model_table and m_row can index the table directly.
void CModelDialog::fill() {
    m_list.DeleteAllItems();
    for (int slot = 0; slot < model_count; ++slot) {
        const ModelRecord& model = model_table[slot];
        CString text;
        m_list.InsertItem(slot, model.name);
        text.Format("%d", static_cast<int>(model.number));
        m_list.SetItemText(slot, 1, text);
        m_list.SetItemText(slot, 2, control_mode_text(model.control_mode));
        m_list.SetItemText(slot, 3, process_type_name(model.process_type));
        text.Format("%d", static_cast<int>(model.number_of_phases));
        m_list.SetItemText(slot, 4, text);
        text.Format("%d", static_cast<int>(model.number_of_points));
        m_list.SetItemText(slot, 5, text);
        m_list.SetItemText(slot, 6, output_text(model.output));
    }
}

// Valid rows run from 0 to model_count - 1; for example, with 3 models a click below the last row
// leaves m_row at -1, and so does a cancelled Add, and both give the message and -1.
int CModelDialog::selected_row() {
    if (m_list.m_row < 0 || m_list.m_row >= model_count) {
        AfxMessageBox("No item selected", MB_ICONINFORMATION | MB_OK);
        return -1;
    }
    return m_list.m_row;
}

// The new model always starts with a single phase named "Phase0". After a confirmed Add the first
// row is selected, whatever slot add_model used; a cancelled dialog clears the selection.
void CModelDialog::OnAdd() {
    CAddModelDialog dialog;
    if (dialog.DoModal() == IDOK) {
        ModelInfo entry{};
        entry.number = dialog.m_number;
        copy_string(entry.name, dialog.m_name);
        entry.control_mode = dialog.m_control_mode;
        entry.process_type = dialog.m_process_type;
        entry.output = dialog.m_output;
        PhaseInfo phase{};
        copy_string(phase.name, "Phase0");
        {
            // The task sees the new model with its phase, or not at all.
            const TableLock lock;
            add_model(entry);
            add_phase(entry.number, phase);
        }
        fill();
        m_list.m_row = 0;
    } else {
        m_list.m_row = -1;
    }
    select_row(m_list, m_list.m_row);
}

// Copies the selected model under the lowest free number and a derived name. The number, the name
// rules and collisions with models left out by the initialisation are all checked before the table
// is touched.
void CModelDialog::OnCopy() {
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    current_model = row;
    const std::int32_t number = lowest_free_model_number();
    // A number at or above MAX_MODELS means no model number is free.
    if (number >= MAX_MODELS) {
        AfxMessageBox("All available model numbers in use\nUnable to copy model", MB_OK);
        return;
    }
    const ModelRecord& source = model_table[row];
    char name[NAME_SIZE];
    // A name that a model left out by the initialisation has is taken as well.
    const std::vector<const char*> taken = taken_model_names();
    if (!copy_name_among(taken.data(), static_cast<int>(taken.size()), source.name, name) ||
        name_rule_fault(NameKind::Model, name) != nullptr) {
        AfxMessageBox(MODEL_NAME_MESSAGES.invalid, MB_ICONINFORMATION | MB_OK);
        return;
    }
    // The copy's name and number are free in the table; the rule also counts the models
    // whose files the initialisation left out.
    const ModelCollision collision = find_model_collision(number, name);
    if (collision) {
        CString text;
        text.Format("Unable to copy model: %s.", collision.text.c_str());
        AfxMessageBox(text, MB_ICONSTOP | MB_OK);
        return;
    }
    // copy_model returns 0 on success; any other code leaves the list as it was and only the
    // message is shown.
    ErrorCode copied = 0;
    {
        const TableLock lock;
        copied = copy_model(source.number, number, name);
    }
    if (copied != 0) {
        AfxMessageBox("unable to copy model", MB_ICONSTOP | MB_OK);
        return;
    }
    // Selects the last slot, read after the copy; for example, 4 models before the copy give
    // model_count 5 and row 4.
    m_list.m_row = model_count - 1;
    fill();
    select_row(m_list, m_list.m_row);
}

// All fields are written inside one lock, so the task never sees a model whose new name goes with
// its old number.
void CModelDialog::OnModify() {
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    current_model = row;
    CModifyModelDialog dialog;
    if (dialog.DoModal() == IDOK) {
        {
            const TableLock lock;
            ModelRecord& model = model_table[row];
            char new_name[NAME_SIZE];
            copy_string(new_name, dialog.m_name);
            // The comparison and the note must come before copy_name overwrites model.name;
            // otherwise the old name would be lost and the old file could not be set aside.
            if (std::strcmp(model.name, new_name) != 0) {
                // The file of the old name goes aside with the save that writes the new.
                note_renamed_model(model.name, new_name);
            }
            copy_name(model.name, new_name);
            model.number = dialog.m_number;
            model.control_mode = dialog.m_control_mode;
            model.process_type = dialog.m_process_type;
            model.output = dialog.m_output;
        }
        fill();
    }
    // The row is reselected whether or not the dialog ended with OK.
    select_row(m_list, row);
}

// CModelList sets m_row from HitTest before it sends the message, so a double-click on empty space
// ends in "No item selected".
LRESULT CModelDialog::OnOpenRow(WPARAM, LPARAM) {
    OnModify();
    return 0;
}

// The list is refilled afterwards so that the phase and point counts in columns 4 and 5 show what
// the child dialog left in the table.
void CModelDialog::OnPhase() {
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    current_model = row;
    CPhaseDialog dialog;
    dialog.DoModal();
    fill();
    select_row(m_list, row);
}

void CModelDialog::OnPoint() {
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    current_model = row;
    CPointDialog dialog;
    dialog.DoModal();
    fill();
    select_row(m_list, row);
}

// Built-in models are refused before the user is asked anything.
void CModelDialog::OnDelete() {
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    CString text;
    if (is_built_in_model(model_table[row].name)) {
        text.Format("'%s' is one of the three built-in models, which the cell needs: it cannot "
                    "be deleted.",
                    model_table[row].name);
        AfxMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    text.Format("Delete '%s'?", model_table[row].name);
    if (AfxMessageBox(text, MB_YESNO) == IDYES) {
        {
            // Its file stays until the next save sets it aside, so Cancel brings it back.
            const TableLock lock;
            note_deleted_model(model_table[row].name);
            remove_model(row);
        }
        fill();
        // For example, deleting row 2 of 3 leaves model_count at 2, so the selection is cleared;
        // deleting row 0 of 3 keeps row 0 selected.
        m_list.m_row = row < model_count ? row : -1;
    }
    select_row(m_list, m_list.m_row);
}

LRESULT CModelDialog::OnDeleteRow(WPARAM, LPARAM) {
    OnDelete();
    return 0;
}

// Saves every model while the window stays open.
void CModelDialog::OnApply() {
    SaveFailures failures;
    {
        // What Apply saved is what a later Cancel puts back; a save that failed changed
        // nothing, so Cancel still puts back what the files hold.
        const TableLock lock;
        std::vector<std::string> without_points;
        // The names of models without points are collected here but only Return reports them.
        failures = save_all_models(without_points);
        if (!failures.any()) {
            take_table_backup();
        }
    }
    // Failures are reported after the lock is released, so the modal message box does not keep the
    // table locked.
    tell_save_failures(failures);
}

// Saves every model; it closes only when tell_save_failures reports no failure, and it names each
// model left without points first.
void CModelDialog::OnOK() {
    std::vector<std::string> without_points;
    if (!tell_save_failures(save_all_models(without_points))) {
        return;  // open, with every edit still in the table
    }
    for (const std::string& name : without_points) {
        CString text;
        text.Format("Model '%s' has no points.", name.c_str());
        AfxMessageBox(text, MB_ICONINFORMATION | MB_OK);
    }
    EndDialog(IDOK);
    Sleep(50);
}

// Discards every edit since opening or the last Apply and always closes the dialog.
void CModelDialog::OnCancel() {
    SaveFailures failures;
    {
        // The files that the lists saved for models Cancel takes out go aside with it, so
        // that the next start reads what memory holds. Cancel leaves all the same: what
        // it could not put back it names.
        const TableLock lock;
        // This runs before restore_table_backup because telling which models Cancel drops needs
        // both the edited table and the snapshot; after the restore, the edited table would be
        // gone.
        failures = set_aside_files_cancel_drops();
        restore_table_backup();
        forget_deleted_models();
    }
    tell_cancel_failures(failures);
    // The dialog closes even when some files could not be put back; those failures have already
    // been named.
    EndDialog(IDCANCEL);
}
