/*
 * Checks the numbers and counts of edit requests before anything is applied. Each function gives
 * an empty string when the entry fits, or one sentence naming the first field out of range.
 * range_fault is the shared step. The entry checks call it field by field and stop at the first
 * fault, and the phase and point checks also look into the target model's records.
 */
#include "RequestChecks.h"

#include "ModelTable.h"
#include "NameRule.h"

// Both bounds are included. For example, ("the number of points", 513, 0, 512) gives "the number
// of points 513 is outside 0 to 512", and 512 gives an empty string.
std::string range_fault(const char* what, std::int32_t value, std::int32_t low,
                        std::int32_t high) {
    if (value >= low && value <= high) {
        return {};
    }
    return std::string(what) + " " + std::to_string(value) + " is outside " +
           std::to_string(low) + " to " + std::to_string(high);
}

std::string model_number_fault(std::int32_t number) {
    // Every negative number fails here, -3 included. The suffix tells the caller why -3 is refused
    // for a single model.
    std::string fault = range_fault("the model number", number, 0, MAX_MODEL_NUMBER);
    if (!fault.empty()) {
        fault += ": models are numbered as the dialogs number them, and -3 stands for every model";
    }
    return fault;
}

std::string model_entry_fault(const ModelInfo& entry) {
    std::string fault = model_number_fault(entry.number);
    // Each later count is checked only while no fault has been found, so the first out-of-range
    // field is the one reported.
    if (fault.empty()) {
        fault = range_fault("the number of phases", entry.number_of_phases, 0, MAX_PHASES);
    }
    if (fault.empty()) {
        fault = range_fault("the number of points", entry.number_of_points, 0, MAX_POINTS);
    }
    return fault;
}

std::string phase_entry_fault(ModelRecord& model, const PhaseInfo& entry) {
    // The count is checked before the loop, so the loop never reads more than MAX_PHASE_POINTS
    // entries of point_numbers.
    std::string fault =
        range_fault("the number of points", entry.number_of_points, 0, MAX_PHASE_POINTS);
    if (!fault.empty()) {
        return fault;
    }
    for (int j = 0; j < entry.number_of_points; ++j) {
        const std::int32_t number = entry.point_numbers[j];
        // Every listed number must be a point of the model. The first one missing is reported with
        // its index j in the map, e.g. "point 7 (entry 2 of the point map) is no point of the
        // model #4".
        if (find_point(model, number) == nullptr) {
            return "point " + std::to_string(number) + " (entry " + std::to_string(j) +
                   " of the point map) is no point of the model #" + std::to_string(model.number);
        }
    }
    return {};
}

std::string point_entry_fault(ModelRecord& model, const PointInfo& entry) {
    std::string fault = range_fault("the point number", entry.number, 0, MAX_POINT_NUMBER);
    if (!fault.empty()) {
        // Here -3 fails the range check like any negative number, and the suffix says why.
        return fault + ": -3 stands for every point of a model";
    }
    const std::string_view name(entry.name, field_length(entry.name));
    const std::string model_text = " of the model #" + std::to_string(model.number);
    // Only slots with a used name take part. A number clash is looked for over all points before
    // any name clash, so an entry that clashes on both is reported for its number.
    for (const PointRecord& point : model.points) {
        if (is_used_name(point.name) && point.number == entry.number) {
            return "the point number " + std::to_string(entry.number) +
                   " is taken by the point \"" +
                   printable_name({point.name, field_length(point.name)}) + "\"" + model_text;
        }
    }
    for (const PointRecord& point : model.points) {
        // Names are compared byte for byte, so "Pump" and "pump" do not clash.
        if (is_used_name(point.name) &&
            std::string_view(point.name, field_length(point.name)) == name) {
            return "the point name \"" + printable_name(name) + "\" is taken by the point #" +
                   std::to_string(point.number) + model_text;
        }
    }
    // The sensor count is checked before the display sensor, so the index below is compared with a
    // count that is in range.
    fault = range_fault("the number of sensors", entry.number_of_matching_sensors, 0, MAX_SENSORS);
    if (!fault.empty()) {
        return fault;
    }
    const std::int32_t display = entry.display_sensor;
    // With a count of 1, only -3 and 0 pass, so a display sensor of 1 fails. With a count of 0,
    // only -3 passes.
    if (display != NONE_OR_ALL && (display < 0 || display >= entry.number_of_matching_sensors)) {
        return "the display sensor " + std::to_string(display) +
               " is neither -3 (none) nor the index of one of the point's " +
               std::to_string(entry.number_of_matching_sensors) + " sensors";
    }
    return {};
}

std::string sensor_params_fault(const SensorParamInfo& params) {
    std::string fault = range_fault("the number of acquisition values",
                                    params.number_of_acquisition_values, 0,
                                    MAX_ACQUISITION_VALUES);
    if (fault.empty()) {
        fault = range_fault("the number of filters", params.number_of_filters, 0, MAX_FILTERS);
    }
    // The loop runs only after the filter count has passed, so f stays below MAX_FILTERS. It stops
    // at the first filter whose count of values is out of range.
    for (int f = 0; fault.empty() && f < params.number_of_filters; ++f) {
        const std::string what = "the number of values of filter " + std::to_string(f);
        fault = range_fault(what.c_str(), params.filters[f].number_of_values, 0,
                            MAX_FILTER_VALUES);
    }
    return fault;
}

std::string algorithm_params_fault(const AlgorithmParamInfo& params) {
    return range_fault("the number of algorithm values", params.number_of_values, 0,
                       MAX_ALGORITHM_VALUES);
}
