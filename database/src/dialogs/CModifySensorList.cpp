/*
 * Edits the sensor array of the current point in place. OnInitDialog copies all the sensor slots
 * and the count into file-scope backups; Add and Delete change the point under the TableLock and
 * then refresh the list box; OK keeps the changes and Cancel copies the backups back. The only
 * sensor offered is the single sensor_info entry, and only when sensor_info_count is exactly 1.
 * Because the backups are file-scope, they hold one dialog's snapshot at a time.
 */
#include "CModifySensorList.h"

#include "ConfigState.h"
#include "ConfigTemplates.h"
#include "DialogSupport.h"
#include "ModelTable.h"
#include "TableLock.h"

namespace {

// The point's sensors as the dialog opened them.
SensorRecord g_sensor_backup[MAX_SENSORS];
// The number_of_sensors value that Cancel puts back.
std::int32_t g_sensor_count_backup = 0;

// Indexes through the globals current_model and current_point, so the caller must set both before
// opening the dialog.
PointRecord& current_point_record() {
    return current_model_record().points[current_point];
}

}  // namespace

BEGIN_MESSAGE_MAP(CModifySensorList, CDialog)
ON_BN_CLICKED(ID_ADD, &CModifySensorList::OnAdd)
ON_BN_CLICKED(ID_DELETE, &CModifySensorList::OnDelete)
END_MESSAGE_MAP()

CModifySensorList::CModifySensorList() : CDialog(IDD_SENSOR_LIST) {}
CModifySensorList::~CModifySensorList() = default;

BOOL CModifySensorList::OnInitDialog() {
    CDialog::OnInitDialog();
    const ModelRecord& model = current_model_record();
    m_point_count = model.number_of_points;
    SetDlgItemText(ID_MODEL_GROUP, model_caption(model));
    const PointRecord& point = current_point_record();
    CString caption = "New Point";
    // A point number of NONE_OR_ALL marks a point still being created.
    if (point.number != NONE_OR_ALL) {
        caption.Format("Point #%d - '%s'", static_cast<int>(point.number), point.name);
    }
    SetDlgItemText(ID_POINT_LABEL, caption);
    // Every slot is copied, used or not, so Cancel also restores slots that a delete marked free.
    for (int k = 0; k < MAX_SENSORS; ++k) {
        g_sensor_backup[k] = point.sensors[k];
    }
    g_sensor_count_backup = point.number_of_sensors;
    fill_list();
    CComboBox& choice = dialog_control<CComboBox>(*this, ID_SENSOR_CHOICE);
    choice.ResetContent();
    char known[NAME_SIZE] = {};
    bool is_known = false;
    {
        // The task stores the SensorInfo entry meanwhile (DB_SET_SENSOR_LIST).
        const TableLock lock;
        // Any count other than 1 leaves the choice empty, so Add has nothing to add.
        is_known = sensor_info_count == 1;
        copy_name(known, sensor_info.name);
    }
    if (is_known) {
        choice.AddString(known);
    }
    choice.SetCurSel(0);
    GetDlgItem(ID_ADD)->SetFocus();
    return FALSE;
}

void CModifySensorList::fill_list() {
    const PointRecord& point = current_point_record();
    CListBox& list = dialog_control<CListBox>(*this, ID_SENSOR_LIST);
    list.ResetContent();
    // The stored count is bounded by MAX_SENSORS before it is used as a loop limit.
    const int sensors = bounded_count(point.number_of_sensors, MAX_SENSORS);
    for (int k = 0; k < sensors; ++k) {
        list.AddString(point.sensors[k].id);
    }
    list.SetCurSel(0);
}

void CModifySensorList::OnAdd() {
    const CString chosen = selected_text(dialog_control<CComboBox>(*this, ID_SENSOR_CHOICE));
    if (chosen.IsEmpty()) {
        return;
    }
    PointRecord& point = current_point_record();
    const int sensors = bounded_count(point.number_of_sensors, MAX_SENSORS);
    for (int k = 0; k < sensors; ++k) {
        // The duplicate test ignores case.
        if (equal_ignoring_case(point.sensors[k].id, chosen)) {
            AfxMessageBox("Sensor already exists in list.", MB_ICONEXCLAMATION | MB_OK);
            return;
        }
    }
    // A point holds one sensor: with it taken there is no room for another.
    if (sensors < MAX_SENSORS) {
        const TableLock lock;
        SensorRecord& sensor = point.sensors[sensors];
        // The id is taken from sensor_info.name while the lock is held, not from the combo box
        // text.
        copy_name(sensor.id, sensor_info.name);
        sensor.id_value_1 = NONE_OR_ALL;
        sensor.id_value_2 = NONE_OR_ALL;
        sensor.process_mode_type = NONE_OR_ALL;
        sensor.algorithm_type = 0x1000;
        // The count grows only after the slot is written, within the same lock.
        point.number_of_sensors = sensors + 1;
    }
    fill_list();
    GetDlgItem(ID_ADD)->SetFocus();
}

// Finds the sensor by matching the text of the selected entry, ignoring case, not by its list
// position.
void CModifySensorList::OnDelete() {
    CListBox& list = dialog_control<CListBox>(*this, ID_SENSOR_LIST);
    const int selected = list.GetCurSel();
    if (selected == LB_ERR) {
        return;
    }
    CString id;
    list.GetText(selected, id);
    PointRecord& point = current_point_record();
    const int sensors = bounded_count(point.number_of_sensors, MAX_SENSORS);
    for (int k = 0; k < sensors; ++k) {
        if (equal_ignoring_case(point.sensors[k].id, id)) {
            const TableLock lock;
            // Later records move up so that the used ones stay in front.
            for (int m = k; m + 1 < sensors; ++m) {
                point.sensors[m] = point.sensors[m + 1];
            }
            mark_free(point.sensors[sensors - 1].id);
            point.number_of_sensors = sensors - 1;
            // Only the list box entry is removed; there is no refill, which would move the
            // selection back to row 0.
            list.DeleteString(static_cast<UINT>(selected));
            return;
        }
    }
}

void CModifySensorList::OnOK() {
    CDialog::OnOK();
}

// The point is restored under the lock so the task never sees half-restored sensors.
void CModifySensorList::OnCancel() {
    {
        const TableLock lock;
        PointRecord& point = current_point_record();
        for (int k = 0; k < MAX_SENSORS; ++k) {
            point.sensors[k] = g_sensor_backup[k];
        }
        point.number_of_sensors = g_sensor_count_backup;
    }
    EndDialog(IDCANCEL);
}
