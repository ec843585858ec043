/*
 * Edits the ordered list of point numbers held in the current model's phase. CModifyPointmapDialog
 * copies the phase into m_backup on opening, then changes point_numbers and number_of_points in
 * the table in place; each change is made under a TableLock and followed by a refill of the list.
 * OK keeps the changes and Cancel writes m_backup back. CAddPointmapDiag offers the model's points
 * that the map does not yet hold and reports the chosen point's slot in m_slot, from which OnAdd
 * appends that point's number.
 */
#include "PointmapDialogs.h"

#include <cstdlib>

#include "ConfigState.h"
#include "ConfigTemplates.h"
#include "DialogSupport.h"
#include "ModelTable.h"
#include "TableLock.h"

namespace {

PhaseInfo& current_phase_record() {
    return current_model_record().phase;
}

// The name of the point that bears the number; "UNKNOWN" when no point does.
const char* point_name(ModelRecord& model, std::int32_t number) {
    const PointRecord* point = find_point(model, number);
    return point == nullptr ? "UNKNOWN" : point->name;
}

bool map_holds(const PhaseInfo& phase, std::int32_t number) {
    // Scans only the first number_of_points entries, capped by MAX_PHASE_POINTS.
    const int entries = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
    for (int k = 0; k < entries; ++k) {
        if (phase.point_numbers[k] == number) {
            return true;
        }
    }
    return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(CModifyPointmapDialog, CDialog)
ON_BN_CLICKED(ID_MAP_UP, &CModifyPointmapDialog::OnUp)
ON_BN_CLICKED(ID_MAP_DOWN, &CModifyPointmapDialog::OnDown)
ON_BN_CLICKED(ID_MAP_ADD, &CModifyPointmapDialog::OnAdd)
ON_BN_CLICKED(ID_MAP_DELETE, &CModifyPointmapDialog::OnDelete)
END_MESSAGE_MAP()

CModifyPointmapDialog::CModifyPointmapDialog() : CDialog(IDD_POINT_MAP) {}
CModifyPointmapDialog::~CModifyPointmapDialog() = default;

BOOL CModifyPointmapDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // A Tab stop like every list, so that the keys alone reach its entries.
    m_list.Create(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
                  CRect(35, 70, 590, 260), this, ID_LIST);
    m_list.ShowWindow(SW_SHOW);
    ModelRecord& model = current_model_record();
    const PhaseInfo& phase = model.phase;
    SetDlgItemText(ID_MODEL_GROUP, model_caption(model));
    CString caption;
    caption.Format("Phase #%d - '%s'", static_cast<int>(phase.number), phase.name);
    SetDlgItemText(ID_PHASE_LABEL, caption);
    // Reordering is offered only in a cycle model whose first point is single-frame; otherwise Up
    // and Down stay disabled.
    const bool movable =
        model.control_mode == CYCLE && is_single_frame(model.points[0].acquisition_mode);
    GetDlgItem(ID_MAP_UP)->EnableWindow(movable);
    GetDlgItem(ID_MAP_DOWN)->EnableWindow(movable);
    // Copied before any edit, so Cancel restores exactly this state.
    m_backup = phase;
    m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 250);
    m_list.InsertColumn(1, "Number", LVCFMT_LEFT, 250);
    fill();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // -1 means no row is chosen, so Up, Down and Delete do nothing until a row is clicked.
    m_list.m_row = -1;
    GetDlgItem(ID_MAP_ADD)->SetFocus();
    return FALSE;
}

void CModifyPointmapDialog::fill() {
    ModelRecord& model = current_model_record();
    const PhaseInfo& phase = model.phase;
    m_list.DeleteAllItems();
    const int entries = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
    for (int k = 0; k < entries; ++k) {
        // A number that no point bears is still listed, under the name UNKNOWN.
        m_list.InsertItem(k, point_name(model, phase.point_numbers[k]));
        CString number;
        number.Format("%d", static_cast<int>(phase.point_numbers[k]));
        m_list.SetItemText(k, 1, number);
    }
}

void CModifyPointmapDialog::OnUp() {
    PhaseInfo& phase = current_phase_record();
    const int row = m_list.m_row;
    const int entries = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
    // Row 0 cannot move up, and an unselected or stale row only returns focus to the list. For
    // example, with three entries, row 2 swaps entries 1 and 2, and row 1 is selected after the
    // refill.
    if (row <= 0 || row >= entries) {
        m_list.SetFocus();
        return;
    }
    {
        const TableLock lock;
        std::swap(phase.point_numbers[row - 1], phase.point_numbers[row]);
    }
    fill();
    // The selection follows the moved entry, so repeated presses keep moving the same point.
    m_list.m_row = row - 1;
    select_row(m_list, m_list.m_row);
}

void CModifyPointmapDialog::OnDown() {
    PhaseInfo& phase = current_phase_record();
    const int row = m_list.m_row;
    const int entries = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
    // The last row cannot move down, so the row must lie below entries - 1.
    if (row < 0 || row >= entries - 1) {
        m_list.SetFocus();
        return;
    }
    {
        const TableLock lock;
        std::swap(phase.point_numbers[row], phase.point_numbers[row + 1]);
    }
    fill();
    m_list.m_row = row + 1;
    select_row(m_list, m_list.m_row);
}

void CModifyPointmapDialog::OnDelete() {
    ModelRecord& model = current_model_record();
    PhaseInfo& phase = model.phase;
    const int row = m_list.m_row;
    const int entries = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
    if (row < 0 || row >= entries) {
        AfxMessageBox("No item selected", MB_ICONINFORMATION | MB_OK);
        return;
    }
    CString question;
    // The question names the point before anything is removed.
    question.Format("Delete '%s'?", point_name(model, phase.point_numbers[row]));
    if (AfxMessageBox(question, MB_YESNO) == IDYES) {
        {
            const TableLock lock;
            remove_map_entry(phase, row);
        }
        fill();
    }
    // The same row index stays selected if it still exists; deleting row 2 of 3 leaves two rows
    // and clears the selection.
    select_row(m_list, row < m_list.GetItemCount() ? row : -1);
}

void CModifyPointmapDialog::OnAdd() {
    CAddPointmapDiag dialog;
    PhaseInfo& phase = current_phase_record();
    // Nothing changes unless the dialog returned OK with m_slot inside 0..MAX_POINTS-1.
    if (dialog.DoModal() == IDOK && dialog.m_slot >= 0 && dialog.m_slot < MAX_POINTS) {
        const int entries = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
        // A full map is left as it is, with no message.
        if (entries < MAX_PHASE_POINTS) {
            {
                const TableLock lock;
                // The point's number, not its slot, is appended at the end of the map.
                phase.point_numbers[entries] = current_model_record().points[dialog.m_slot].number;
                phase.number_of_points = entries + 1;
            }
            fill();
        }
    }
    select_row(m_list, m_list.m_row < m_list.GetItemCount() ? m_list.m_row : -1);
}

void CModifyPointmapDialog::OnOK() {
    // OK keeps the in-place edits; they are already in the table, so nothing more is written.
    CDialog::OnOK();
}

void CModifyPointmapDialog::OnCancel() {
    {
        const TableLock lock;
        // The whole phase goes back, undoing every swap, delete and add made in this dialog.
        current_phase_record() = m_backup;
    }
    EndDialog(IDCANCEL);
}

CAddPointmapDiag::CAddPointmapDiag() : CDialog(IDD_ADD_POINT_MAP) {}
CAddPointmapDiag::~CAddPointmapDiag() = default;

BOOL CAddPointmapDiag::OnInitDialog() {
    CDialog::OnInitDialog();
    const ModelRecord& model = current_model_record();
    CComboBox& box = dialog_control<CComboBox>(*this, ID_MAP_POINT);
    box.ResetContent();
    const int points = bounded_count(model.number_of_points, MAX_POINTS);
    for (int slot = 0; slot < points; ++slot) {
        const PointRecord& point = model.points[slot];
        // Points already in the map are not offered, so the box lists only points that can be
        // added.
        if (!map_holds(model.phase, point.number)) {
            CString entry;
            entry.Format("%d - %s", static_cast<int>(point.number), point.name);
            box.AddString(entry);
        }
    }
    box.SetCurSel(0);
    box.SetFocus();
    return FALSE;
}

void CAddPointmapDiag::OnOK() {
    // NONE_OR_ALL remains when nothing is selected or no point bears the number.
    m_slot = NONE_OR_ALL;
    const CString entry = selected_text(dialog_control<CComboBox>(*this, ID_MAP_POINT));
    if (!entry.IsEmpty()) {
        // strtol reads the leading number of the "%d - %s" entry; for example, "12 - name" gives
        // 12.
        const std::int32_t number =
            static_cast<std::int32_t>(std::strtol(entry.GetString(), nullptr, 10));
        const ModelRecord& model = current_model_record();
        const int points = bounded_count(model.number_of_points, MAX_POINTS);
        for (int slot = 0; slot < points; ++slot) {
            // When several slots share the number, the last one is kept.
            if (model.points[slot].number == number) {
                m_slot = slot;
            }
        }
        // The dialog is refused and stays open if the map already holds the number.
        if (map_holds(model.phase, number)) {
            AfxMessageBox("Point already exists in phase.", MB_ICONEXCLAMATION | MB_OK);
            return;
        }
    }
    // An empty selection still ends with OK, leaving m_slot at NONE_OR_ALL.
    EndDialog(IDOK);
}
