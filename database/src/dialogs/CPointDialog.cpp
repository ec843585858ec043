/*
 * Runs the point list of the model at current_model, editing model.points in place. OnInitDialog
 * snapshots every point slot into a file-scope array, and the phase and point count into members.
 * m_point_count tracks how many leading slots the list shows. Add and Copy create a point and join
 * it to the point map of a single-phase model inside one TableLock, and report any failure only
 * after the lock is gone. Apply saves and refreshes the snapshot, Return saves and closes, and
 * Cancel copies the snapshot back.
 */
#include "CPointDialog.h"

#include <cstring>

#include "ConfigSave.h"
#include "ConfigState.h"
#include "ConfigTemplates.h"
#include "DialogSupport.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "PointDialogs.h"
#include "TableLock.h"
#include "db_rdwr.h"
#include "db_write.h"

namespace {

// About 410 KB: the model's point slots as the list dialog opened them.
PointRecord g_points_backup[MAX_POINTS];

}  // namespace

// There is no WM_LIST_OPEN_ROW entry, so a double-click only sets the list's row here.
BEGIN_MESSAGE_MAP(CPointDialog, CDialog)
ON_BN_CLICKED(ID_ADD, &CPointDialog::OnAdd)
ON_BN_CLICKED(ID_COPY, &CPointDialog::OnCopy)
ON_BN_CLICKED(ID_MODIFY, &CPointDialog::OnModify)
ON_BN_CLICKED(ID_DELETE, &CPointDialog::OnDelete)
ON_MESSAGE(WM_LIST_DELETE_ROW, &CPointDialog::OnDeleteRow)
ON_BN_CLICKED(ID_APPLY, &CPointDialog::OnApply)
END_MESSAGE_MAP()

CPointDialog::CPointDialog() : CDialog(IDD_POINT_LIST) {}
CPointDialog::~CPointDialog() = default;

// Builds the list at run time, snapshots the current model's points and phase, and fills the rows.
BOOL CPointDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_list.Create(LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, CRect(20, 35, 590, 260),
                  this, ID_LIST);
    m_list.ShowWindow(SW_SHOW);
    ModelRecord& model = current_model_record();
    std::memcpy(g_points_backup, model.points, sizeof g_points_backup);
    m_phase_backup = model.phase;
    // m_point_count follows the rows the list shows; m_point_count_at_opening is what Cancel
    // restores into number_of_points.
    m_point_count = model.number_of_points;
    m_point_count_at_opening = model.number_of_points;
    SetDlgItemText(ID_MODEL_GROUP, model_caption(model));
    const struct {
        const char* heading;
        int width;
    } columns[] = {{"Name", 70},           {"Number", 55},      {"Acq. Mode", 70},
                   {"Scan Freq.", 70},     {"Point Dens.", 75}, {"# Sensors", 65},
                   {"Display Sensor", 85}, {"Display Mode", 80}};
    int column = 0;
    for (const auto& c : columns) {
        m_list.InsertColumn(column++, c.heading, LVCFMT_LEFT, c.width);
    }
    fill();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // The list's default row is 0, so this keeps any action from touching the first point before a
    // click.
    m_list.m_row = -1;
    GetDlgItem(ID_ADD)->SetFocus();
    return FALSE;
}

// Shows the first m_point_count slots, bounded by MAX_POINTS, in slot order, so a row index is a
// slot index into model.points.
void CPointDialog::fill() {
    const ModelRecord& model = current_model_record();
    m_list.DeleteAllItems();
    const int points = bounded_count(m_point_count, MAX_POINTS);
    for (int slot = 0; slot < points; ++slot) {
        const PointRecord& point = model.points[slot];
        CString text;
        m_list.InsertItem(slot, point.name);
        text.Format("%d", static_cast<int>(point.number));
        m_list.SetItemText(slot, 1, text);
        m_list.SetItemText(slot, 2, acquisition_mode_text(point.acquisition_mode));
        m_list.SetItemText(slot, 3, scan_frequency_text(point.acquisition_mode, point.rate_code));
        // The density is shown as a fraction of columns; for example, column_step 4 shows as "1 /
        // 4 COL".
        text.Format("1 / %d COL", static_cast<int>(point.column_step));
        m_list.SetItemText(slot, 4, text);
        text.Format("%d", static_cast<int>(point.number_of_sensors));
        m_list.SetItemText(slot, 5, text);
        m_list.SetItemText(slot, 6, display_sensor_text(point).c_str());
        m_list.SetItemText(slot, 7, display_mode_text(point.display_mode));
    }
}

int CPointDialog::selected_row() {
    if (m_list.m_row < 0 || m_list.m_row >= bounded_count(m_point_count, MAX_POINTS)) {
        AfxMessageBox("No item selected", MB_ICONINFORMATION | MB_OK);
        return -1;
    }
    return m_list.m_row;
}

// Callers hold the TableLock. Models with any phase count but exactly 1 need no map entry, so they
// return true without change.
bool CPointDialog::join_phase(std::int32_t number) {
    ModelRecord& model = current_model_record();
    if (model.number_of_phases != 1) {
        return true;
    }
    PhaseInfo& phase = model.phase;
    // The map takes a new entry only while it holds fewer than MAX_PHASE_POINTS - 1.
    if (phase.number_of_points >= MAX_PHASE_POINTS - 1) {
        return false;
    }
    const int entries = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
    phase.point_numbers[entries] = number;
    phase.number_of_points = entries + 1;
    return true;
}

void CPointDialog::tell_phase_full() {
    AfxMessageBox("Can't add new point to phase 0, too many existing points", MB_OK);
}

// The new point goes into the first slot whose name is not in use, which need not be the slot
// after the last one shown.
void CPointDialog::OnAdd() {
    ModelRecord& model = current_model_record();
    int slot = 0;
    while (slot < MAX_POINTS && is_used_name(model.points[slot].name)) {
        ++slot;
    }
    if (slot == MAX_POINTS) {
        AfxMessageBox("All available point numbers are being used", MB_OK);
        return;
    }
    // current_point is set so the add dialog works on the chosen slot.
    current_point = slot;
    {
        // A free slot keeps what it held before; the new point starts from nothing of it.
        const TableLock lock;
        prepare_new_point(model.points[slot]);
    }
    CAddPointDialog dialog;
    dialog.m_point_count = m_point_count;
    if (dialog.DoModal() == IDOK) {
        PointInfo entry{};
        entry.number = dialog.m_number;
        copy_string(entry.name, dialog.m_name);
        entry.acquisition_mode = dialog.m_acquisition_mode;
        entry.rate_code = dialog.m_rate_code;
        entry.column_step = dialog.m_column_step;
        entry.number_of_matching_sensors = dialog.m_sensor_count;
        entry.sensor_flags[0] = NONE_OR_ALL;
        entry.display_sensor = dialog.m_display_sensor;
        entry.display_mode = dialog.m_display_mode;
        bool added = false;
        bool joined = true;
        {
            // The task sees the new point with its place in the phase, or neither.
            const TableLock lock;
            added = add_point(model.number, entry) == 0;
            // Joining is tried only after a successful add; with the add failed, joined stays true
            // so only one message is shown.
            joined = !added || join_phase(entry.number);
        }
        if (!added) {
            AfxMessageBox("unable to add point", MB_OK);
            return;
        }
        if (!joined) {
            tell_phase_full();
        }
        // The count grows only on success. The first row is then selected, not the new point's
        // row.
        ++m_point_count;
        fill();
        m_list.m_row = 0;
    } else {
        m_list.m_row = -1;
    }
    select_row(m_list, m_list.m_row);
}

// Copies the selected point under the lowest free number among the shown slots and a derived name,
// then joins it to the phase map like Add.
void CPointDialog::OnCopy() {
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    current_point = row;
    ModelRecord& model = current_model_record();
    const PointRecord& source = model.points[row];
    // A cycle-mode model refuses the copy of a continuous point whenever it already has points.
    if (model.control_mode == CYCLE && model.number_of_points > 0 &&
        is_continuous(source.acquisition_mode)) {
        AfxMessageBox(
            "Unable to copy point.\nModels in cycle mode cannot contain\nmore than 1 continuous "
            "point.",
            MB_ICONINFORMATION | MB_OK);
        return;
    }
    const int shown = bounded_count(m_point_count, MAX_POINTS);
    const std::int32_t number = lowest_free_number(model.points, shown);
    // A number at or above MAX_POINTS means no point number is free.
    if (number >= MAX_POINTS) {
        AfxMessageBox("All available point numbers used\nUnable to add point", MB_OK);
        return;
    }
    char name[NAME_SIZE];
    if (!make_copy_name(model.points, shown, source.name, name) ||
        name_rule_fault(NameKind::Point, name) != nullptr) {
        AfxMessageBox(POINT_NAME_MESSAGES.invalid, MB_ICONINFORMATION | MB_OK);
        return;
    }
    bool copied = false;
    bool joined = true;
    {
        const TableLock lock;
        copied = copy_point(model.number, source.number, number, name) == 0;
        // Same order as Add: the map is touched only after copy_point returns 0.
        joined = !copied || join_phase(number);
    }
    if (!copied) {
        AfxMessageBox("unable to copy point", MB_ICONSTOP | MB_OK);
        return;
    }
    if (!joined) {
        tell_phase_full();
    }
    ++m_point_count;
    // Selects the last shown row; for example, 3 points before the copy give m_point_count 4 and
    // row 3.
    m_list.m_row = m_point_count - 1;
    fill();
    select_row(m_list, m_list.m_row);
}

// Any end but OK restores the whole record saved in before; OK writes the dialog's fields back
// under one lock.
void CPointDialog::OnModify() {
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    current_point = row;
    // The dialog's sensor list edits the point in place: whatever ends the dialog but
    // OK (Cancel, Escape, the window's close) puts the point back as it was.
    const PointRecord before = current_model_record().points[row];
    CModifyPointDialog dialog;
    dialog.m_point_count = m_point_count;
    if (dialog.DoModal() != IDOK) {
        const TableLock lock;
        current_model_record().points[row] = before;
    } else {
        {
            // The point and the map entries of its number change at once, so that a
            // phase query finds every point its map names.
            const TableLock lock;
            ModelRecord& model = current_model_record();
            PointRecord& point = model.points[row];
            // This must run while point.number still holds the old number, because the next lines
            // overwrite it.
            renumber_map_entries(model, point.number, dialog.m_number);
            copy_string(point.name, dialog.m_name);
            point.number = dialog.m_number;
            point.acquisition_mode = dialog.m_acquisition_mode;
            point.rate_code = dialog.m_rate_code;
            point.column_step = dialog.m_column_step;
            point.display_sensor = dialog.m_display_sensor;
            point.display_mode = dialog.m_display_mode;
        }
    }
    fill();
    select_row(m_list, row);
}

// After a confirmed delete the shown count drops by one and the same row index stays selected when
// a point remains there.
void CPointDialog::OnDelete() {
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    ModelRecord& model = current_model_record();
    CString question;
    question.Format("Delete '%s'?", model.points[row].name);
    if (AfxMessageBox(question, MB_YESNO) == IDYES) {
        {
            // The point and its map entries leave at once.
            const TableLock lock;
            remove_point(model, row);
        }
        --m_point_count;
        fill();
        // For example, deleting row 3 of 4 leaves 3 points, so the selection is cleared; deleting
        // row 1 keeps row 1 selected.
        m_list.m_row = row < m_point_count ? row : -1;
    }
    select_row(m_list, m_list.m_row);
}

LRESULT CPointDialog::OnDeleteRow(WPARAM, LPARAM) {
    OnDelete();
    return 0;
}

// Saves the current model while the window stays open.
void CPointDialog::OnApply() {
    // What Apply saved, or holds for the model list's save, is what a later Cancel puts
    // back; a save that failed changed nothing.
    if (save_current_model(false) != ListSave::Failed) {
        const TableLock lock;
        const ModelRecord& model = current_model_record();
        // The snapshot is refreshed only when the save result is not Failed.
        std::memcpy(g_points_backup, model.points, sizeof g_points_backup);
        m_phase_backup = model.phase;
        m_point_count_at_opening = model.number_of_points;
    }
}

// The result is ignored: the list closes whatever save_current_model returns.
void CPointDialog::OnOK() {
    // Saved or held: the list closes with its edits.
    save_current_model(true);
    EndDialog(IDOK);
}

// Points, phase and count are restored together under one lock, so the task never sees them out of
// step.
void CPointDialog::OnCancel() {
    {
        const TableLock lock;
        ModelRecord& model = current_model_record();
        std::memcpy(model.points, g_points_backup, sizeof g_points_backup);
        model.phase = m_phase_backup;
        model.number_of_points = m_point_count_at_opening;
    }
    EndDialog(IDCANCEL);
}
