#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ModelRecords.h"

// The in-memory model table of the database task. The used slots are slots 0 to
// model_count - 1; no operation frees a model slot. The table is free from the load of
// the library on and again at each start of the task, so that an edit or a save before
// the first initialisation of a run finds an empty database.
extern ModelRecord model_table[MAX_MODELS];
extern int model_count;

// The one sensor that the database knows, and the number of usable entries (0 or 1).
extern SensorInfo sensor_info;
extern int sensor_info_count;

// A slot is free when its name is exactly "INVALID" with its terminator: the first 8
// bytes of the field are compared, so case matters and a longer name is a used one.
bool is_free_name(const char (&name)[NAME_SIZE]);
inline bool is_used_name(const char (&name)[NAME_SIZE]) {
    return !is_free_name(name);
}
// Frees a slot: writes the name only.
void mark_free(char (&name)[NAME_SIZE]);

// What models.dat holds of a model: its line.
struct IndexEntry {
    std::int32_t number;
    char name[NAME_SIZE];
    std::int32_t control_mode;
    std::int32_t process_type;
    std::int32_t output;
};

// The models of the folder last initialised whose files did not read. They are left out
// of the table, so that nothing can write over their files, but models.dat keeps their
// lines, and their names and numbers stay taken (ModelCollision.h).
extern std::vector<IndexEntry> held_out_models;
extern std::string held_out_folder;

// Whether the sensor is the one of the SensorInfo entry: its id and the entry's name equal
// as exact, case-sensitive strings.
bool sensor_matches(const SensorRecord& sensor, const SensorInfo& info);

// A point slot free and holding the reset values (numbers and codes -3, counts 0, float
// values -3.0, names and sensor ids "INVALID"): nothing of a point that held it before.
void reset_point(PointRecord& point);
// Frees the phase slot and every point slot of a model, each point slot reset.
void free_model_contents(ModelRecord& model);
// Frees every model slot with its phase and point slots, sets model_count to 0 and
// forgets the held-out models.
void free_table();
// The state the library has at its load, and each run of the task starts from: an
// empty table (free_table) and no sensor list.
void reset_database_state();

// The first used model slot with `number`, in slot order; null when there is none.
ModelRecord* find_model(std::int32_t number);
// The first used point slot among the first `slots` point slots of `model` (at most
// 512) with `number`; null when there is none.
PointRecord* find_point(ModelRecord& model, std::int32_t number, int slots = MAX_POINTS);

// The first free model slot, or null.
ModelRecord* first_free_model();

// Copies the zero-terminated text of a `sourceSize`-byte field (which need not hold a
// terminator) into `target`, cut to the target's size and always terminated; the rest
// of the target is zero-filled.
void copy_text(char* target, std::size_t targetSize, const char* source, std::size_t sourceSize);
template <std::size_t N, std::size_t M>
void copy_name(char (&target)[N], const char (&source)[M]) {
    copy_text(target, N, source, M);
}
// The same from a C string (null copies an empty text).
template <std::size_t N>
void copy_string(char (&target)[N], const char* source) {
    copy_text(target, N, source, source == nullptr ? 0 : static_cast<std::size_t>(-1));
}

// The length of the text in a fixed field, never beyond the field.
template <std::size_t N>
std::size_t field_length(const char (&field)[N]) {
    std::size_t length = 0;
    while (length < N && field[length] != '\0') {
        ++length;
    }
    return length;
}

// `count` held within 0..limit: the number of array elements a copy may touch.
inline int bounded_count(std::int32_t count, int limit) {
    return count < 0 ? 0 : (count > limit ? limit : static_cast<int>(count));
}

// Equality of two names with the ASCII letters folded to one case, as the cell's
// platform compares file names; never by the host's locale, under which "I" and "i" need
// not be one letter (tr_TR).
bool equal_ignoring_case(std::string_view a, std::string_view b);
inline bool equal_ignoring_case(const char* a, const char* b) {
    return equal_ignoring_case(std::string_view(a), std::string_view(b));
}

// Updates sensor_info_count from the SensorInfo name: 1 unless it reads "INVALID" in
// any case.
void update_sensor_info_count();
