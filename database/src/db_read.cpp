/*
 * Answers the read requests of the DBShare block. Each entry point first resets its output area to
 * NONE_OR_ALL, INVALID_NAME and zero counts. It then copies from model_table whatever the block's
 * model, phase and point numbers select, where NONE_OR_ALL selects every used record. The helpers
 * fill one point or phase entry, and every count taken from a record passes through bounded_count
 * before it indexes an array. Point sensors are matched against the database's single sensor_info
 * entry, and the sensor reads find their sensor through requested_sensor, which returns either the
 * record or the failure code to return.
 */
#include "db_read.h"

#include <cstring>

#include "ErrorReporter.h"
#include "ModelTable.h"
#include "SensorRequest.h"

namespace {

// fill_point_entry adds to number_of_matching_sensors, so each entry must pass through here before
// it is filled, or the count carries over from the previous request.
void reset_point_entry(PointInfo& entry) {
    entry.number = NONE_OR_ALL;
    copy_name(entry.name, INVALID_NAME);
    entry.acquisition_mode = NONE_OR_ALL;
    entry.rate_code = NONE_OR_ALL;
    entry.column_step = NONE_OR_ALL;
    entry.number_of_matching_sensors = 0;
    for (std::int32_t& flag : entry.sensor_flags) {
        flag = NONE_OR_ALL;
    }
    entry.display_sensor = NONE_OR_ALL;
    entry.display_mode = NONE_OR_ALL;
}

// In ALL_SENSORS_MODE the flags keep the point's slot positions: with three sensors of which only
// slot 1 matches, the flags read NONE_OR_ALL, 0, NONE_OR_ALL and the count is 1. In
// ACTIVE_SENSOR_MODE the matches are packed to the front, so the same point gets flag 0 at index
// 0, and nothing is marked unless sensor_info.flag is 1.
void fill_point_entry(PointInfo& entry, const PointRecord& point, std::int32_t mode) {
    entry.number = point.number;
    copy_name(entry.name, point.name);
    entry.acquisition_mode = point.acquisition_mode;
    entry.rate_code = point.rate_code;
    entry.column_step = point.column_step;
    const int sensors = bounded_count(point.number_of_sensors, MAX_SENSORS);
    if (mode == ALL_SENSORS_MODE) {
        for (int s = 0; s < sensors; ++s) {
            entry.sensor_flags[s] = NONE_OR_ALL;
            if (sensor_matches(point.sensors[s], sensor_info)) {
                entry.sensor_flags[s] = 0;
                copy_name(entry.sensor_names[s], sensor_info.name);
                ++entry.number_of_matching_sensors;
            }
        }
    } else if (mode == ACTIVE_SENSOR_MODE) {
        if (sensor_info.flag == 1) {
            for (int s = 0; s < sensors; ++s) {
                // The next packed position is the number of matches so far; the slot check keeps
                // the writes within sensor_flags and sensor_names.
                const int slot = entry.number_of_matching_sensors;
                if (slot < MAX_SENSORS && sensor_matches(point.sensors[s], sensor_info)) {
                    entry.sensor_flags[slot] = 0;
                    copy_name(entry.sensor_names[slot], sensor_info.name);
                    ++entry.number_of_matching_sensors;
                }
            }
        }
    } else {
        // An unknown mode marks no sensors but still fills the display fields below, and the
        // caller's return code stays 0.
        report_error(PARAMETER_ERROR, __FILE__, __LINE__, "Invalid mode sent to read_Point_info");
    }
    entry.display_sensor = point.display_sensor;
    entry.display_mode = point.display_mode;
}

void copy_phase_entry(PhaseInfo& entry, const PhaseInfo& phase) {
    entry.number = phase.number;
    copy_name(entry.name, phase.name);
    // Counts never claim more elements than the block's arrays hold.
    const int points = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
    entry.number_of_points = points;
    for (int j = 0; j < points; ++j) {
        entry.point_numbers[j] = phase.point_numbers[j];
    }
}

}  // namespace

// Every entry is reset first, so entries past entry_count read as placeholders. For NONE_OR_ALL
// the used models are packed in table order: three used models give entries 0 to 2 and an
// entry_count of 3. For one number, the first model with it lands in entry 0 and the search stops.
// A number that no used model has leaves entry_count at 0 and still returns 0.
ErrorCode read_model_list(DBShare& share) {
    share.entry_count = 0;
    for (ModelInfo& entry : share.models) {
        entry.number = NONE_OR_ALL;
        copy_name(entry.name, INVALID_NAME);
        entry.control_mode = NONE_OR_ALL;
        entry.process_type = NONE_OR_ALL;
        entry.output = NONE_OR_ALL;
        entry.number_of_phases = 0;
        entry.number_of_points = 0;
    }
    const std::int32_t wanted = share.model_number;
    for (const ModelRecord& model : model_table) {
        if (is_free_name(model.name)) {
            continue;
        }
        if (wanted != NONE_OR_ALL && model.number != wanted) {
            continue;
        }
        ModelInfo& entry = share.models[wanted == NONE_OR_ALL ? share.entry_count : 0];
        entry.number = model.number;
        copy_name(entry.name, model.name);
        entry.control_mode = model.control_mode;
        entry.process_type = model.process_type;
        entry.output = model.output;
        entry.number_of_phases = model.number_of_phases;
        entry.number_of_points = model.number_of_points;
        if (wanted != NONE_OR_ALL) {
            share.entry_count = 1;
            break;
        }
        ++share.entry_count;
    }
    return no_error();
}

// A model holds a single phase, so at most one entry results; an unknown model, a free phase slot
// or another phase number all leave entry_count at 0 without an error.
ErrorCode read_phase_list(DBShare& share) {
    share.entry_count = 0;
    PhaseInfo& entry = share.phase;
    entry.number = NONE_OR_ALL;
    copy_name(entry.name, INVALID_NAME);
    entry.number_of_points = 0;
    for (std::int32_t& number : entry.point_numbers) {
        number = NONE_OR_ALL;
    }
    ModelRecord* model = find_model(share.model_number);
    if (model == nullptr) {
        return no_error();
    }
    const PhaseInfo& phase = model->phase;
    if (is_used_name(phase.name) &&
        (share.phase_number == NONE_OR_ALL || phase.number == share.phase_number)) {
        copy_phase_entry(entry, phase);
        share.entry_count = 1;
    }
    return no_error();
}

// With phase NONE_OR_ALL the points come from the model's point slots, either all of them packed
// or the one with point_number in entry 0. A given phase instead lists its point map, where entry
// j holds the point named at map position j. Only the phase route reports faults.
ErrorCode read_Model_Phase_Point_info(DBShare& share) {
    share.entry_count = 0;
    for (PointInfo& entry : share.points) {
        reset_point_entry(entry);
    }
    const std::int32_t mode = share.point_query_mode;
    ModelRecord* model = find_model(share.model_number);
    if (model == nullptr) {
        return no_error();
    }
    if (share.phase_number == NONE_OR_ALL) {
        for (const PointRecord& point : model->points) {
            if (is_free_name(point.name)) {
                continue;
            }
            if (share.point_number == NONE_OR_ALL) {
                fill_point_entry(share.points[share.entry_count], point, mode);
                ++share.entry_count;
            } else if (point.number == share.point_number) {
                fill_point_entry(share.points[0], point, mode);
                share.entry_count = 1;
                break;
            }
        }
        return no_error();
    }

    const PhaseInfo& phase = model->phase;
    if (is_free_name(phase.name) || phase.number != share.phase_number) {
        return report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                            "invalid model (#%d) and phase (#%d) combo sent to "
                            "read_Model_Phase_Point_info",
                            share.model_number, share.phase_number);
    }
    const int points = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
    share.entry_count = points;
    for (int j = 0; j < points; ++j) {
        const PointRecord* point = find_point(*model, phase.point_numbers[j]);
        if (point == nullptr) {
            return report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                                "could not find a point for model (#%d) phase (#%d) combo "
                                "sent to read_Model_Phase_Point_info.",
                                share.model_number, share.phase_number);
        }
        fill_point_entry(share.points[j], *point, mode);
    }
    return no_error();
}

ErrorCode read_sensor_list(DBShare& share) {
    copy_name(share.sensor_info.name, sensor_info.name);
    share.sensor_info.flag = sensor_info.flag;
    update_sensor_info_count();
    return no_error();
}

// When no sensor is found, the reset values stay in the block, so the caller sees NONE_OR_ALL
// fields next to the returned code.
ErrorCode read_Sensor_info(DBShare& share) {
    SensorParamInfo& out = share.sensor_params;
    out.process_mode_type = NONE_OR_ALL;
    out.number_of_acquisition_values = 0;
    for (std::int32_t& value : out.acquisition_values) {
        value = NONE_OR_ALL;
    }
    out.number_of_filters = NONE_OR_ALL;
    for (FilterInfo& filter : out.filters) {
        filter.type = NONE_OR_ALL;
        filter.number_of_values = 0;
        for (float& value : filter.values) {
            value = NONE_OR_ALL_VALUE;
        }
    }

    // A point without the known sensor is no fault: 3003, not reported.
    ErrorCode failure = 0;
    // When requested_sensor returns null it has filled failure; the request passes this
    // operation's name and source position for its reports.
    const SensorRecord* sensor = requested_sensor(
        share, SensorRequest{"read_Sensor_info", false, false, __FILE__, __LINE__}, failure);
    if (sensor == nullptr) {
        return failure;
    }

    out.process_mode_type = sensor->process_mode_type;
    const int values = bounded_count(sensor->number_of_acquisition_values, MAX_ACQUISITION_VALUES);
    out.number_of_acquisition_values = values;
    for (int v = 0; v < values; ++v) {
        out.acquisition_values[v] = sensor->acquisition_values[v];
    }
    // The filter count and each filter's value count are bounded separately, since each one
    // indexes its own array.
    const int filters = bounded_count(sensor->number_of_filters, MAX_FILTERS);
    out.number_of_filters = filters;
    for (int f = 0; f < filters; ++f) {
        const FilterRecord& filter = sensor->filters[f];
        out.filters[f].type = filter.type;
        const int filter_values = bounded_count(filter.number_of_values, MAX_FILTER_VALUES);
        out.filters[f].number_of_values = filter_values;
        for (int v = 0; v < filter_values; ++v) {
            out.filters[f].values[v] = filter.values[v];
        }
    }
    return no_error();
}

ErrorCode read_Algorithm_info(DBShare& share) {
    AlgorithmParamInfo& out = share.algorithm_params;
    out.algorithm_type = NONE_OR_ALL;
    out.number_of_values = 0;
    for (float& value : out.values) {
        value = NONE_OR_ALL_VALUE;
    }

    ErrorCode failure = 0;
    // This works like read_Sensor_info, with its own request flags; the algorithm values are
    // bounded by MAX_ALGORITHM_VALUES before they are copied.
    const SensorRecord* sensor = requested_sensor(
        share, SensorRequest{"read_Algorithm_info", true, true, __FILE__, __LINE__}, failure);
    if (sensor == nullptr) {
        return failure;
    }
    out.algorithm_type = sensor->algorithm_type;
    const int values = bounded_count(sensor->number_of_algorithm_values, MAX_ALGORITHM_VALUES);
    out.number_of_values = values;
    for (int v = 0; v < values; ++v) {
        out.values[v] = sensor->algorithm_values[v];
    }
    return no_error();
}
