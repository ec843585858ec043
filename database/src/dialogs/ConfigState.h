#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DBShare.h"
#include "ModelRecords.h"

// State that the configuration dialogs share, one instance in the library, and the
// rules they apply to the model table that need no window: the texts under which codes
// are shown, the entry-to-code mappings of their boxes, and how a copy is numbered and
// named.

// Slot indexes of the model, phase and point that the nested dialogs work on.
extern int current_model;
extern int current_phase;
extern int current_point;

// The whole table and model_count as the model list dialog found them when it opened,
// or as its last Apply saved them.
void take_table_backup();
void restore_table_backup();
// True when the table backup holds a model of the name (ASCII letter case ignored).
bool backup_holds_model(const std::string& name);
// The phase and points of the model as one of its files' saves wrote them, into the
// backup's model of the name its file has (`saved_name`, ASCII letter case ignored), so
// that a later Cancel of the model list puts back what the file holds.
void keep_saved_contents(const ModelRecord& model, const std::string& saved_name);

// Takes the model in the slot out of the table: the models after it move up one slot,
// so that the used slots stay 0 to model_count - 1.
void remove_model(int slot);
// Takes the point in the slot out of the model: the points after it move up one slot.
// When no other point of the model bears its number, its entries leave the point map.
void remove_point(ModelRecord& model, int slot);
// Takes entry `index` out of the point map: the entries after it move forward one
// place, the places from the new end on are 0.
void remove_map_entry(PhaseInfo& phase, int index);

// The host's process-type table as copied when the model list dialog opened: its used
// entries (id not -3) first, in table order, and process_type_count of them; the dialogs
// use those.
extern ProcessTypeEntry process_types[MAX_PROCESS_TYPES];
extern int process_type_count;
// Copies the used entries of the twelve under the block's lock.
void copy_process_types(DBShare& share);
// The same from the block that the database task mapped or, before the task has run,
// from the host's block itself; without a block there are no process types (reported).
void copy_host_process_types();
// The name of the first used entry with the id, or "UNKNOWN".
const char* process_type_name(std::int32_t id);
// The index among the used entries of the first with the id, or -1.
int process_type_index(std::int32_t id);

// Texts of the model and point lists; empty or "UNKNOWN" for codes without one.
const char* control_mode_text(std::int32_t mode);
const char* output_text(std::int32_t output);
const char* acquisition_mode_text(std::int32_t mode);
const char* scan_frequency_text(std::int32_t mode, std::int32_t rate_code);
const char* display_mode_text(std::int32_t mode);
// "NONE" for -3, the id of the sensor at the index when the point holds it, else
// "UNKNOWN".
std::string display_sensor_text(const PointRecord& point);

inline bool is_continuous(std::int32_t mode) {
    return mode == CONT_2D || mode == CONT_3D;
}
inline bool is_single_frame(std::int32_t mode) {
    return mode == SNGL_2D || mode == SNGL_3D;
}

// Makes a free point slot ready for a new point: still free (name "INVALID"), number -3
// (the mark of a new point), every code -3, no sensor, and the sensor record at its
// reset values (id "INVALID", numbers and codes -3, counts 0, values -3), so nothing of
// what the slot held before reaches the new point.
void prepare_new_point(PointRecord& point);

// Every entry of the model's point map that holds `old_number` becomes `new_number`.
void renumber_map_entries(ModelRecord& model, std::int32_t old_number, std::int32_t new_number);

// Entries of the selection boxes and their codes. Each lookup of a text returns false
// when the text is not one of the box's entries.
bool control_mode_of_entry(const std::string& entry, std::int32_t& mode);
bool output_of_entry(const std::string& entry, std::int32_t& output);
// The entry that shows an output in the model dialogs; empty for 0xE200 and others.
const char* output_entry(std::int32_t output);
extern const char* const ACQUISITION_MODE_ENTRIES[4];
extern const char* const SCAN_FREQUENCY_ENTRIES[5];
bool acquisition_mode_of_entry(const std::string& entry, std::int32_t& mode);
bool rate_code_of_entry(const std::string& entry, std::int32_t& rate);
bool display_mode_of_entry(const std::string& entry, std::int32_t& mode);
// The entry of an acquisition mode or rate code; null when the code has none.
const char* acquisition_mode_entry(std::int32_t mode);
const char* scan_frequency_entry(std::int32_t rate_code);
constexpr const char* DISPLAY_NONE_ENTRY = "NONE";

// The display modes a point dialog offers: "NONE"; "PROC" with a display sensor;
// "RAW" and "ALL" for a single-frame acquisition.
std::vector<std::string> display_mode_entries(bool has_display_sensor, bool single_frame);

// The lowest number >= 0 that none of the first `count` records bears.
template <class Record>
std::int32_t lowest_free_number(const Record* records, int count) {
    for (std::int32_t number = 0;; ++number) {
        bool taken = false;
        for (int k = 0; k < count && !taken; ++k) {
            taken = records[k].number == number;
        }
        if (!taken) {
            return number;
        }
    }
}

// The name of a copy: "<source>_<n>" with the smallest n >= 1 that none of the first
// `count` records bears, compared without regard to case. False when the name would
// not fit a name field.
bool copy_name_among(const char* const* names, int count, const char* source,
                     char (&name)[NAME_SIZE]);
template <class Record>
bool make_copy_name(const Record* records, int count, const char* source, char (&name)[NAME_SIZE]) {
    std::vector<const char*> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        names.push_back(records[k].name);
    }
    return copy_name_among(names.data(), count, source, name);
}
