/*
 * Applies edit requests to the in-memory model_table and to the database's sensor_info entry. Each
 * operation judges its input first: the name by the name rule, then the target model by number,
 * then the entry's fields through RequestChecks. Only then does it write, so a refusal leaves the
 * table as it was; update_sensor_ids is the one operation that can stop partway. Adds and copies
 * take the first slot with a free name and raise the model's phase or point count through
 * count_one_more. Failures are reported where they are found and their code is returned.
 */
#include "db_write.h"

#include <cstdio>
#include <cstring>

#include "ErrorReporter.h"
#include "ModelCollision.h"
#include "ModelTable.h"
#include "NameRule.h"
#include "RequestChecks.h"
#include "SensorRequest.h"

namespace {

// The first steps of an operation that stores a named record into a model: the name by
// the name rule, then the model found by its number. Null, with `failure` reported, when
// either fails.
ModelRecord* named_into_model(const char* operation, NameKind kind, const char* name,
                              std::int32_t model_number, ErrorCode& failure) {
    // A null name is judged as an empty one, so check_name always gets a string. The model lookup
    // runs only for a name that passes.
    failure = check_name(__FILE__, __LINE__, operation, kind, name == nullptr ? "" : name);
    if (failure != 0) {
        return nullptr;
    }
    ModelRecord* model = find_model(model_number);
    if (model == nullptr) {
        failure = report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                               "invalid model (#%d) sent to %s.", model_number, operation);
    }
    return model;
}

// The model's first free point slot; null, reported, when all 512 are used.
PointRecord* first_free_point(ModelRecord& model, std::int32_t model_number, ErrorCode& failure) {
    // The first free slot in array order is taken, so freed slots are reused before later ones.
    for (PointRecord& slot : model.points) {
        if (is_free_name(slot.name)) {
            return &slot;
        }
    }
    failure = report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                           "all available points are in use for model #%d.", model_number);
    return nullptr;
}

// Reports a field of the request out of its range: 3003, "<operation>: <fault>".
ErrorCode refuse(int line, const char* operation, const std::string& fault) {
    // The caller passes its own line, so the report points at the check that failed rather than at
    // this helper.
    return report_error(PARAMETER_ERROR, __FILE__, line, "%s: %s", operation, fault.c_str());
}

// A count raised by one for a record added, held within its array: a claimed count that
// is already at the limit stays there.
void count_one_more(std::int32_t& count, int limit) {
    // For example, a count of 7 with a limit of 512 becomes 8.
    const int counted = bounded_count(count, limit);
    count = counted < limit ? counted + 1 : limit;
}

}  // namespace

ErrorCode add_model(ModelInfo entry) {
    // The checks run in the order name, field ranges, collision with another model, free slot. The
    // first one to fail decides the report, and nothing is written until all of them pass.
    if (ErrorCode code = check_name(__FILE__, __LINE__, "add_model", NameKind::Model, entry.name)) {
        return code;
    }
    if (const std::string fault = model_entry_fault(entry); !fault.empty()) {
        return refuse(__LINE__, "add_model", fault);
    }
    if (ErrorCode code = check_model_collision(__FILE__, __LINE__, "add_model", entry.number,
                                               {entry.name, field_length(entry.name)})) {
        return code;
    }
    ModelRecord* model = first_free_model();
    if (model == nullptr) {
        return report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                            "all available models are in use.");
    }
    model->number = entry.number;
    copy_name(model->name, entry.name);
    model->control_mode = entry.control_mode;
    model->process_type = entry.process_type;
    model->output = entry.output;
    model->number_of_phases = entry.number_of_phases;
    model->number_of_points = entry.number_of_points;
    // model_count rises only here, after every check, so a refused add leaves it unchanged.
    ++model_count;
    free_model_contents(*model);  // nothing of a model that held the slot before
    return no_error();
}

ErrorCode copy_model(std::int32_t model_number, std::int32_t new_number, const char* new_name) {
    ErrorCode failure = 0;
    // The checks run in the order new name, source model, new number, collision, free slot.
    const ModelRecord* source =
        named_into_model("copy_model", NameKind::Model, new_name, model_number, failure);
    if (source == nullptr) {
        return failure;
    }
    if (const std::string fault = model_number_fault(new_number); !fault.empty()) {
        return refuse(__LINE__, "copy_model", fault);
    }
    if (ErrorCode code =
            check_model_collision(__FILE__, __LINE__, "copy_model", new_number, new_name)) {
        return code;
    }
    ModelRecord* model = first_free_model();
    if (model == nullptr) {
        return report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                            "all available models are in use.");
    }
    // memcpy copies the whole source record at once, phase and points included; the two
    // assignments after it are the only differences between the source and the copy.
    std::memcpy(model, source, sizeof *model);
    model->number = new_number;
    copy_string(model->name, new_name);
    ++model_count;
    return no_error();
}

ErrorCode add_phase(std::int32_t model_number, PhaseInfo entry) {
    ErrorCode failure = 0;
    ModelRecord* model =
        named_into_model("add_phase", NameKind::Phase, entry.name, model_number, failure);
    if (model == nullptr) {
        return failure;
    }
    // The entry is judged before the slot check, so a bad entry is refused even when the model
    // already has its phase.
    if (const std::string fault = phase_entry_fault(*model, entry); !fault.empty()) {
        return refuse(__LINE__, "add_phase", fault);
    }
    PhaseInfo& phase = model->phase;
    if (is_used_name(phase.name)) {
        return report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                            "all available phases are in use for model #%d.", model_number);
    }
    phase.number = entry.number;
    copy_name(phase.name, entry.name);
    // The count is used unbounded here; the entry passed phase_entry_fault above, and a refusal
    // from it returns before this point.
    const int points = entry.number_of_points;
    phase.number_of_points = points;
    for (int j = 0; j < points; ++j) {
        phase.point_numbers[j] = entry.point_numbers[j];
    }
    count_one_more(model->number_of_phases, MAX_PHASES);
    return no_error();
}

ErrorCode copy_phase(std::int32_t model_number, std::int32_t phase_number, std::int32_t new_number,
                     const char* new_name) {
    ErrorCode failure = 0;
    ModelRecord* model =
        named_into_model("copy_phase", NameKind::Phase, new_name, model_number, failure);
    if (model == nullptr) {
        return failure;
    }
    PhaseInfo& phase = model->phase;
    // A wrong phase is reported as a bad combo before the slot fault below, so the caller learns
    // which check failed.
    if (is_free_name(phase.name) || phase.number != phase_number) {
        return report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                            "invalid model (#%d) phase (#%d) combo sent to copy_phase.",
                            model_number, phase_number);
    }
    // The model's one phase slot holds the phase found, so no slot is free for a copy.
    (void)new_number;
    return report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                        "all available phases are in use for model #%d.", model_number);
}

ErrorCode add_point(std::int32_t model_number, PointInfo entry) {
    ErrorCode failure = 0;
    ModelRecord* model =
        named_into_model("add_point", NameKind::Point, entry.name, model_number, failure);
    if (model == nullptr) {
        return failure;
    }
    if (const std::string fault = point_entry_fault(*model, entry); !fault.empty()) {
        return refuse(__LINE__, "add_point", fault);
    }
    // The free slot is found before the ids are built, because a sensor whose flag names no
    // SensorInfo entry keeps the id already in this slot.
    PointRecord* point = first_free_point(*model, model_number, failure);
    if (point == nullptr) {
        return failure;
    }
    // Each sensor's id must read back from the model file, so that the model can be
    // saved: a sensor whose id would not (no sensor listed to take it from) refuses the
    // point, and nothing is stored.
    char ids[MAX_SENSORS][NAME_SIZE];
    for (int s = 0; s < entry.number_of_matching_sensors; ++s) {
        // The flag names a SensorInfo entry by index; only entry 0 exists. Without one
        // the sensor keeps the id of its slot (the dialogs prepare the slot).
        const bool listed = entry.sensor_flags[s] == 0;
        copy_name(ids[s], listed ? sensor_info.name : point->sensors[s].id);
        if (const char* fault = sensor_id_fault(ids[s])) {
            const std::string source = listed
                                           ? "the sensor list's id"
                                           : "its flag " + std::to_string(entry.sensor_flags[s]) +
                                                 " names no entry of the sensor list, and its id";
            return refuse(__LINE__, "add_point",
                          "the sensor " + std::to_string(s) + " of point " +
                              std::to_string(entry.number) + " gets no id that reads back: " +
                              source + " \"" + printable_name({ids[s], field_length(ids[s])}) +
                              "\" " + fault + "; " + SENSOR_ID_RULE_TEXT);
        }
    }
    // Writes begin only after every sensor's id has passed, so a refusal above stores nothing. The
    // ids come from the buffer rather than from the slot, since the list's name may replace the
    // slot's id.
    point->number = entry.number;
    copy_name(point->name, entry.name);
    point->acquisition_mode = entry.acquisition_mode;
    point->rate_code = entry.rate_code;
    point->column_step = entry.column_step;
    point->number_of_sensors = entry.number_of_matching_sensors;
    point->display_sensor = entry.display_sensor;
    point->display_mode = entry.display_mode;
    for (int s = 0; s < point->number_of_sensors; ++s) {
        copy_name(point->sensors[s].id, ids[s]);
    }
    count_one_more(model->number_of_points, MAX_POINTS);
    return no_error();
}

ErrorCode copy_point(std::int32_t model_number, std::int32_t point_number, std::int32_t new_number,
                     const char* new_name) {
    ErrorCode failure = 0;
    ModelRecord* model =
        named_into_model("copy_point", NameKind::Point, new_name, model_number, failure);
    if (model == nullptr) {
        return failure;
    }
    // The source point is looked up before a free slot, so a missing source is reported as a bad
    // combo even when every slot is used.
    const PointRecord* source = find_point(*model, point_number);
    if (source == nullptr) {
        return report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                            "invalid model (#%d) point (#%d) combo sent to copy_point.",
                            model_number, point_number);
    }
    PointRecord* point = first_free_point(*model, model_number, failure);
    if (point == nullptr) {
        return failure;
    }
    std::memcpy(point, source, sizeof *point);
    point->number = new_number;
    copy_string(point->name, new_name);
    count_one_more(model->number_of_points, MAX_POINTS);
    return no_error();
}

ErrorCode write_sensor_list(DBShare& share) {
    // The name becomes the id of the sensors that points take from it: refused here, an
    // id that no model file could hold never reaches a point. The field is judged as the
    // block holds it, so one without its terminator is too long, never cut to fit.
    const char(&name)[NAME_SIZE] = share.sensor_info.name;
    if (const char* fault = sensor_id_fault(name)) {
        return report_error(
            PARAMETER_ERROR, __FILE__, __LINE__, "write_sensor_list: the sensor id \"%s\" %s; %s",
            printable_name({name, field_length(name)}).c_str(), fault, SENSOR_ID_RULE_TEXT);
    }
    // Once the name passes, the block's whole entry replaces the database's, and the count is
    // updated as read_sensor_list also does.
    copy_name(sensor_info.name, name);
    sensor_info.flag = share.sensor_info.flag;
    sensor_info.id_value_1 = share.sensor_info.id_value_1;
    sensor_info.id_value_2 = share.sensor_info.id_value_2;
    update_sensor_info_count();
    return no_error();
}

ErrorCode write_Sensor_info(DBShare& share) {
    ErrorCode failure = 0;
    SensorRecord* sensor = requested_sensor(
        share, SensorRequest{"write_Sensor_info", true, true, __FILE__, __LINE__}, failure);
    if (sensor == nullptr) {
        return failure;
    }
    const SensorParamInfo& in = share.sensor_params;
    if (const std::string fault = sensor_params_fault(in); !fault.empty()) {
        return refuse(__LINE__, "write_Sensor_info", fault);
    }
    // The sensor's id and id values come from the database's SensorInfo entry, not from the
    // block's parameters, so after the write the sensor's id equals sensor_info.name.
    copy_name(sensor->id, sensor_info.name);
    sensor->id_value_1 = sensor_info.id_value_1;
    sensor->id_value_2 = sensor_info.id_value_2;
    sensor->process_mode_type = in.process_mode_type;
    // These counts are used unbounded; they passed sensor_params_fault above, and a refusal from
    // it returns before any field is written.
    const int values = in.number_of_acquisition_values;
    sensor->number_of_acquisition_values = values;
    for (int v = 0; v < values; ++v) {
        sensor->acquisition_values[v] = in.acquisition_values[v];
    }
    const int filters = in.number_of_filters;
    sensor->number_of_filters = filters;
    for (int f = 0; f < filters; ++f) {
        FilterRecord& filter = sensor->filters[f];
        filter.type = in.filters[f].type;
        const int filter_values = in.filters[f].number_of_values;
        filter.number_of_values = filter_values;
        for (int v = 0; v < filter_values; ++v) {
            filter.values[v] = in.filters[f].values[v];
        }
    }
    return no_error();
}

ErrorCode write_Algorithm_info(DBShare& share) {
    ErrorCode failure = 0;
    SensorRecord* sensor = requested_sensor(
        share, SensorRequest{"write_Algorithm_info", true, true, __FILE__, __LINE__}, failure);
    if (sensor == nullptr) {
        return failure;
    }
    const AlgorithmParamInfo& in = share.algorithm_params;
    if (const std::string fault = algorithm_params_fault(in); !fault.empty()) {
        return refuse(__LINE__, "write_Algorithm_info", fault);
    }
    sensor->algorithm_type = in.algorithm_type;
    // The count passed algorithm_params_fault above before this unbounded copy.
    const int values = in.number_of_values;
    sensor->number_of_algorithm_values = values;
    for (int v = 0; v < values; ++v) {
        sensor->algorithm_values[v] = in.values[v];
    }
    return no_error();
}

// The sensor number printed in decimal must equal the SensorInfo name exactly: for 7 the name must
// be "7", or the call refuses with SENSOR_ERROR before anything changes. Every sensor slot of
// every model and point is then visited, free models included. Slots with an empty id, a free name
// or the id "7" are skipped; every other slot takes "7" and the SensorInfo id values and is
// counted.
ErrorCode update_sensor_ids(std::int32_t sensor_number, int* changed) {
    int count = 0;
    // A null changed points at a local count, so the loop can always increment through the
    // pointer.
    if (changed == nullptr) {
        changed = &count;
    }
    *changed = 0;
    char text[NAME_SIZE];
    std::snprintf(text, sizeof text, "%d", sensor_number);
    if (std::strncmp(sensor_info.name, text, NAME_SIZE) != 0) {
        return report_error(SENSOR_ERROR, __FILE__, __LINE__,
                            "Could not find Sensor %d in SensorInfo list", sensor_number);
    }
    for (int m = 0; m < MAX_MODELS; ++m) {
        for (int p = 0; p < MAX_POINTS; ++p) {
            for (int s = 0; s < MAX_SENSORS; ++s) {
                SensorRecord& sensor = model_table[m].points[p].sensors[s];
                if (std::strncmp(sensor.id, text, NAME_SIZE) == 0 || sensor.id[0] == '\0' ||
                    is_free_name(sensor.id)) {
                    continue;
                }
                copy_string(sensor.id, text);
                ++*changed;
                sensor.id_value_1 = sensor_info.id_value_1;
                sensor.id_value_2 = sensor_info.id_value_2;
                const std::int32_t type = sensor.process_mode_type;
                // The process mode is checked after the sensor has taken the new id, so a stop
                // here leaves this sensor and those before it changed, and *changed counts them.
                if (type != 0x30 && type != 0x31 && type != 0x32) {
                    return report_error(
                        SENSOR_ERROR, __FILE__, __LINE__,
                        "Invalid process_mode_type (%x), Model: %d, Point: %d, Sensor: %d",
                        static_cast<unsigned>(type), m, p, s);
                }
            }
        }
    }
    return no_error();
}
