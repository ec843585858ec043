#include "ConfigTemplates.h"

#include "mfc.h"

namespace {

DialogControl button(int id, const char* caption, DWORD style = WS_TABSTOP) {
    return {id, ControlKind::PushButton, caption, style, {}};
}
DialogControl group(int id, const char* caption) {
    return {id, ControlKind::GroupBox, caption, 0, {}};
}
DialogControl label(int id, const char* caption) {
    return {id, ControlKind::Label, caption, SS_LEFT, {}};
}
DialogControl edit(int id, DWORD style = 0) {
    return {id, ControlKind::Edit, "", WS_TABSTOP | WS_BORDER | style, {}};
}
DialogControl combo(int id, DWORD style, std::vector<std::string> items = {}) {
    return {id, ControlKind::ComboBox, "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | style,
            std::move(items)};
}

DialogTemplate model_list() {
    return {
        IDD_MODEL_LIST,
        "ZRN Model Configuration",
        410,
        207,
        "MS Sans Serif",
        8,
        {button(ID_ADD, "&Add"), button(ID_COPY, "&Copy"), button(ID_MODIFY, "&Modify"),
         button(ID_DELETE, "&Delete"), button(ID_POINT, "P&oint ..."),
         button(ID_PHASE, "&Phase ..."), button(ID_APPLY, "Appl&y"), button(ID_CANCEL, "Cancel"),
         button(ID_OK, "Return", WS_TABSTOP | BS_DEFPUSHBUTTON), group(IDC_STATIC, "Model")}};
}

DialogTemplate model_fields(unsigned id, const char* title, int height) {
    return {
        id,
        title,
        212,
        height,
        "MS Sans Serif",
        8,
        {edit(ID_MODEL_NAME, ES_AUTOHSCROLL), edit(ID_MODEL_NUMBER, ES_NUMBER),
         combo(ID_CONTROL_MODE, CBS_SORT, {"CYCLE", "FMS"}), combo(ID_PROCESS_TYPE, 0),
         combo(ID_OUTPUT, CBS_SORT, {".ZRN FILE", "INTERNAL", "TCPIP: GENERAL", "TCPIP: FENNIC"}),
         button(ID_OK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON), button(ID_CANCEL, "Cancel"),
         group(IDC_STATIC, "Model"), label(IDC_STATIC, "Name"), label(IDC_STATIC, "Number"),
         label(IDC_STATIC, "Control Mode"), label(IDC_STATIC, "Process Type"),
         label(IDC_STATIC, "Output")}};
}

DialogTemplate phase_list() {
    return {
        IDD_PHASE_LIST,
        "ZRN Phase Configuration",
        410,
        206,
        "MS Sans Serif",
        8,
        {button(ID_ADD, "&Add"), button(ID_COPY, "&Copy"), button(ID_MODIFY, "&Modify"),
         button(ID_DELETE, "&Delete"), button(ID_PHASE, "&Point Map ..."),
         button(ID_APPLY, "Appl&y"), button(ID_CANCEL, "Cancel"),
         button(ID_OK, "Return", WS_TABSTOP | BS_DEFPUSHBUTTON), group(ID_MODEL_GROUP, "Model: ")}};
}

DialogTemplate phase_fields(unsigned id, const char* title) {
    return {id,
            title,
            212,
            103,
            "MS Sans Serif",
            8,
            {edit(ID_PHASE_NAME), edit(ID_PHASE_NUMBER, ES_NUMBER),
             button(ID_OK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON), button(ID_CANCEL, "Cancel"),
             group(ID_PHASE_MODEL_GROUP, "Model : "), label(IDC_STATIC, "Name"),
             label(IDC_STATIC, "Number")}};
}

DialogTemplate point_map() {
    return {IDD_POINT_MAP,
            "Modify Point Map",
            410,
            206,
            "MS Sans Serif",
            8,
            {button(ID_MAP_UP, "&Up", WS_TABSTOP | WS_DISABLED),
             button(ID_MAP_DOWN, "D&own", WS_TABSTOP | WS_DISABLED), button(ID_MAP_ADD, "&Add"),
             button(ID_MAP_DELETE, "&Delete"), button(ID_APPLY, "Appl&y"),
             button(ID_CANCEL, "Cancel"), button(ID_OK, "Return", WS_TABSTOP | BS_DEFPUSHBUTTON),
             label(ID_PHASE_LABEL, "Phase : "), group(ID_MODEL_GROUP, "Model: ")}};
}

DialogTemplate add_point_map() {
    return {IDD_ADD_POINT_MAP,
            "Add Pointmap",
            177,
            82,
            "MS Sans Serif",
            8,
            {combo(ID_MAP_POINT, 0), button(ID_OK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON),
             button(ID_CANCEL, "Cancel"), group(IDC_STATIC, "Point"),
             label(IDC_STATIC, "Point (# - Name)")}};
}

DialogTemplate point_list() {
    return {
        IDD_POINT_LIST,
        "ZRN Point Configuration",
        410,
        206,
        "MS Sans Serif",
        8,
        {button(ID_ADD, "&Add"), button(ID_COPY, "&Copy"), button(ID_MODIFY, "&Modify"),
         button(ID_DELETE, "&Delete"), button(ID_APPLY, "Appl&y"), button(ID_CANCEL, "Cancel"),
         button(ID_OK, "Return", WS_TABSTOP | BS_DEFPUSHBUTTON), group(ID_MODEL_GROUP, "Model: ")}};
}

DialogTemplate point_fields(unsigned id, const char* title, bool add) {
    const DWORD sorted = add ? CBS_SORT : 0;
    return {id,
            title,
            212,
            209,
            "MS Sans Serif",
            8,
            {edit(ID_POINT_NAME),
             edit(ID_POINT_NUMBER, ES_NUMBER),
             combo(ID_ACQUISITION_MODE, 0,
                   {"SINGLE 2D", "SINGLE 3D", "CONTINUOUS 2D", "CONTINUOUS 3D"}),
             combo(ID_SCAN_FREQUENCY, add ? WS_DISABLED : 0,
                   {"30 Hz", "15 Hz", "10 Hz", " 5 Hz", " 1 Hz"}),
             edit(ID_DENSITY_ONE, ES_READONLY | ES_NUMBER),
             label(IDC_STATIC, "per"),
             edit(ID_COLUMN_STEP, ES_READONLY | ES_NUMBER),
             {ID_COLUMN_STEP_SPIN,
              ControlKind::UpDown,
              "",
              UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS,
              {}},
             label(IDC_STATIC, "column"),
             edit(ID_SENSOR_COUNT, ES_READONLY | ES_NUMBER),
             button(ID_SENSOR_LIST_BUTTON, "&Sensor List ..."),
             combo(ID_DISPLAY_SENSOR, sorted),
             combo(ID_DISPLAY_MODE, sorted),
             button(ID_OK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON),
             button(ID_CANCEL, "Cancel"),
             group(ID_MODEL_GROUP, "Model :"),
             label(IDC_STATIC, "Name:"),
             label(IDC_STATIC, "Number:"),
             label(IDC_STATIC, "Acquisition Mode:"),
             label(IDC_STATIC, "Scan Frequency:"),
             label(IDC_STATIC, "Point Density:"),
             label(IDC_STATIC, "Number of Sensors"),
             label(IDC_STATIC, "Display Sensor:"),
             label(IDC_STATIC, "Display Mode:")}};
}

DialogTemplate sensor_list() {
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
              {}},
             button(ID_ADD, "&Add"),
             button(ID_DELETE, "&Delete"),
             button(ID_OK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON),
             button(ID_CANCEL, "Cancel"),
             group(ID_MODEL_GROUP, "Model:"),
             label(ID_POINT_LABEL, "Point:"),
             label(IDC_STATIC, "Sensor List "),
             combo(ID_SENSOR_CHOICE, 0),
             label(IDC_STATIC, "Sensor ID ")}};
}

}  // namespace

void register_config_templates() {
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
