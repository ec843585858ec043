#pragma once

#include <cstdint>

// The records of the in-memory model table and the codes that the database task, the
// configuration dialogs and the main task share. Every record is a plain fixed-size
// structure of 32-bit integers, 32-bit floats and zero-terminated character arrays;
// the model files and the entries of DBShare are made from them field by field.

// Limits of the table and its records.
constexpr int MAX_MODELS = 100;
constexpr int MAX_PHASES = 1;          // phase slots of a model
constexpr int MAX_POINTS = 512;        // point slots of a model
constexpr int MAX_PHASE_POINTS = 512;  // point numbers of a phase
constexpr int MAX_SENSORS = 1;         // sensor slots of a point
constexpr int MAX_ACQUISITION_VALUES = 20;
constexpr int MAX_FILTERS = 4;
constexpr int MAX_FILTER_VALUES = 6;
constexpr int MAX_ALGORITHM_VALUES = 8;
constexpr int MAX_PROCESS_TYPES = 12;
constexpr int NAME_SIZE = 260;  // names and sensor ids: 259 characters and the terminator

// None or all, wherever a number or code could be given.
constexpr std::int32_t NONE_OR_ALL = -3;
constexpr float NONE_OR_ALL_VALUE = -3.0f;

// The name of a free slot.
constexpr char INVALID_NAME[] = "INVALID";

// Control modes of a model.
constexpr std::int32_t CYCLE = 0xA000;
constexpr std::int32_t FMS = 0xB000;

// Outputs of a model.
constexpr std::int32_t OUTPUT_FILE = 0xE000;
constexpr std::int32_t OUTPUT_TCPIP_FENNIC = 0xE100;
constexpr std::int32_t OUTPUT_TCPIP_QX = 0xE200;
constexpr std::int32_t OUTPUT_INTERNAL = 0xEFFF;

// Process types that the rebuild of the model index gives.
constexpr std::int32_t PROCESS_TYPE_DEFAULT = 0x1000;
constexpr std::int32_t PROCESS_TYPE_CALIBRATION = 0x2000;

// Acquisition modes of a point.
constexpr std::int32_t SNGL_2D = 0x100;
constexpr std::int32_t SNGL_3D = 0x200;
constexpr std::int32_t CONT_2D = 0x300;
constexpr std::int32_t CONT_3D = 0x400;

// Display modes of a point.
constexpr std::int32_t DISPLAY_NONE = 0;
constexpr std::int32_t DISPLAY_RAW = 1;
constexpr std::int32_t DISPLAY_PROC = 2;
constexpr std::int32_t DISPLAY_ALL = 3;

// Point query modes (command DB_GET_POINTS).
constexpr std::int32_t ALL_SENSORS_MODE = 1010;
constexpr std::int32_t ACTIVE_SENSOR_MODE = 1011;

// One phase; also the phase entry of DBShare.
struct PhaseInfo {
    std::int32_t number;
    char name[NAME_SIZE];
    std::int32_t number_of_points;
    std::int32_t point_numbers[MAX_PHASE_POINTS];  // the point map, in running order
};

struct FilterRecord {
    std::int32_t type;
    std::int32_t number_of_values;
    float values[MAX_FILTER_VALUES];
};

// One logical sensor of a point.
struct SensorRecord {
    char id[NAME_SIZE];  // the sensor number as decimal text; "INVALID": free slot
    std::int32_t id_value_1;
    std::int32_t id_value_2;
    std::int32_t process_mode_type;
    std::int32_t number_of_acquisition_values;
    std::int32_t acquisition_values[MAX_ACQUISITION_VALUES];
    std::int32_t number_of_filters;
    FilterRecord filters[MAX_FILTERS];
    std::int32_t algorithm_type;
    std::int32_t number_of_algorithm_values;
    float algorithm_values[MAX_ALGORITHM_VALUES];
};

struct PointRecord {
    std::int32_t number;
    char name[NAME_SIZE];
    std::int32_t acquisition_mode;
    std::int32_t rate_code;
    std::int32_t column_step;
    std::int32_t number_of_sensors;
    std::int32_t display_sensor;  // index of a sensor slot; NONE_OR_ALL for none
    std::int32_t display_mode;
    SensorRecord sensors[MAX_SENSORS];
};

// One model. It keeps the output before the process type; ModelInfo and models.dat
// have them the other way round, so every copy goes field by field.
struct ModelRecord {
    std::int32_t number;
    char name[NAME_SIZE];
    std::int32_t control_mode;
    std::int32_t output;
    std::int32_t process_type;
    std::int32_t number_of_phases;
    PhaseInfo phase;
    std::int32_t number_of_points;
    PointRecord points[MAX_POINTS];
};

// The sensor that the database knows; also the SensorInfo entry of DBShare.
struct SensorInfo {
    char name[NAME_SIZE];  // the sensor number as decimal text, or "INVALID"
    std::int32_t flag;     // 1: usable
    std::int32_t id_value_1;
    std::int32_t id_value_2;
};

// One entry of the host's process-type table in DBShare.
struct ProcessTypeEntry {
    char name[NAME_SIZE];
    std::int32_t id;  // NONE_OR_ALL: an empty entry
};

static_assert(sizeof(PhaseInfo) == 2316, "PhaseInfo layout");
static_assert(sizeof(SensorInfo) == 272, "SensorInfo layout");
static_assert(sizeof(ProcessTypeEntry) == 264, "ProcessTypeEntry layout");
