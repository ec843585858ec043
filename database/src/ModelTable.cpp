/*
 * Holds the task's model table, its held-out index lines and its one sensor entry, with the
 * helpers that free, search and fill them. A slot is freed by writing INVALID_NAME into its name
 * field, and the searches take every other name as used and scan in slot order. free_table and
 * reset_database_state return all of it to the state a static initializer sets at load. copy_text
 * underlies the copy_name and copy_string templates, and equal_ignoring_case gives the ASCII-only
 * case folding used for names.
 */
#include "ModelTable.h"

#include <cstring>

ModelRecord model_table[MAX_MODELS];
int model_count = 0;
SensorInfo sensor_info;
int sensor_info_count = 0;
std::vector<IndexEntry> held_out_models;
std::string held_out_folder;

bool is_free_name(const char (&name)[NAME_SIZE]) {
    // sizeof INVALID_NAME bytes are compared, terminator included, so a name that only starts with
    // it, or differs in case, counts as used.
    return std::memcmp(name, INVALID_NAME, sizeof INVALID_NAME) == 0;
}

void mark_free(char (&name)[NAME_SIZE]) {
    std::memcpy(name, INVALID_NAME, sizeof INVALID_NAME);
}

bool sensor_matches(const SensorRecord& sensor, const SensorInfo& info) {
    return std::strncmp(sensor.id, info.name, NAME_SIZE) == 0;
}

void reset_point(PointRecord& point) {
    // Zeroing first clears padding and every field the loops below leave alone; the loops then
    // write the reset values over it.
    std::memset(&point, 0, sizeof point);
    mark_free(point.name);
    point.number = NONE_OR_ALL;
    point.acquisition_mode = NONE_OR_ALL;
    point.rate_code = NONE_OR_ALL;
    point.column_step = NONE_OR_ALL;
    point.number_of_sensors = 0;
    point.display_sensor = NONE_OR_ALL;
    point.display_mode = NONE_OR_ALL;
    for (SensorRecord& sensor : point.sensors) {
        mark_free(sensor.id);
        sensor.id_value_1 = NONE_OR_ALL;
        sensor.id_value_2 = NONE_OR_ALL;
        sensor.process_mode_type = NONE_OR_ALL;
        sensor.number_of_acquisition_values = 0;
        for (std::int32_t& value : sensor.acquisition_values) {
            value = NONE_OR_ALL;
        }
        sensor.number_of_filters = 0;
        for (FilterRecord& filter : sensor.filters) {
            filter.type = NONE_OR_ALL;
            filter.number_of_values = 0;
            for (float& value : filter.values) {
                value = NONE_OR_ALL_VALUE;
            }
        }
        sensor.algorithm_type = NONE_OR_ALL;
        sensor.number_of_algorithm_values = 0;
        for (float& value : sensor.algorithm_values) {
            value = NONE_OR_ALL_VALUE;
        }
    }
}

void free_model_contents(ModelRecord& model) {
    model.phase.number = NONE_OR_ALL;
    mark_free(model.phase.name);
    for (PointRecord& point : model.points) {
        reset_point(point);
    }
}

void free_table() {
    for (ModelRecord& model : model_table) {
        mark_free(model.name);
        free_model_contents(model);
    }
    model_count = 0;
    // The held-out lines go too, so a reload of another folder never keeps the previous folder's
    // unreadable models.
    held_out_models.clear();
    held_out_folder.clear();
}

void reset_database_state() {
    free_table();
    sensor_info = SensorInfo{};
    sensor_info_count = 0;
}

namespace {

// At load, before anything can call into the library.
[[maybe_unused]] const bool g_table_free_at_load = (reset_database_state(), true);

}  // namespace

ModelRecord* find_model(std::int32_t number) {
    for (ModelRecord& model : model_table) {
        if (is_used_name(model.name) && model.number == number) {
            return &model;
        }
    }
    return nullptr;
}

PointRecord* find_point(ModelRecord& model, std::int32_t number, int slots) {
    // A negative or oversized count is clamped: slots -1 searches nothing, slots 600 searches
    // MAX_POINTS slots.
    const int limit = bounded_count(slots, MAX_POINTS);
    for (int k = 0; k < limit; ++k) {
        PointRecord& point = model.points[k];
        if (is_used_name(point.name) && point.number == number) {
            return &point;
        }
    }
    return nullptr;
}

ModelRecord* first_free_model() {
    for (ModelRecord& model : model_table) {
        if (is_free_name(model.name)) {
            return &model;
        }
    }
    return nullptr;
}

void copy_text(char* target, std::size_t targetSize, const char* source, std::size_t sourceSize) {
    if (targetSize == 0) {
        return;
    }
    std::size_t length = 0;
    if (source != nullptr) {
        // Three limits stop the length: sourceSize, targetSize - 1 and the terminator. For a
        // 6-byte unterminated "ABCDEF" into a 4-byte target, length is 3 and "ABC" is copied.
        // copy_string passes SIZE_MAX, so only the terminator stops it.
        while (length < sourceSize && length + 1 < targetSize && source[length] != '\0') {
            ++length;
        }
        // Overlapping fields are never copied onto each other; memmove keeps a
        // self-copy harmless all the same.
        std::memmove(target, source, length);
    }
    // Since length never exceeds targetSize - 1, the fill always writes a terminator; a null
    // source leaves an all-zero target.
    std::memset(target + length, 0, targetSize - length);
}

namespace {

char ascii_lower(char c) {
    // Only A to Z are folded; bytes outside ASCII compare as they are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (ascii_lower(a[k]) != ascii_lower(b[k])) {
            return false;
        }
    }
    return true;
}

void update_sensor_info_count() {
    char name[NAME_SIZE];
    // The bounded, terminated copy keeps the string_view from running past an unterminated name.
    // Unlike is_free_name, any letter case of INVALID_NAME counts here.
    copy_name(name, sensor_info.name);
    sensor_info_count = equal_ignoring_case(name, INVALID_NAME) ? 0 : 1;
}
