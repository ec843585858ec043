/*
 * Dialogs that collect a new point, or edits of the point at current_point, in the model at
 * current_model. Both share the helpers below. The acquisition mode decides whether the
 * scan-frequency box is enabled and, together with the display-sensor choice, which display modes
 * display_mode_entries offers. The sensor button runs CModifySensorList on the point record in
 * place and then reloads the sensor count and the display-sensor box. OK checks the name and
 * number, the cycle rule and clashes with the other points, then copies the results into the
 * members for the caller; only the add dialog's Cancel writes to the table, freeing the prepared
 * slot.
 */
#include "PointDialogs.h"

#include <cstring>

#include "CModifySensorList.h"
#include "ConfigState.h"
#include "ConfigTemplates.h"
#include "DialogSupport.h"
#include "ModelTable.h"
#include "TableLock.h"

namespace {

constexpr const char* CYCLE_RULE_MESSAGE =
    "Models in cycle mode cannot contain\nmore than 1 continuous point or\ncombinations of "
    "single and continuous modes.";

// The record that the current_point index selects; the sensor list and both dialogs read and write
// this same record.
PointRecord& current_point_record() {
    return current_model_record().points[current_point];
}

CComboBox& box(const CWnd& dialog, int id) {
    return dialog_control<CComboBox>(dialog, id);
}

CString number_text(std::int32_t number) {
    CString text;
    text.Format("%d", static_cast<int>(number));
    return text;
}

// The acquisition mode of the box's entry; `otherwise` with none selected.
std::int32_t chosen_mode(const CWnd& dialog, std::int32_t otherwise) {
    std::int32_t mode = otherwise;
    acquisition_mode_of_entry(selected_text(box(dialog, ID_ACQUISITION_MODE)).str(), mode);
    return mode;
}

// "NONE", then the ids of the point's sensors: "NONE" stays first in the sorted box
// too, where a sensor id such as "1" would sort before it, so that the entry of sensor k
// is k + 1 and Down goes from "NONE" to the sensor.
void fill_display_sensors(const CWnd& dialog, const PointRecord& point) {
    CComboBox& sensors = box(dialog, ID_DISPLAY_SENSOR);
    sensors.ResetContent();
    sensors.InsertString(-1, DISPLAY_NONE_ENTRY);
    // Only the first number_of_sensors sensors are listed, capped by MAX_SENSORS.
    const int count = bounded_count(point.number_of_sensors, MAX_SENSORS);
    for (int k = 0; k < count; ++k) {
        sensors.InsertString(-1, point.sensors[k].id);
    }
}

bool shows_display_sensor(const CWnd& dialog) {
    const CString sensor = selected_text(box(dialog, ID_DISPLAY_SENSOR));
    // False both when nothing is selected and when NONE is selected; only a real sensor id counts.
    return !sensor.IsEmpty() && sensor != DISPLAY_NONE_ENTRY;
}

// Refills the display-mode box by the rule; then selects `wanted` when it is offered,
// else "NONE".
void rebuild_display_modes(const CWnd& dialog, const CString& wanted) {
    CComboBox& modes = box(dialog, ID_DISPLAY_MODE);
    modes.ResetContent();
    // The offer depends on two facts read from the boxes: whether a sensor is shown, and whether
    // the chosen mode is not continuous, with SINGLE 2D assumed when no mode is chosen.
    for (const std::string& entry : display_mode_entries(
             shows_display_sensor(dialog), !is_continuous(chosen_mode(dialog, SNGL_2D)))) {
        modes.AddString(entry.c_str());
    }
    // An empty `wanted` skips the search; the add dialog always passes one, so each of its
    // rebuilds lands on NONE.
    const int index = wanted.IsEmpty() ? CB_ERR : modes.FindStringExact(-1, wanted);
    // If NONE is not offered either, CB_ERR is passed to SetCurSel and the box is left with no
    // selection.
    modes.SetCurSel(index != CB_ERR ? index : modes.FindStringExact(-1, DISPLAY_NONE_ENTRY));
}

void on_mode_change(const CWnd& dialog, bool keep_display_mode) {
    const bool continuous = is_continuous(chosen_mode(dialog, SNGL_2D));
    // The frequency box is enabled only for continuous modes; for a single-frame mode it keeps
    // whatever entry it shows.
    dialog.GetDlgItem(ID_SCAN_FREQUENCY)->EnableWindow(continuous);
    // The add dialog drops the display-mode choice (keep is false), while the modify dialog keeps
    // it when the new offer still contains it.
    rebuild_display_modes(
        dialog, keep_display_mode ? selected_text(box(dialog, ID_DISPLAY_MODE)) : CString());
}

void on_display_sensor_change(const CWnd& dialog, bool keep_display_mode) {
    rebuild_display_modes(
        dialog, keep_display_mode ? selected_text(box(dialog, ID_DISPLAY_MODE)) : CString());
}

// Runs the sensor list on the point, then shows its sensors again; the display sensor
// stays where it is still offered.
void run_sensor_list(CDialog& dialog, bool keep_display_mode) {
    // The sensor list edits current_point_record() directly, so the count and the box are reread
    // from the table afterwards.
    CModifySensorList sensors;
    sensors.DoModal();
    const PointRecord& point = current_point_record();
    dialog.SetDlgItemText(ID_SENSOR_COUNT, number_text(point.number_of_sensors));
    // Read before the refill, because the refill empties the box.
    const CString shown = selected_text(box(dialog, ID_DISPLAY_SENSOR));
    fill_display_sensors(dialog, point);
    select_entry(box(dialog, ID_DISPLAY_SENSOR),
                 shown.IsEmpty() ? DISPLAY_NONE_ENTRY : shown.GetString());
    // When the shown sensor was removed in the list, no entry matches and NONE is chosen instead.
    if (box(dialog, ID_DISPLAY_SENSOR).GetCurSel() == CB_ERR) {
        select_entry(box(dialog, ID_DISPLAY_SENSOR), DISPLAY_NONE_ENTRY);
    }
    // The display modes are rebuilt because the shown sensor may have changed to or from NONE.
    on_display_sensor_change(dialog, keep_display_mode);
}

// Checks of the name and number fields shared by both dialogs; false after a message,
// with the focus on the field.
bool read_name_and_number(CDialog& dialog, char (&name)[DIALOG_NAME_SIZE],
                          std::int32_t& number) {
    if (!read_name_field(dialog, ID_POINT_NAME, NameKind::Point, POINT_NAME_MESSAGES, name)) {
        return false;
    }
    CString digits;
    dialog.GetDlgItemText(ID_POINT_NUMBER, digits);
    // The number must lie in 0..MAX_POINTS-1; text that does not parse gets the same message.
    if (!parse_number(digits, number) || number < 0 || number >= MAX_POINTS) {
        AfxMessageBox(number_refusal("Invalid point number", "point", MAX_POINTS - 1).c_str(),
                      MB_ICONINFORMATION | MB_OK);
        focus_field(dialog, ID_POINT_NUMBER);
        return false;
    }
    return true;
}

void read_display(const CWnd& dialog, std::int32_t& sensor, std::int32_t& mode) {
    // Any sensor entry other than NONE is stored as 0; NONE is stored as NONE_OR_ALL.
    sensor = shows_display_sensor(dialog) ? 0 : NONE_OR_ALL;
    // Callers preset `mode` to the value to keep when the box's text is not a recognised display
    // mode.
    display_mode_of_entry(selected_text(box(dialog, ID_DISPLAY_MODE)).str(), mode);
}

// Which of the checked values another point already uses, plus whether another point is
// continuous, for the cycle rule.
struct Taken {
    bool name = false;
    bool number = false;
    bool other_continuous = false;
};

// What the other shown points (all but `slot`) take; names compare with case.
Taken taken_by_others(int point_count, int slot, const char* name, std::int32_t number) {
    const ModelRecord& model = current_model_record();
    Taken taken;
    // Only the first point_count slots are compared. Skipping `slot` keeps a modified point from
    // clashing with itself and passes over the free slot prepared for an add; for example, three
    // points with slot 1 compare slots 0 and 2.
    const int points = bounded_count(point_count, MAX_POINTS);
    for (int k = 0; k < points; ++k) {
        if (k == slot) {
            continue;
        }
        const PointRecord& point = model.points[k];
        // The flags accumulate with ||, so one match among the other points is enough.
        taken.name = taken.name || std::strcmp(point.name, name) == 0;
        taken.number = taken.number || point.number == number;
        taken.other_continuous = taken.other_continuous || is_continuous(point.acquisition_mode);
    }
    return taken;
}

}  // namespace

BEGIN_MESSAGE_MAP(CAddPointDialog, CDialog)
ON_CBN_SELCHANGE(ID_ACQUISITION_MODE, &CAddPointDialog::OnSelchangeAcquisitionMode)
ON_CBN_SELCHANGE(ID_DISPLAY_SENSOR, &CAddPointDialog::OnSelchangeDisplaySensor)
ON_BN_CLICKED(ID_SENSOR_LIST_BUTTON, &CAddPointDialog::OnSensorList)
END_MESSAGE_MAP()

CAddPointDialog::CAddPointDialog() : CDialog(IDD_ADD_POINT) {}
CAddPointDialog::~CAddPointDialog() = default;

BOOL CAddPointDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(ID_MODEL_GROUP, model_caption(current_model_record()));
    // A new point starts with column step 1, the spin limited to 1..10, SINGLE 2D at 30 Hz and no
    // sensors.
    SetDlgItemText(ID_DENSITY_ONE, "1");
    SetDlgItemText(ID_COLUMN_STEP, "1");
    CSpinButtonCtrl& spin = dialog_control<CSpinButtonCtrl>(*this, ID_COLUMN_STEP_SPIN);
    spin.SetRange(1, 10);
    spin.SetPos(1);
    select_entry(box(*this, ID_ACQUISITION_MODE), "SINGLE 2D");
    select_entry(box(*this, ID_SCAN_FREQUENCY), "30 Hz");
    SetDlgItemText(ID_SENSOR_COUNT, "0");
    // The display boxes hold only NONE until the sensor list gives the point sensors.
    box(*this, ID_DISPLAY_SENSOR).ResetContent();
    box(*this, ID_DISPLAY_SENSOR).AddString(DISPLAY_NONE_ENTRY);
    box(*this, ID_DISPLAY_SENSOR).SetCurSel(0);
    box(*this, ID_DISPLAY_MODE).ResetContent();
    box(*this, ID_DISPLAY_MODE).AddString(DISPLAY_NONE_ENTRY);
    box(*this, ID_DISPLAY_MODE).SetCurSel(0);
    GetDlgItem(ID_POINT_NAME)->SetFocus();
    return FALSE;
}

void CAddPointDialog::OnSelchangeAcquisitionMode() {
    on_mode_change(*this, false);
}

void CAddPointDialog::OnSelchangeDisplaySensor() {
    on_display_sensor_change(*this, false);
}

void CAddPointDialog::OnSensorList() {
    run_sensor_list(*this, false);
}

void CAddPointDialog::OnOK() {
    if (!read_name_and_number(*this, m_name, m_number)) {
        return;
    }
    // With no mode selected, the point is SINGLE 2D, the same default the dialog opened with.
    m_acquisition_mode = chosen_mode(*this, SNGL_2D);
    // A point that is not continuous always gets rate code 2; a continuous one starts at 0 and
    // takes the code of the chosen frequency when that entry is recognised.
    m_rate_code = 2;
    if (is_continuous(m_acquisition_mode)) {
        m_rate_code = 0;
        rate_code_of_entry(selected_text(box(*this, ID_SCAN_FREQUENCY)).str(), m_rate_code);
    }
    m_column_step = static_cast<std::int32_t>(GetDlgItemInt(ID_COLUMN_STEP));
    // The count is read back from the label that run_sensor_list keeps current, so it reflects the
    // sensors written into the slot while this dialog was open.
    m_sensor_count = static_cast<std::int32_t>(GetDlgItemInt(ID_SENSOR_COUNT));
    // A point with no sensors is refused and the dialog stays open.
    if (m_sensor_count == 0) {
        AfxMessageBox("Point must contain at least one sensor", MB_ICONINFORMATION | MB_OK);
        return;
    }
    // NONE is the fallback when the display-mode text is not recognised.
    m_display_mode = DISPLAY_NONE;
    read_display(*this, m_display_sensor, m_display_mode);

    const ModelRecord& model = current_model_record();
    // The rule is checked against the first existing point: a continuous first point allows no
    // further point, and a single-frame first point allows no continuous one. For example, a cycle
    // model whose point 0 is SINGLE 2D refuses a new continuous point but accepts another
    // single-frame one.
    if (model.control_mode == CYCLE && m_point_count >= 1) {
        const std::int32_t first = model.points[0].acquisition_mode;
        if (is_continuous(first) || (is_single_frame(first) && is_continuous(m_acquisition_mode))) {
            AfxMessageBox(CYCLE_RULE_MESSAGE, MB_ICONINFORMATION | MB_OK);
            GetDlgItem(ID_ACQUISITION_MODE)->SetFocus();
            return;
        }
    }
    // current_point is the slot prepared for the new point, so it is left out of the comparison.
    const Taken taken = taken_by_others(m_point_count, current_point, m_name, m_number);
    // Both clashes are reported before returning, and the dialog ends only when neither occurs.
    if (taken.name) {
        AfxMessageBox("Point name in use", MB_ICONEXCLAMATION | MB_OK);
    }
    if (taken.number) {
        AfxMessageBox("Point number in use", MB_ICONEXCLAMATION | MB_OK);
    }
    if (!taken.name && !taken.number) {
        EndDialog(IDOK);
    }
}

void CAddPointDialog::OnCancel() {
    {
        // The slot was prepared before this dialog opened, and the sensor list may have written
        // sensors into it, so Cancel marks it free again under the lock.
        const TableLock lock;
        PointRecord& point = current_point_record();
        mark_free(point.name);
        point.number = NONE_OR_ALL;
        point.number_of_sensors = 0;
    }
    EndDialog(IDCANCEL);
}

BEGIN_MESSAGE_MAP(CModifyPointDialog, CDialog)
ON_CBN_SELCHANGE(ID_ACQUISITION_MODE, &CModifyPointDialog::OnSelchangeAcquisitionMode)
ON_CBN_SELCHANGE(ID_DISPLAY_SENSOR, &CModifyPointDialog::OnSelchangeDisplaySensor)
ON_BN_CLICKED(ID_SENSOR_LIST_BUTTON, &CModifyPointDialog::OnSensorList)
END_MESSAGE_MAP()

CModifyPointDialog::CModifyPointDialog() : CDialog(IDD_MODIFY_POINT) {}
CModifyPointDialog::~CModifyPointDialog() = default;

BOOL CModifyPointDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    const PointRecord& point = current_point_record();
    SetDlgItemText(ID_MODEL_GROUP, model_caption(current_model_record()));
    SetDlgItemText(ID_POINT_NAME, point.name);
    SetDlgItemText(ID_POINT_NUMBER, number_text(point.number));
    const char* mode = acquisition_mode_entry(point.acquisition_mode);
    // A mode with no entry shows SINGLE 2D, which OK then stores unless the user picks another.
    select_entry(box(*this, ID_ACQUISITION_MODE), mode == nullptr ? "SINGLE 2D" : mode);
    // A single-frame point shows its stored rate in the disabled box, so that OK keeps it.
    select_entry(box(*this, ID_SCAN_FREQUENCY), scan_frequency_entry(point.rate_code));
    GetDlgItem(ID_SCAN_FREQUENCY)->EnableWindow(is_continuous(point.acquisition_mode));
    SetDlgItemText(ID_DENSITY_ONE, "1");
    CSpinButtonCtrl& spin = dialog_control<CSpinButtonCtrl>(*this, ID_COLUMN_STEP_SPIN);
    spin.SetRange(1, 10);
    // The spin starts at the stored column step; OK reads the step back from the edit field.
    spin.SetPos(point.column_step);
    SetDlgItemText(ID_SENSOR_COUNT, number_text(point.number_of_sensors));
    fill_display_sensors(*this, point);
    CComboBox& sensors = box(*this, ID_DISPLAY_SENSOR);
    // Sensor entries are shifted by one for NONE at index 0: display_sensor 0 gives entry 1 and
    // NONE_OR_ALL gives 0. An index past the last entry, such as entry 1 for a point with no
    // sensors, falls back to NONE.
    const int sensor_entry = point.display_sensor == NONE_OR_ALL ? 0 : point.display_sensor + 1;
    sensors.SetCurSel(sensor_entry >= 0 && sensor_entry < sensors.GetCount() ? sensor_entry : 0);
    CComboBox& modes = box(*this, ID_DISPLAY_MODE);
    modes.ResetContent();
    // The offered modes follow the same rule as rebuild_display_modes; the selection is made
    // separately below, from the stored mode.
    for (const std::string& entry : display_mode_entries(
             shows_display_sensor(*this), !is_continuous(chosen_mode(*this, SNGL_2D)))) {
        modes.AddString(entry.c_str());
    }
    // A stored mode that the rule does not offer (a continuous point saved with "ALL")
    // is shown all the same, so that the box tells what the point holds and OK keeps it.
    const char* stored_mode = display_mode_text(point.display_mode);
    std::int32_t known = 0;
    // Only text that display_mode_of_entry recognises is added, so an unrecognised stored mode
    // finds no match and the box is left without a selection.
    if (modes.FindStringExact(-1, stored_mode) == CB_ERR &&
        display_mode_of_entry(stored_mode, known)) {
        modes.AddString(stored_mode);
    }
    modes.SetCurSel(modes.FindStringExact(-1, stored_mode));
    GetDlgItem(ID_POINT_NAME)->SetFocus();
    return FALSE;
}

void CModifyPointDialog::OnSelchangeAcquisitionMode() {
    on_mode_change(*this, true);
}

void CModifyPointDialog::OnSelchangeDisplaySensor() {
    on_display_sensor_change(*this, true);
}

void CModifyPointDialog::OnSensorList() {
    run_sensor_list(*this, true);
}

void CModifyPointDialog::OnOK() {
    // The stored record supplies the fallback for each box that has no usable entry.
    PointRecord& point = current_point_record();
    if (!read_name_and_number(*this, m_name, m_number)) {
        return;
    }
    m_acquisition_mode = chosen_mode(*this, point.acquisition_mode);
    m_rate_code = point.rate_code;
    // The rate is always taken from the box, enabled or not, starting from the stored code.
    rate_code_of_entry(selected_text(box(*this, ID_SCAN_FREQUENCY)).str(), m_rate_code);
    m_column_step = static_cast<std::int32_t>(GetDlgItemInt(ID_COLUMN_STEP));
    // A display mode the box does not offer keeps the stored one.
    m_display_mode = point.display_mode;
    read_display(*this, m_display_sensor, m_display_mode);

    // Computed before the cycle check, because that check needs other_continuous.
    const Taken taken = taken_by_others(m_point_count, current_point, m_name, m_number);
    const ModelRecord& model = current_model_record();
    // With two or more points in a cycle model, any continuous mode is refused, and a single-frame
    // mode is refused while another point is continuous. For example, a cycle model with two
    // SINGLE 2D points refuses turning either one continuous; a model with one point accepts any
    // mode.
    if (model.control_mode == CYCLE && m_point_count >= 2 &&
        (is_continuous(m_acquisition_mode) ||
         (is_single_frame(m_acquisition_mode) && taken.other_continuous))) {
        AfxMessageBox(CYCLE_RULE_MESSAGE, MB_ICONINFORMATION | MB_OK);
        GetDlgItem(ID_ACQUISITION_MODE)->SetFocus();
        return;
    }
    // Each clash puts the stored value back into its field, so a second OK can succeed once the
    // other field is correct.
    if (taken.name) {
        AfxMessageBox("Point name in use", MB_ICONEXCLAMATION | MB_OK);
        copy_name(m_name, point.name);
        SetDlgItemText(ID_POINT_NAME, m_name);
    }
    if (taken.number) {
        AfxMessageBox("Point number in use", MB_ICONEXCLAMATION | MB_OK);
        m_number = point.number;
        SetDlgItemText(ID_POINT_NUMBER, number_text(m_number));
    }
    if (taken.name || taken.number) {
        return;
    }
    EndDialog(IDOK);
}
