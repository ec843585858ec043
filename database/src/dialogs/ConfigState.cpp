/*
 * Keeps the state the configuration dialogs share: the current slots, a packed copy of the host's
 * process types, and a full byte copy of the model table that restore_table_backup writes back
 * over the table. keep_saved_contents updates that copy after a phase or point list's save, so a
 * later restore matches what the file holds. Code/text pairs live in small tables that text_of and
 * code_of scan in both directions. The removal functions keep used records packed at the front of
 * their arrays, and copy_name_among picks unused copy names.
 */
#include "ConfigState.h"

#include <cstdio>
#include <cstring>

#include "ErrorReporter.h"
#include "ModelTable.h"
#include "database.h"

// Slot indexes, not model numbers; each starts at 0.
int current_model = 0;
int current_phase = 0;
int current_point = 0;

// Filled by copy_process_types: used entries first, then entries reset to an empty name and
// NONE_OR_ALL.
ProcessTypeEntry process_types[MAX_PROCESS_TYPES] = {};
int process_type_count = 0;

namespace {

// About 42 MB: kept in static storage, copied in one block each way.
ModelRecord g_table_backup[MAX_MODELS];
// Read back through bounded_count, so a count outside 0 to MAX_MODELS never indexes past the
// backup array.
int g_model_count_backup = 0;

// One table serves both directions: code to shown text (text_of) and box entry to code (code_of).
struct CodeText {
    std::int32_t code;
    const char* text;
};

// Returns the first match in table order; `otherwise` may be nullptr, which the *_entry lookups
// use to mean that the code has no entry.
const char* text_of(const CodeText* table, std::size_t size, std::int32_t code,
                    const char* otherwise) {
    for (std::size_t k = 0; k < size; ++k) {
        if (table[k].code == code) {
            return table[k].text;
        }
    }
    return otherwise;
}

// The comparison is exact and case-sensitive, and `code` is left unchanged when nothing matches.
bool code_of(const CodeText* table, std::size_t size, const std::string& text, std::int32_t& code) {
    for (std::size_t k = 0; k < size; ++k) {
        if (text == table[k].text) {
            code = table[k].code;
            return true;
        }
    }
    return false;
}

// These overloads take the table size from the array type, so no call site passes a count.
template <std::size_t N>
const char* text_of(const CodeText (&table)[N], std::int32_t code, const char* otherwise) {
    return text_of(table, N, code, otherwise);
}
template <std::size_t N>
bool code_of(const CodeText (&table)[N], const std::string& text, std::int32_t& code) {
    return code_of(table, N, text, code);
}

constexpr CodeText CONTROL_MODES[] = {{CYCLE, "CYCLE"}, {FMS, "FMS"}};
// OUTPUTS gives the list text of four codes, but the box table below has only three. A code found
// only in OUTPUTS still shows a list text, while output_entry returns "" for it.
constexpr CodeText OUTPUTS[] = {{OUTPUT_FILE, ".ZRN FILE"},
                                {OUTPUT_TCPIP_FENNIC, "TCPIP: FENNIC"},
                                {OUTPUT_TCPIP_QX, "TCPIP-QX"},
                                {OUTPUT_INTERNAL, "INTERNAL"}};
// The output box has no entry for 0xE200, and "TCPIP: GENERAL" has no code.
constexpr CodeText OUTPUT_ENTRIES[] = {{OUTPUT_FILE, ".ZRN FILE"},
                                       {OUTPUT_TCPIP_FENNIC, "TCPIP: FENNIC"},
                                       {OUTPUT_INTERNAL, "INTERNAL"}};
// The list shows these short texts, and the box (ACQUISITION_BOX) shows long ones for the same
// codes.
constexpr CodeText ACQUISITION_TEXTS[] = {
    {SNGL_2D, "SNGL 2D"}, {SNGL_3D, "SNGL 3D"}, {CONT_2D, "CONT 2D"}, {CONT_3D, "CONT 3D"}};
constexpr CodeText ACQUISITION_BOX[] = {{SNGL_2D, "SINGLE 2D"},
                                        {SNGL_3D, "SINGLE 3D"},
                                        {CONT_2D, "CONTINUOUS 2D"},
                                        {CONT_3D, "CONTINUOUS 3D"}};
// The leading spaces in " 5 Hz" and " 1 Hz" are part of the text, and SCAN_FREQUENCY_ENTRIES
// repeats them. code_of compares exactly, so rate_code_of_entry(" 5 Hz") gives 5, while "5 Hz"
// matches nothing.
constexpr CodeText RATES[] = {
    {0, "30 Hz"}, {1, "15 Hz"}, {2, "10 Hz"}, {5, " 5 Hz"}, {29, " 1 Hz"}};
constexpr CodeText DISPLAY_MODES[] = {
    {DISPLAY_NONE, "NONE"}, {DISPLAY_RAW, "RAW"}, {DISPLAY_PROC, "PROC"}, {DISPLAY_ALL, "ALL"}};

}  // namespace

// These texts must equal the ACQUISITION_BOX texts, or acquisition_mode_of_entry will not find an
// entry picked from the box.
const char* const ACQUISITION_MODE_ENTRIES[4] = {"SINGLE 2D", "SINGLE 3D", "CONTINUOUS 2D",
                                                 "CONTINUOUS 3D"};
const char* const SCAN_FREQUENCY_ENTRIES[5] = {"30 Hz", "15 Hz", "10 Hz", " 5 Hz", " 1 Hz"};

// Copies every slot, used or not, so the table and count can be restored byte for byte.
void take_table_backup() {
    std::memcpy(g_table_backup, model_table, sizeof model_table);
    g_model_count_backup = model_count;
}

// Overwrites the whole table, including every edit made since the backup was taken.
void restore_table_backup() {
    std::memcpy(model_table, g_table_backup, sizeof model_table);
    model_count = g_model_count_backup;
}

bool backup_holds_model(const std::string& name) {
    for (int slot = 0; slot < bounded_count(g_model_count_backup, MAX_MODELS); ++slot) {
        char kept_name[NAME_SIZE];
        copy_name(kept_name, g_table_backup[slot].name);
        if (equal_ignoring_case(kept_name, name.c_str())) {
            return true;
        }
    }
    return false;
}

// Has no break, so every backup model of that name is updated. Only the phase and points change;
// the name and settings keep their backed-up values. A model absent from the backup leaves it
// unchanged.
void keep_saved_contents(const ModelRecord& model, const std::string& saved_name) {
    const char* name = saved_name.c_str();
    for (int slot = 0; slot < bounded_count(g_model_count_backup, MAX_MODELS); ++slot) {
        ModelRecord& kept = g_table_backup[slot];
        char kept_name[NAME_SIZE];
        copy_name(kept_name, kept.name);
        if (equal_ignoring_case(kept_name, name)) {
            kept.number_of_phases = model.number_of_phases;
            kept.phase = model.phase;
            kept.number_of_points = model.number_of_points;
            std::memcpy(kept.points, model.points, sizeof kept.points);
        }
    }
}

// An out-of-range slot is ignored. Example: with a count of 5 and slot 1, the records in slots 2
// to 4 move to slots 1 to 3, slot 4 is marked free, and the count becomes 4.
void remove_model(int slot) {
    const int count = bounded_count(model_count, MAX_MODELS);
    if (slot < 0 || slot >= count) {
        return;
    }
    std::memmove(&model_table[slot], &model_table[slot + 1],
                 sizeof(ModelRecord) * static_cast<std::size_t>(count - slot - 1));
    ModelRecord& last = model_table[count - 1];
    mark_free(last.name);
    free_model_contents(last);
    model_count = count - 1;
}

// Shifts across all MAX_POINTS slots rather than only the used ones, then marks the last slot
// free. The count is floored at 0. The number is read before the shift because the slot is
// overwritten.
void remove_point(ModelRecord& model, int slot) {
    if (slot < 0 || slot >= MAX_POINTS) {
        return;
    }
    const std::int32_t number = model.points[slot].number;
    std::memmove(&model.points[slot], &model.points[slot + 1],
                 sizeof(PointRecord) * static_cast<std::size_t>(MAX_POINTS - slot - 1));
    mark_free(model.points[MAX_POINTS - 1].name);
    const int points = bounded_count(model.number_of_points, MAX_POINTS);
    model.number_of_points = points > 0 ? points - 1 : 0;
    // The map entries stay when another point still has this number or when the model has no
    // phase.
    if (find_point(model, number) != nullptr ||
        bounded_count(model.number_of_phases, MAX_PHASES) == 0) {
        return;
    }
    PhaseInfo& phase = model.phase;
    // Walks backwards so that removing an entry does not move an unchecked entry into an index
    // already passed.
    for (int k = bounded_count(phase.number_of_points, MAX_PHASE_POINTS) - 1; k >= 0; --k) {
        if (phase.point_numbers[k] == number) {
            remove_map_entry(phase, k);
        }
    }
}

// Example: entries [a,b,c,d] with index 1 become [a,c,d,0] and the count becomes 3. Places after
// the old end are zeroed as well.
void remove_map_entry(PhaseInfo& phase, int index) {
    const int entries = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
    if (index < 0 || index >= entries) {
        return;
    }
    for (int k = index; k + 1 < entries; ++k) {
        phase.point_numbers[k] = phase.point_numbers[k + 1];
    }
    for (int k = entries - 1; k < MAX_PHASE_POINTS; ++k) {
        phase.point_numbers[k] = 0;
    }
    phase.number_of_points = entries - 1;
}

// The block's lock is held for the whole copy. Example: host entries with ids [-3, 7, -3, 9] give
// process_types [7, 9, empty, empty] and a count of 2.
void copy_process_types(DBShare& share) {
    const Locked<DBShare> lock(&share);
    // The used entries go to the front in table order, wherever the host left gaps; the
    // places after them are empty entries.
    process_type_count = 0;
    for (const ProcessTypeEntry& entry : share.process_types) {
        if (entry.id != NONE_OR_ALL) {
            ProcessTypeEntry& used = process_types[process_type_count++];
            // The names come from the host: each is held within its field.
            copy_name(used.name, entry.name);
            used.id = entry.id;
        }
    }
    for (int k = process_type_count; k < MAX_PROCESS_TYPES; ++k) {
        copy_string(process_types[k].name, "");
        process_types[k].id = NONE_OR_ALL;
    }
}

// The count is reset first, so a mapping or view failure leaves no process types. The view is
// unmapped and the handle closed after the copy.
void copy_host_process_types() {
    if (DBShare* share = database_share()) {
        copy_process_types(*share);
        return;
    }
    process_type_count = 0;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, DBSHARE_NAME);
    if (mapping == nullptr) {
        report_error(DATABASE_ERROR, __FILE__, __LINE__, "can't open DBShare");
        return;
    }
    if (auto* share =
            static_cast<DBShare*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(DBShare)))) {
        copy_process_types(*share);
        UnmapViewOfFile(share);
    } else {
        report_error(DATABASE_ERROR, __FILE__, __LINE__, "can't map DBShare");
    }
    CloseHandle(mapping);
}

// The index counts only the packed used entries, not the host's slots.
int process_type_index(std::int32_t id) {
    for (int k = 0; k < process_type_count; ++k) {
        if (process_types[k].id == id) {
            return k;
        }
    }
    return -1;
}

const char* process_type_name(std::int32_t id) {
    const int index = process_type_index(id);
    return index < 0 ? "UNKNOWN" : process_types[index].name;
}

const char* control_mode_text(std::int32_t mode) {
    return text_of(CONTROL_MODES, mode, "");
}
const char* output_text(std::int32_t output) {
    return text_of(OUTPUTS, output, "");
}
const char* acquisition_mode_text(std::int32_t mode) {
    return text_of(ACQUISITION_TEXTS, mode, "UNKNOWN");
}
// A mode that is not continuous shows "N/A", whatever the rate code.
const char* scan_frequency_text(std::int32_t mode, std::int32_t rate_code) {
    return is_continuous(mode) ? text_of(RATES, rate_code, "UNKNOWN") : "N/A";
}
const char* display_mode_text(std::int32_t mode) {
    return text_of(DISPLAY_MODES, mode, "UNKNOWN");
}

// The index is checked against the point's sensor count clamped to MAX_SENSORS.
std::string display_sensor_text(const PointRecord& point) {
    if (point.display_sensor == NONE_OR_ALL) {
        return "NONE";
    }
    // Only a sensor the point holds has a text; a deleted one leaves a free record.
    if (point.display_sensor < 0 ||
        point.display_sensor >= bounded_count(point.number_of_sensors, MAX_SENSORS)) {
        return "UNKNOWN";
    }
    const SensorRecord& sensor = point.sensors[point.display_sensor];
    return std::string(sensor.id, field_length(sensor.id));
}

void prepare_new_point(PointRecord& point) {
    reset_point(point);
}

// Only the single phase slot holds a map, so only it is renumbered.
void renumber_map_entries(ModelRecord& model, std::int32_t old_number, std::int32_t new_number) {
    // The record has one phase slot; a model without a phase has no map.
    if (bounded_count(model.number_of_phases, MAX_PHASES) == 0) {
        return;
    }
    PhaseInfo& phase = model.phase;
    const int entries = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
    for (int k = 0; k < entries; ++k) {
        if (phase.point_numbers[k] == old_number) {
            phase.point_numbers[k] = new_number;
        }
    }
}

bool control_mode_of_entry(const std::string& entry, std::int32_t& mode) {
    return code_of(CONTROL_MODES, entry, mode);
}
bool output_of_entry(const std::string& entry, std::int32_t& output) {
    return code_of(OUTPUT_ENTRIES, entry, output);
}
const char* output_entry(std::int32_t output) {
    return text_of(OUTPUT_ENTRIES, output, "");
}
bool acquisition_mode_of_entry(const std::string& entry, std::int32_t& mode) {
    return code_of(ACQUISITION_BOX, entry, mode);
}
bool rate_code_of_entry(const std::string& entry, std::int32_t& rate) {
    return code_of(RATES, entry, rate);
}
bool display_mode_of_entry(const std::string& entry, std::int32_t& mode) {
    return code_of(DISPLAY_MODES, entry, mode);
}
const char* acquisition_mode_entry(std::int32_t mode) {
    // Returns nullptr, not "", so the caller can tell that the code has no box entry.
    return text_of(ACQUISITION_BOX, mode, nullptr);
}
const char* scan_frequency_entry(std::int32_t rate_code) {
    return text_of(RATES, rate_code, nullptr);
}

// The order is fixed: NONE, then PROC, then RAW and ALL.
std::vector<std::string> display_mode_entries(bool has_display_sensor, bool single_frame) {
    std::vector<std::string> entries{"NONE"};
    if (has_display_sensor) {
        entries.emplace_back("PROC");
    }
    if (single_frame) {
        entries.emplace_back("RAW");
        entries.emplace_back("ALL");
    }
    return entries;
}

// Each name can block at most one candidate, so among count + 1 candidates at least one is free.
// Example: names "A_1" and "a_2" with source "A" give "A_3". The buffer is larger than NAME_SIZE
// so snprintf can report a too-long candidate, which returns false, since longer n only lengthens
// the text.
bool copy_name_among(const char* const* names, int count, const char* source,
                     char (&name)[NAME_SIZE]) {
    for (int n = 1; n <= count + 1; ++n) {
        char candidate[NAME_SIZE + 16];
        const int length = std::snprintf(candidate, sizeof candidate, "%s_%d", source, n);
        if (length < 0 || length >= NAME_SIZE) {
            return false;
        }
        bool taken = false;
        for (int k = 0; k < count && !taken; ++k) {
            taken = equal_ignoring_case(names[k], candidate);
        }
        if (!taken) {
            std::memcpy(name, candidate, static_cast<std::size_t>(length) + 1);
            return true;
        }
    }
    // count names cannot take count + 1 candidates.
    return false;
}
