#pragma once

// The library's module name, under which its dialog templates are registered and by
// which the configuration run finds its resources.
constexpr const char* DATABASE_MODULE = "database.dll";

// Control ids of the configuration dialogs.
enum ConfigControl : int {
    ID_OK = 1,
    ID_CANCEL = 2,
    ID_MODIFY = 3,
    ID_DELETE = 4,
    ID_PHASE = 5,
    ID_POINT = 6,
    ID_ADD = 7,
    ID_COPY = 8,
    ID_APPLY = 12321,
    ID_LIST = 1021,
    ID_MODEL_GROUP = 1012,
    // model dialogs
    ID_MODEL_NAME = 1008,
    ID_MODEL_NUMBER = 1009,
    ID_CONTROL_MODE = 1010,
    ID_OUTPUT = 1011,
    ID_PROCESS_TYPE = 1036,
    // phase dialogs
    ID_PHASE_NAME = 1013,
    ID_PHASE_NUMBER = 1014,
    ID_PHASE_MODEL_GROUP = 1015,
    // point map dialogs
    ID_PHASE_LABEL = 1013,
    ID_MAP_UP = 1017,
    ID_MAP_DOWN = 1018,
    ID_MAP_DELETE = 1019,
    ID_MAP_ADD = 1020,
    ID_MAP_POINT = 1020,
    // point dialogs
    ID_POINT_NAME = 1022,
    ID_POINT_NUMBER = 1023,
    ID_ACQUISITION_MODE = 1024,
    ID_SCAN_FREQUENCY = 1025,
    ID_DENSITY_ONE = 1026,
    ID_COLUMN_STEP = 1027,
    ID_COLUMN_STEP_SPIN = 1028,
    ID_DISPLAY_SENSOR = 1029,
    ID_DISPLAY_MODE = 1030,
    ID_SENSOR_COUNT = 1031,
    ID_SENSOR_LIST_BUTTON = 1032,
    // sensor list dialog
    ID_POINT_LABEL = 1022,
    ID_SENSOR_LIST = 1032,
    ID_SENSOR_CHOICE = 1033,
};

// Template ids.
enum ConfigTemplate : unsigned {
    IDD_MODEL_LIST = 101,
    IDD_MODIFY_MODEL = 102,
    IDD_ADD_MODEL = 103,
    IDD_PHASE_LIST = 104,
    IDD_ADD_PHASE = 105,
    IDD_MODIFY_PHASE = 106,
    IDD_POINT_MAP = 107,
    IDD_ADD_POINT_MAP = 108,
    IDD_POINT_LIST = 109,
    IDD_MODIFY_POINT = 110,
    IDD_ADD_POINT = 111,
    IDD_SENSOR_LIST = 112,
};

// Registers every template of the configuration dialogs under DATABASE_MODULE,
// replacing templates of the same ids.
void register_config_templates();
