#pragma once

#include <cstddef>
#include <cstdint>

#include "Locked.h"
#include "ModelRecords.h"
#include "win32.h"

// The request block of the database task, a file mapping that the host creates under
// the name "DBShare" (at least sizeof(DBShare) bytes) with its lock initialised, the
// root folder and the process-type table filled. A requestor writes a command and its
// arguments under the lock, sets its request event and waits on its reply event; the
// task writes the status and the results. The offsets are fixed: tasks outside this
// library read and write the block.
constexpr const char* DBSHARE_NAME = "DBShare";
constexpr int ROOT_FOLDER_SIZE = 528;
constexpr int SENSOR_NAME_SIZE = 257;  // the sensor name of a point entry

struct ModelInfo {
    std::int32_t number;
    char name[NAME_SIZE];
    std::int32_t control_mode;
    std::int32_t process_type;
    std::int32_t output;
    std::int32_t number_of_phases;
    std::int32_t number_of_points;
};

struct PointInfo {
    std::int32_t number;
    char name[NAME_SIZE];
    std::int32_t acquisition_mode;
    std::int32_t rate_code;
    std::int32_t column_step;
    std::int32_t number_of_matching_sensors;
    std::int32_t sensor_flags[MAX_SENSORS];  // 0: the slot holds a matching sensor, -3: not
    char sensor_names[MAX_SENSORS][SENSOR_NAME_SIZE];
    std::int32_t display_sensor;
    std::int32_t display_mode;
};

struct FilterInfo {
    std::int32_t type;
    std::int32_t number_of_values;
    float values[MAX_FILTER_VALUES];
};

struct SensorParamInfo {
    std::int32_t process_mode_type;
    std::int32_t number_of_acquisition_values;
    std::int32_t acquisition_values[MAX_ACQUISITION_VALUES];
    std::int32_t number_of_filters;
    FilterInfo filters[MAX_FILTERS];
};

struct AlgorithmParamInfo {
    std::int32_t algorithm_type;
    std::int32_t number_of_values;
    float values[MAX_ALGORITHM_VALUES];
};

struct DBShare {
    CRITICAL_SECTION lock;
    char root_folder[ROOT_FOLDER_SIZE];  // a path prefix that ends in a separator
    std::int32_t command;
    std::int32_t point_query_mode;
    std::int32_t model_number;       // NONE_OR_ALL: all, where a query allows it
    std::int32_t phase_number;       // NONE_OR_ALL: all
    std::int32_t point_number;       // NONE_OR_ALL: all
    std::int32_t logical_sensor;     // index of the SensorInfo entry; only 0 exists
    std::int32_t status;             // the command's ErrorCode
    std::int32_t entry_count;        // entries that a query filled
    std::int32_t new_number;         // new model number, or the sensor number
    char new_name[NAME_SIZE];        // new model name
    std::int32_t assign_argument_1;  // passed with the sensor assignment, not interpreted
    std::int32_t assign_argument_2;
    ProcessTypeEntry process_types[MAX_PROCESS_TYPES];
    SensorInfo sensor_info;
    ModelInfo models[MAX_MODELS];
    PhaseInfo phase;
    PointInfo points[MAX_POINTS];
    std::int32_t unused;
    SensorParamInfo sensor_params;
    AlgorithmParamInfo algorithm_params;
};

static_assert(sizeof(ModelInfo) == 284, "ModelInfo layout");
static_assert(offsetof(ModelInfo, control_mode) == 0x108, "ModelInfo layout");
static_assert(offsetof(ModelInfo, process_type) == 0x10c, "ModelInfo layout");
static_assert(offsetof(ModelInfo, output) == 0x110, "ModelInfo layout");
static_assert(offsetof(ModelInfo, number_of_phases) == 0x114, "ModelInfo layout");
static_assert(offsetof(ModelInfo, number_of_points) == 0x118, "ModelInfo layout");
static_assert(offsetof(PhaseInfo, number_of_points) == 0x108, "PhaseInfo layout");
static_assert(offsetof(PhaseInfo, point_numbers) == 0x10c, "PhaseInfo layout");
static_assert(sizeof(PointInfo) == 552, "PointInfo layout");
static_assert(offsetof(PointInfo, acquisition_mode) == 0x108, "PointInfo layout");
static_assert(offsetof(PointInfo, rate_code) == 0x10c, "PointInfo layout");
static_assert(offsetof(PointInfo, column_step) == 0x110, "PointInfo layout");
static_assert(offsetof(PointInfo, number_of_matching_sensors) == 0x114, "PointInfo layout");
static_assert(offsetof(PointInfo, sensor_flags) == 0x118, "PointInfo layout");
static_assert(offsetof(PointInfo, sensor_names) == 0x11c, "PointInfo layout");
static_assert(offsetof(PointInfo, display_sensor) == 0x220, "PointInfo layout");
static_assert(offsetof(PointInfo, display_mode) == 0x224, "PointInfo layout");
static_assert(offsetof(SensorInfo, flag) == 0x104, "SensorInfo layout");
static_assert(offsetof(SensorInfo, id_value_1) == 0x108, "SensorInfo layout");
static_assert(offsetof(SensorInfo, id_value_2) == 0x10c, "SensorInfo layout");
static_assert(offsetof(ProcessTypeEntry, id) == 0x104, "ProcessTypeEntry layout");
static_assert(sizeof(SensorParamInfo) == 220, "SensorParamInfo layout");
static_assert(offsetof(SensorParamInfo, number_of_acquisition_values) == 0x04, "layout");
static_assert(offsetof(SensorParamInfo, acquisition_values) == 0x08, "layout");
static_assert(offsetof(SensorParamInfo, number_of_filters) == 0x58, "layout");
static_assert(offsetof(SensorParamInfo, filters) == 0x5c, "layout");
static_assert(sizeof(FilterInfo) == 32, "filter layout");
static_assert(sizeof(AlgorithmParamInfo) == 40, "AlgorithmParamInfo layout");
static_assert(offsetof(AlgorithmParamInfo, values) == 0x08, "AlgorithmParamInfo layout");

static_assert(offsetof(DBShare, lock) == 0x0000, "DBShare layout");
static_assert(offsetof(DBShare, root_folder) == 0x0018, "DBShare layout");
static_assert(offsetof(DBShare, command) == 0x0228, "DBShare layout");
static_assert(offsetof(DBShare, point_query_mode) == 0x022c, "DBShare layout");
static_assert(offsetof(DBShare, model_number) == 0x0230, "DBShare layout");
static_assert(offsetof(DBShare, phase_number) == 0x0234, "DBShare layout");
static_assert(offsetof(DBShare, point_number) == 0x0238, "DBShare layout");
static_assert(offsetof(DBShare, logical_sensor) == 0x023c, "DBShare layout");
static_assert(offsetof(DBShare, status) == 0x0240, "DBShare layout");
static_assert(offsetof(DBShare, entry_count) == 0x0244, "DBShare layout");
static_assert(offsetof(DBShare, new_number) == 0x0248, "DBShare layout");
static_assert(offsetof(DBShare, new_name) == 0x024c, "DBShare layout");
static_assert(offsetof(DBShare, assign_argument_1) == 0x0350, "DBShare layout");
static_assert(offsetof(DBShare, assign_argument_2) == 0x0354, "DBShare layout");
static_assert(offsetof(DBShare, process_types) == 0x0358, "DBShare layout");
static_assert(offsetof(DBShare, sensor_info) == 0x0fb8, "DBShare layout");
static_assert(offsetof(DBShare, sensor_info) + offsetof(SensorInfo, flag) == 0x10bc,
              "DBShare layout");
static_assert(offsetof(DBShare, models) == 0x10c8, "DBShare layout");
static_assert(offsetof(DBShare, models) + offsetof(ModelInfo, output) == 0x11d8, "DBShare layout");
static_assert(offsetof(DBShare, phase) == 0x7fb8, "DBShare layout");
static_assert(offsetof(DBShare, points) == 0x88c4, "DBShare layout");
static_assert(offsetof(DBShare, points) + offsetof(PointInfo, rate_code) == 0x89d0,
              "DBShare layout");
static_assert(offsetof(DBShare, points) + offsetof(PointInfo, column_step) == 0x89d4,
              "DBShare layout");
static_assert(offsetof(DBShare, unused) == 0x4d8c4, "DBShare layout");
static_assert(offsetof(DBShare, sensor_params) == 0x4d8c8, "DBShare layout");
static_assert(offsetof(DBShare, algorithm_params) == 0x4d9a4, "DBShare layout");
static_assert(sizeof(DBShare) == 317900, "DBShare layout");

// The word that answers a command (Peer.h): the command's status.
inline std::int32_t& answer_word(DBShare& block) {
    return block.status;
}

// The database task's ten events in the order in which it opens them; the host creates
// them as auto-reset events. The four request pairs are those of the general client
// (DBEvent, DBReturn), the main task, the algorithm task and the sensor task; ALEvent
// and ALReturn carry the notice to the algorithm task.
constexpr int DATABASE_EVENT_COUNT = 10;
constexpr const char* DATABASE_EVENTS[DATABASE_EVENT_COUNT] = {
    "DBEvent", "DBReturn", "ALEvent", "ALReturn", "MNtoDB",
    "DBtoMN",  "ALtoDB",   "DBtoAL",  "SRtoDB",   "DBtoSR"};

// Command codes at DBShare::command.
constexpr std::int32_t DB_ALIVE = 0x001;
constexpr std::int32_t DB_INITIALIZE = 0x200;
constexpr std::int32_t DB_INITIALIZE_VERSION5 = 0x201;
constexpr std::int32_t DB_SHOW_CONFIG = 0x210;
constexpr std::int32_t DB_GET_MODELS = 0x220;
constexpr std::int32_t DB_GET_PHASES = 0x221;
constexpr std::int32_t DB_GET_POINTS = 0x222;
constexpr std::int32_t DB_ADD_MODEL = 0x240;
constexpr std::int32_t DB_COPY_MODEL = 0x241;
constexpr std::int32_t DB_ADD_PHASE = 0x244;
constexpr std::int32_t DB_ADD_POINT = 0x248;
constexpr std::int32_t DB_GET_SENSOR_LIST = 0x280;
constexpr std::int32_t DB_GET_SENSOR_INFO = 0x281;
constexpr std::int32_t DB_SET_SENSOR_LIST = 0x290;
constexpr std::int32_t DB_SET_SENSOR_INFO = 0x291;
constexpr std::int32_t DB_ASSIGN_SENSOR = 0x292;
constexpr std::int32_t DB_UPDATE_MODEL = 0x293;
constexpr std::int32_t DB_FIND_VERSION5_FILES = 0x294;
constexpr std::int32_t DB_BACKUP_VERSION5_FILES = 0x295;
constexpr std::int32_t DB_ASSIGN_SENSOR_VERSION5 = 0x296;
constexpr std::int32_t DB_GET_ALGORITHM_INFO = 0x2A0;
constexpr std::int32_t DB_SET_ALGORITHM_INFO = 0x2B0;
constexpr std::int32_t DB_SAVE_MODEL = 0x2E0;
constexpr std::int32_t DB_TERMINATE = 0x2FF;
