/*
 * Builds the in-memory templates of the model, phase, point, point-map and sensor configuration
 * dialogs and registers them under DATABASE_MODULE. Small factories turn an id, caption, place and
 * extra style into a DialogControl with each kind's fixed styles. Layout helpers compute button
 * places so that the large list dialogs share one grid and the small dialogs centre their OK and
 * Cancel. Each template function returns a whole DialogTemplate. register_config_templates builds
 * all twelve and registers each, so it must run before any of these dialogs is created from its
 * IDD id.
 */
#include "ConfigTemplates.h"

#include "mfc.h"

namespace {

// Places are in dialog units: left, top, width, height (DialogUnits). A drop-down
// list's height is that of its closed field.
DialogControl button(int id, const char* caption, CRect at, DWORD style = WS_TABSTOP) {
    // The braces follow DialogControl's member order: id, kind, caption, style, starting entries,
    // place.
    return {id, ControlKind::PushButton, caption, style, {}, at};
}
DialogControl group(int id, const char* caption, CRect at) {
    return {id, ControlKind::GroupBox, caption, 0, {}, at};
}
DialogControl label(int id, const char* caption, CRect at) {
    return {id, ControlKind::Label, caption, SS_LEFT, {}, at};
}
DialogControl edit(int id, CRect at, DWORD style = 0) {
    return {id, ControlKind::Edit, "", WS_TABSTOP | WS_BORDER | style, {}, at};
}
DialogControl combo(int id, CRect at, DWORD style, std::vector<std::string> items = {}) {
    // Every combo is a drop-down list, so the user can only pick an entry and never type one. An
    // empty items list leaves the combo to be filled at run time.
    return {id,
            ControlKind::ComboBox,
            "",
            WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | style,
            std::move(items),
            at};
}

// The list dialogs: a group box around the list control that OnInitDialog makes, and
// two rows of buttons below it, 50 units wide.
constexpr int kUpperRow = 170;
// The lower row starts 18 units below the upper one, which leaves 4 units between the two 14-high
// buttons.
constexpr int kLowerRow = 188;
CRect upper(int column) {
    // Five columns 66 units apart from the group's left edge put x at 7, 73, 139, 205 and 271, so
    // the 50-wide buttons have 16 units between them.
    return DialogUnits(7 + 66 * column, kUpperRow, 50, 14);
}
// The model list's six upper buttons, spread over the whole row (to the right edge of
// the lower row and of the group box).
CRect upper_of_six(int column) {
    // Integer division spreads columns 0 to 5 over x = 7, 76, 145, 214, 283 and 353. The last
    // button then ends at 403, the right edge of the group box.
    return DialogUnits(7 + 346 * column / 5, kUpperRow, 50, 14);
}
CRect lower(int fromRight) {
    // Columns count from the right: fromRight 0, 1 and 2 give x = 353, 297 and 241, so Return
    // lines up with the group box's right edge at 403.
    return DialogUnits(353 - 56 * fromRight, kLowerRow, 50, 14);
}
// The box spans 7 to 403 across and 7 to 166 down, 4 units above the upper row.
const CRect kListGroup = DialogUnits(7, 7, 396, 159);

// The small dialogs: OK and Cancel side by side at the foot.
CRect ok(int y, int width = 212) {
    // OK and Cancel straddle the centre with 16 units between them. For width 212, OK covers 48 to
    // 98 and Cancel 114 to 164, each 8 units from the centre at 106. A dialog of another width
    // must pass it here, or the pair is off centre.
    return DialogUnits(width / 2 - 58, y, 50, 14);
}
CRect cancel(int y, int width = 212) {
    return DialogUnits(width / 2 + 8, y, 50, 14);
}

DialogTemplate model_list() {
    // The template holds no list view; its group box frames the area that OnInitDialog fills. This
    // is the only list dialog with six upper buttons, so it uses upper_of_six.
    return {IDD_MODEL_LIST,
            "ZRN Model Configuration",
            410,
            207,
            "MS Sans Serif",
            8,
            {button(ID_ADD, "&Add", upper_of_six(0)), button(ID_COPY, "&Copy", upper_of_six(1)),
             button(ID_MODIFY, "&Modify", upper_of_six(2)),
             button(ID_DELETE, "&Delete", upper_of_six(3)),
             button(ID_POINT, "P&oint ...", upper_of_six(4)),
             button(ID_PHASE, "&Phase ...", upper_of_six(5)),
             button(ID_APPLY, "Appl&y", lower(2)), button(ID_CANCEL, "Cancel", lower(1)),
             button(ID_OK, "Return", lower(0), WS_TABSTOP | BS_DEFPUSHBUTTON),
             group(IDC_STATIC, "Model", kListGroup)}};
}

// Shared by the Add Model and Modify Model templates, which differ only in id, title and height.
// Each label sits 2 units below the top of its 12-high field, so the text lines up with the
// field's text.
DialogTemplate model_fields(unsigned id, const char* title, int height) {
    const int field = 80;
    const int text = 15;
    // The process-type combo is unsorted and starts empty. The dialogs fill it from process_types
    // in table order and read it back by index, so sorting it would pair entries with the wrong
    // codes.
    return {id,
            title,
            212,
            height,
            "MS Sans Serif",
            8,
            {edit(ID_MODEL_NAME, DialogUnits(field, 18, 115, 12), ES_AUTOHSCROLL),
             edit(ID_MODEL_NUMBER, DialogUnits(field, 36, 50, 12), ES_NUMBER),
             combo(ID_CONTROL_MODE, DialogUnits(field, 54, 115, 12), CBS_SORT, {"CYCLE", "FMS"}),
             combo(ID_PROCESS_TYPE, DialogUnits(field, 72, 115, 12), 0),
             combo(ID_OUTPUT, DialogUnits(field, 90, 115, 12), CBS_SORT,
                   {".ZRN FILE", "INTERNAL", "TCPIP: GENERAL", "TCPIP: FENNIC"}),
             button(ID_OK, "OK", ok(126), WS_TABSTOP | BS_DEFPUSHBUTTON),
             button(ID_CANCEL, "Cancel", cancel(126)),
             group(IDC_STATIC, "Model", DialogUnits(7, 7, 198, 112)),
             label(IDC_STATIC, "Name", DialogUnits(text, 20, 60, 8)),
             label(IDC_STATIC, "Number", DialogUnits(text, 38, 60, 8)),
             label(IDC_STATIC, "Control Mode", DialogUnits(text, 56, 60, 8)),
             label(IDC_STATIC, "Process Type", DialogUnits(text, 74, 60, 8)),
             label(IDC_STATIC, "Output", DialogUnits(text, 92, 60, 8))}};
}

DialogTemplate phase_list() {
    // The five-column grid is used here. The group box has the real id ID_MODEL_GROUP rather than
    // IDC_STATIC, so the dialog can address it.
    return {IDD_PHASE_LIST,
            "ZRN Phase Configuration",
            410,
            206,
            "MS Sans Serif",
            8,
            {button(ID_ADD, "&Add", upper(0)), button(ID_COPY, "&Copy", upper(1)),
             button(ID_MODIFY, "&Modify", upper(2)), button(ID_DELETE, "&Delete", upper(3)),
             button(ID_PHASE, "&Point Map ...", upper(4)), button(ID_APPLY, "Appl&y", lower(2)),
             button(ID_CANCEL, "Cancel", lower(1)),
             button(ID_OK, "Return", lower(0), WS_TABSTOP | BS_DEFPUSHBUTTON),
             group(ID_MODEL_GROUP, "Model: ", kListGroup)}};
}

DialogTemplate phase_fields(unsigned id, const char* title) {
    // The group box gets its own id, ID_PHASE_MODEL_GROUP. The fields start at x 60 and their
    // labels 2 units lower at x 15.
    return {id,
            title,
            212,
            103,
            "MS Sans Serif",
            8,
            {edit(ID_PHASE_NAME, DialogUnits(60, 20, 135, 12)),
             edit(ID_PHASE_NUMBER, DialogUnits(60, 40, 50, 12), ES_NUMBER),
             button(ID_OK, "OK", ok(80), WS_TABSTOP | BS_DEFPUSHBUTTON),
             button(ID_CANCEL, "Cancel", cancel(80)),
             group(ID_PHASE_MODEL_GROUP, "Model : ", DialogUnits(7, 7, 198, 62)),
             label(IDC_STATIC, "Name", DialogUnits(15, 22, 40, 8)),
             label(IDC_STATIC, "Number", DialogUnits(15, 42, 40, 8))}};
}

DialogTemplate point_map() {
    // Up and Down start disabled through WS_DISABLED. The phase line has its own id,
    // ID_PHASE_LABEL, unlike the static labels.
    return {IDD_POINT_MAP,
            "Modify Point Map",
            410,
            206,
            "MS Sans Serif",
            8,
            {button(ID_MAP_UP, "&Up", upper(0), WS_TABSTOP | WS_DISABLED),
             button(ID_MAP_DOWN, "D&own", upper(1), WS_TABSTOP | WS_DISABLED),
             button(ID_MAP_ADD, "&Add", upper(2)), button(ID_MAP_DELETE, "&Delete", upper(3)),
             button(ID_APPLY, "Appl&y", lower(2)), button(ID_CANCEL, "Cancel", lower(1)),
             button(ID_OK, "Return", lower(0), WS_TABSTOP | BS_DEFPUSHBUTTON),
             label(ID_PHASE_LABEL, "Phase : ", DialogUnits(20, 24, 300, 10)),
             group(ID_MODEL_GROUP, "Model: ", kListGroup)}};
}

DialogTemplate add_point_map() {
    // At 177 units wide, this dialog passes its width to ok and cancel: OK lands at 30 and Cancel
    // at 96.
    return {IDD_ADD_POINT_MAP,
            "Add Pointmap",
            177,
            82,
            "MS Sans Serif",
            8,
            {combo(ID_MAP_POINT, DialogUnits(15, 31, 147, 12), 0),
             button(ID_OK, "OK", ok(60, 177), WS_TABSTOP | BS_DEFPUSHBUTTON),
             button(ID_CANCEL, "Cancel", cancel(60, 177)),
             group(IDC_STATIC, "Point", DialogUnits(7, 7, 163, 45)),
             label(IDC_STATIC, "Point (# - Name)", DialogUnits(15, 20, 100, 8))}};
}

DialogTemplate point_list() {
    return {IDD_POINT_LIST,
            "ZRN Point Configuration",
            410,
            206,
            "MS Sans Serif",
            8,
            {button(ID_ADD, "&Add", upper(0)), button(ID_COPY, "&Copy", upper(1)),
             button(ID_MODIFY, "&Modify", upper(2)), button(ID_DELETE, "&Delete", upper(3)),
             button(ID_APPLY, "Appl&y", lower(2)), button(ID_CANCEL, "Cancel", lower(1)),
             button(ID_OK, "Return", lower(0), WS_TABSTOP | BS_DEFPUSHBUTTON),
             group(ID_MODEL_GROUP, "Model: ", kListGroup)}};
}

DialogTemplate point_fields(unsigned id, const char* title, bool add) {
    // Only the Add Point template sorts the two display combos and starts Scan Frequency disabled;
    // Modify Point keeps them unsorted and enabled.
    const DWORD sorted = add ? CBS_SORT : 0;
    const int field = 95;
    const int text = 15;
    // For k = 0 to 7 the label tops are 20, 37, 54, 71, 88, 105, 122 and 139. The last field ends
    // at 149, inside the group box, which ends at 177.
    auto row = [](int k) { return 20 + 17 * k; };  // a label's top; its field is 2 higher
    // The density row reads "1 per N column". UDS_AUTOBUDDY pairs the up-down with the control
    // just before it, so it must stay right after ID_COLUMN_STEP, and UDS_SETBUDDYINT writes the
    // position into that edit. The Sensor List button starts at row(5) - 3 and is 14 high, so it
    // centres on the 12-high count field.
    return {id,
            title,
            212,
            209,
            "MS Sans Serif",
            8,
            {edit(ID_POINT_NAME, DialogUnits(field, row(0) - 2, 100, 12)),
             edit(ID_POINT_NUMBER, DialogUnits(field, row(1) - 2, 50, 12), ES_NUMBER),
             combo(ID_ACQUISITION_MODE, DialogUnits(field, row(2) - 2, 100, 12), 0,
                   {"SINGLE 2D", "SINGLE 3D", "CONTINUOUS 2D", "CONTINUOUS 3D"}),
             combo(ID_SCAN_FREQUENCY, DialogUnits(field, row(3) - 2, 100, 12),
                   add ? WS_DISABLED : 0, {"30 Hz", "15 Hz", "10 Hz", " 5 Hz", " 1 Hz"}),
             edit(ID_DENSITY_ONE, DialogUnits(field, row(4) - 2, 16, 12), ES_READONLY | ES_NUMBER),
             label(IDC_STATIC, "per", DialogUnits(114, row(4), 14, 8)),
             edit(ID_COLUMN_STEP, DialogUnits(130, row(4) - 2, 20, 12), ES_READONLY | ES_NUMBER),
             {ID_COLUMN_STEP_SPIN,
              ControlKind::UpDown,
              "",
              UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS,
              {},
              DialogUnits(150, row(4) - 2, 10, 12)},
             label(IDC_STATIC, "column", DialogUnits(163, row(4), 32, 8)),
             edit(ID_SENSOR_COUNT, DialogUnits(field, row(5) - 2, 30, 12), ES_READONLY | ES_NUMBER),
             button(ID_SENSOR_LIST_BUTTON, "&Sensor List ...", DialogUnits(130, row(5) - 3, 65, 14)),
             combo(ID_DISPLAY_SENSOR, DialogUnits(field, row(6) - 2, 100, 12), sorted),
             combo(ID_DISPLAY_MODE, DialogUnits(field, row(7) - 2, 100, 12), sorted),
             button(ID_OK, "OK", ok(186), WS_TABSTOP | BS_DEFPUSHBUTTON),
             button(ID_CANCEL, "Cancel", cancel(186)),
             group(ID_MODEL_GROUP, "Model :", DialogUnits(7, 7, 198, 170)),
             label(IDC_STATIC, "Name:", DialogUnits(text, row(0), 75, 8)),
             label(IDC_STATIC, "Number:", DialogUnits(text, row(1), 75, 8)),
             label(IDC_STATIC, "Acquisition Mode:", DialogUnits(text, row(2), 75, 8)),
             label(IDC_STATIC, "Scan Frequency:", DialogUnits(text, row(3), 75, 8)),
             label(IDC_STATIC, "Point Density:", DialogUnits(text, row(4), 75, 8)),
             label(IDC_STATIC, "Number of Sensors", DialogUnits(text, row(5), 75, 8)),
             label(IDC_STATIC, "Display Sensor:", DialogUnits(text, row(6), 75, 8)),
             label(IDC_STATIC, "Display Mode:", DialogUnits(text, row(7), 75, 8))}};
}

DialogTemplate sensor_list() {
    // LBS_NOTIFY makes the list box report selection changes to the dialog. The dialog is 231
    // wide, so OK lands at 57 and Cancel at 173.
    return {IDD_SENSOR_LIST,
            "Modify Point Sensor List",
            231,
            133,
            "MS Sans Serif",
            8,
            {{ID_SENSOR_LIST,
              ControlKind::ListBox,
              "",
              WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY,
              {},
              DialogUnits(15, 42, 95, 52)},
             button(ID_ADD, "&Add", DialogUnits(120, 62, 45, 14)),
             button(ID_DELETE, "&Delete", DialogUnits(170, 62, 45, 14)),
             button(ID_OK, "OK", ok(111, 231), WS_TABSTOP | BS_DEFPUSHBUTTON),
             button(ID_CANCEL, "Cancel", cancel(111, 231)),
             group(ID_MODEL_GROUP, "Model:", DialogUnits(7, 7, 217, 95)),
             label(ID_POINT_LABEL, "Point:", DialogUnits(15, 19, 200, 8)),
             label(IDC_STATIC, "Sensor List ", DialogUnits(15, 32, 60, 8)),
             combo(ID_SENSOR_CHOICE, DialogUnits(120, 42, 95, 12), 0),
             label(IDC_STATIC, "Sensor ID ", DialogUnits(120, 32, 60, 8))}};
}

}  // namespace

void register_config_templates() {
    // The Add and Modify Model variants differ in height by one unit. Add Point passes true to get
    // its sorted combos and disabled Scan Frequency.
    const DialogTemplate templates[] = {
        model_list(),
        model_fields(IDD_MODIFY_MODEL, "Modify Model", 150),
        model_fields(IDD_ADD_MODEL, "Add Model", 151),
        phase_list(),
        phase_fields(IDD_ADD_PHASE, "Add Phase"),
        phase_fields(IDD_MODIFY_PHASE, "Modify Phase"),
        point_map(),
        add_point_map(),
        point_list(),
        point_fields(IDD_MODIFY_POINT, "Modify Point", false),
        point_fields(IDD_ADD_POINT, "Add Point", true),
        sensor_list(),
    };
    for (const DialogTemplate& dialog : templates) {
        AfxRegisterDialogTemplate(DATABASE_MODULE, dialog);
    }
}
