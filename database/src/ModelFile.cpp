/*
 * Reads and writes the .mod files that hold each model's phase and points. read_model_files runs
 * ModelFileReader over every model of model_table, keeps those that read, moves the others to
 * held_out_models and packs the table. prepare_model_parameters checks the names, builds the
 * file's text with model_file_text and adds it as one write to a FolderCommit, which
 * write_model_parameters commits alone. The reader and the writer share one format:
 * model_file_text writes each count before exactly the blocks it counts, and max_model_file_size
 * measures the writer's largest file to cap what the reader opens.
 */
#include "ModelFile.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "ClassicLocale.h"
#include "ErrorReporter.h"
#include "FolderCommit.h"
#include "LineFields.h"
#include "ModelFileFormat.h"
#include "ModelIndexFile.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "NameRule.h"
#include "StagedWrite.h"
#include "TextFile.h"

namespace {

// Used for a sensor whose id line holds the id alone (see read_sensor).
constexpr std::int32_t DEFAULT_ID_VALUE_1 = 482;
constexpr std::int32_t DEFAULT_ID_VALUE_2 = 682;

// Builds the path of a model's file; false (reported) when the model's name breaks the
// name rule, so that no path is made of it.
bool model_file_path(const char* operation, const char* folder, const char (&model_name)[NAME_SIZE],
                     std::string& path, ErrorCode& failure) {
    // The name is checked before any path is built from it; a refused name leaves its report in
    // failure and makes no path.
    failure = check_name(DB_RDWR_SOURCE, __LINE__, operation, NameKind::Model, model_name);
    if (failure != 0) {
        return false;
    }
    char name[NAME_SIZE];
    copy_name(name, model_name);
    // The file is named by the model's name plus ".mod", within the folder given.
    path = model_folder_path(folder, (std::string(name) + ".mod").c_str());
    return true;
}

// Reads one model file into a model whose phase and point slots are free. Each line is
// taken field by field (LineFields.h): a field that is missing gives the file's read
// error for that line; a field longer than its slot, a number that does not fit its
// field, a count below zero, and a name that the name rule refuses are refused with the
// file, the line and the field.
class ModelFileReader {
  public:
    // path_ points into the caller's string, which must outlive the reader; read_model_file keeps
    // that string for the whole read.
    ModelFileReader(TextLineReader& in, const std::string& path, ModelRecord& model)
        : in_(in), path_(path.c_str()), model_(model) {}

    ErrorCode read() {
        float version = 0.0f;
        // The version line comes first. Each way it can fail has its own message, and nothing more
        // is read after a failure.
        switch (check_version(in_, version)) {
            case VersionCheck::Ok:
                break;
            case VersionCheck::Missing:
                return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                    "%s: Can't read version header.", path_);
            case VersionCheck::Malformed:
                return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                    "%s: Error reading version header.", path_);
            case VersionCheck::Wrong:
                return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                    "%s: Wrong file version (%.2f)", path_,
                                    static_cast<double>(version));
        }
        // Phases, then points: the first error ends the read and leaves the model partly filled.
        if (ErrorCode code = read_phases()) {
            return code;
        }
        return read_points();
    }

  private:
    // The refusal of a field of the current line, as LineFields gives it.
    ErrorCode refuse_field() { return refuse(fields_.fault_text()); }

    ErrorCode refuse(const std::string& text) {
        return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__, "%s, line %d: %s", path_,
                            in_.line_number(), text.c_str());
    }

    // A count below zero: no file we write holds one.
    ErrorCode refuse_negative(const char* what, std::int32_t count) {
        return refuse(std::string("the ") + what + " " + std::to_string(count) + " is below zero");
    }

    ErrorCode refuse_name(NameKind kind, const char (&name)[NAME_SIZE]) {
        const char* fault = name_rule_fault(kind, name);
        // 0 when the name rule accepts the name; otherwise the rule's own words end the message.
        if (fault == nullptr) {
            return 0;
        }
        return refuse(std::string("the ") + (kind == NameKind::Phase ? "phase" : "point") +
                      " name \"" + printable_name(name_of(name)) + "\" " + fault);
    }

    // Whether the line's fields failed on a missing field (the file's read error
    // follows), or on one that is there but refused.
    bool missing() const { return fields_.fault() == FieldFault::Missing; }
    bool refused() const {
        return fields_.fault() == FieldFault::TooLong || fields_.fault() == FieldFault::DoesNotFit;
    }

    // The start of a section: its header ("[phase_info]") and its count line (the number
    // of phases), the count at least zero and at most `limit`. A count line without a
    // number is answered with `unreadable`.
    ErrorCode read_section(const char* section, const char* items, std::int32_t& count, int limit,
                           ErrorCode unreadable) {
        // The header must be the line's first field, exactly "[phase_info]" or "[point_info]";
        // whatever follows it on the line is not read.
        const std::string header = std::string("[") + section + "]";
        if (!next_line()) {
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__, "%s: Can't %s header.",
                                path_, section);
        }
        char word[NAME_SIZE];
        if (!fields_.word(word, sizeof word, "section header")) {
            // A header line with no field gives the section's read error; a word too long for
            // NAME_SIZE is refused with its own text.
            return missing() ? report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                            "%s: Error reading %s header.", path_, section)
                             : refuse_field();
        }
        if (header != word) {
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__, "%s: Improper %s header.",
                                path_, section);
        }
        if (!next_line()) {
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                "%s: Can't read the number of %s.", path_, items);
        }
        const std::string what = std::string("number of ") + items;
        // `unreadable` picks the code: read_phases passes MASTER_ERROR, read_points
        // DATABASE_ERROR.
        if (!fields_.decimal(count, what.c_str())) {
            return missing() ? report_error(unreadable, DB_RDWR_SOURCE, __LINE__,
                                            "%s: Error reading the number of %s.", path_, items)
                             : refuse_field();
        }
        // Counts below zero and above the limit are both refused before any block is read, so the
        // loops below run at most `limit` times.
        if (count < 0) {
            return refuse_negative(what.c_str(), count);
        }
        if (count > limit) {
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                "%s: %d %s, but a model holds at most %d.", path_, count, items,
                                limit);
        }
        return 0;
    }

    ErrorCode read_phases() {
        if (ErrorCode code = read_section("phase_info", "phases", model_.number_of_phases,
                                          MAX_PHASES, MASTER_ERROR)) {
            return code;
        }
        for (int p = 0; p < model_.number_of_phases; ++p) {
            PhaseInfo& phase = model_.phase;
            if (!next_line()) {
                return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                    "%s: Can't read logical phase %d info.", path_, p);
            }
            // The three fields in the writer's order (number, name, point count). The && chain
            // stops at the first one that fails, and fields_ keeps the reason.
            if (!fields_.decimal(phase.number, "phase number") ||
                !fields_.word(phase.name, sizeof phase.name, "phase name") ||
                !fields_.decimal(phase.number_of_points, "number of points of the phase")) {
                return missing()
                           ? report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                          "%s: Error reading logical phase %d info.", path_, p)
                           : refuse_field();
            }
            if (ErrorCode code = refuse_name(NameKind::Phase, phase.name)) {
                return code;
            }
            // Checked before the point numbers are read, so j stays below MAX_PHASE_POINTS.
            if (phase.number_of_points < 0) {
                return refuse_negative("number of points of the phase", phase.number_of_points);
            }
            if (phase.number_of_points > MAX_PHASE_POINTS) {
                return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                    "%s: logical phase %d has %d points, but a phase holds at "
                                    "most %d.",
                                    path_, p, phase.number_of_points, MAX_PHASE_POINTS);
            }
            for (int j = 0; j < phase.number_of_points; ++j) {
                if (!next_line()) {
                    return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                        "%s: Can't read logical phase %d logical point %d.", path_,
                                        p, j);
                }
                // One point number per line; only the first field of each line is taken, so the
                // comment the writer puts on the first line is ignored.
                if (!fields_.decimal(phase.point_numbers[j], "point number")) {
                    return missing() ? report_error(
                                           DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                           "%s: Error reading logical phase %d logical point %d.",
                                           path_, p, j)
                                     : refuse_field();
                }
            }
        }
        return 0;
    }

    ErrorCode read_points() {
        if (ErrorCode code = read_section("point_info", "points", model_.number_of_points,
                                          MAX_POINTS, DATABASE_ERROR)) {
            return code;
        }
        for (int k = 0; k < model_.number_of_points; ++k) {
            // k stays below the count that read_section held to MAX_POINTS.
            if (ErrorCode code = read_point(k, model_.points[k])) {
                return code;
            }
        }
        return 0;
    }

    ErrorCode read_point(int k, PointRecord& point) {
        if (!next_line()) {
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                "%s: Can't read logical point %d info.", path_, k);
        }
        // The point line holds number, name, acquisition mode (hexadecimal), rate code and column
        // step, in the order model_file_text prints them.
        if (!fields_.decimal(point.number, "point number") ||
            !fields_.word(point.name, sizeof point.name, "point name") ||
            !fields_.hex(point.acquisition_mode, "acquisition mode") ||
            !fields_.decimal(point.rate_code, "rate code") ||
            !fields_.decimal(point.column_step, "column step")) {
            return missing() ? report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                            "%s: Error reading logical point %d info.", path_, k)
                             : refuse_field();
        }
        // A name that reads whole but breaks the name rule is refused, just like a field that does
        // not fit.
        if (ErrorCode code = refuse_name(NameKind::Point, point.name)) {
            return code;
        }
        if (!next_line()) {
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                "%s: Can't read logical point %d info.", path_, k);
        }
        // The second line of the point: sensor count, display sensor and display mode
        // (hexadecimal).
        if (!fields_.decimal(point.number_of_sensors, "number of sensors") ||
            !fields_.decimal(point.display_sensor, "display sensor") ||
            !fields_.hex(point.display_mode, "display mode")) {
            return missing() ? report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                            "%s: Error reading logical point %d info.", path_, k)
                             : refuse_field();
        }
        char point_name[NAME_SIZE];
        // A terminated copy of the point's name, used in the messages about its sensors.
        copy_name(point_name, point.name);
        // The sensor count is checked the same way as the other counts, before any sensor is read.
        if (point.number_of_sensors < 0) {
            return refuse_negative("number of sensors", point.number_of_sensors);
        }
        if (point.number_of_sensors > MAX_SENSORS) {
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                "%s, %s: %d sensors, but a point holds at most %d.", path_,
                                point_name, point.number_of_sensors, MAX_SENSORS);
        }
        // s stays below the count held to MAX_SENSORS just above.
        for (int s = 0; s < point.number_of_sensors; ++s) {
            if (ErrorCode code = read_sensor(point_name, s, point.sensors[s])) {
                return code;
            }
        }
        if (point.number_of_sensors < 1) {
            mark_free(point.sensors[0].id);
        }
        return 0;
    }

    ErrorCode read_sensor(const char* point_name, int s, SensorRecord& sensor) {
        if (!next_line()) {
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                "%s, %s: Can't read logical sensor for sensor %d.", path_,
                                point_name, s);
        }
        // The id alone gives the default values; the id and one value is no id line.
        bool id_line = fields_.word(sensor.id, sizeof sensor.id, "sensor id");
        // Three cases, traced. "S1" alone leaves the first decimal Missing, so id_line stays true
        // and both values take the defaults. "S1 5" reads the first value but the second is
        // Missing, so id_line becomes false and the line's read error follows. "S1 99999999999"
        // fails with DoesNotFit and is refused with its text.
        if (id_line && !fields_.decimal(sensor.id_value_1, "first id value")) {
            if (missing()) {
                sensor.id_value_1 = DEFAULT_ID_VALUE_1;
                sensor.id_value_2 = DEFAULT_ID_VALUE_2;
            } else {
                id_line = false;
            }
        } else if (id_line) {
            id_line = fields_.decimal(sensor.id_value_2, "second id value");
        }
        if (!id_line) {
            // missing() tells the two apart: a short or malformed line gives the read error, and a
            // refused field gives its own text.
            return missing() ? report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                            "%s, %s: Error reading logical sensor for sensor %d.",
                                            path_, point_name, s)
                             : refuse_field();
        }

        if (!next_line()) {
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                "%s, %s: Can't read acquisition parameters for sensor %d.", path_,
                                point_name, s);
        }
        // A line whose type is missing is not an error: the count is stored as 0. Only a refused
        // type or value stops the read, and that is checked once, after the whole line.
        int values = 0;
        if (fields_.hex(sensor.process_mode_type, "process mode type")) {
            values =
                read_values(sensor.acquisition_values, MAX_ACQUISITION_VALUES, "acquisition value");
        }
        if (refused()) {
            return refuse_field();
        }
        sensor.number_of_acquisition_values = values;

        if (!next_line()) {
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                "%s, %s: Can't read number of filters for sensor %d.", path_,
                                point_name, s);
        }
        // The filter count is the line's first field; the comment after it is not read.
        if (!fields_.decimal(sensor.number_of_filters, "number of filters")) {
            return missing() ? report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                            "%s, %s: Error reading number of filters for sensor "
                                            "%d.",
                                            path_, point_name, s)
                             : refuse_field();
        }
        // A filter count below zero or above MAX_FILTERS is refused before any filter line is
        // read, so f stays below that limit.
        if (sensor.number_of_filters < 0) {
            return refuse_negative("number of filters", sensor.number_of_filters);
        }
        if (sensor.number_of_filters > MAX_FILTERS) {
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                "%s, %s: %d filters for sensor %d, but a sensor holds at most %d.",
                                path_, point_name, sensor.number_of_filters, s, MAX_FILTERS);
        }
        for (int f = 0; f < sensor.number_of_filters; ++f) {
            if (!next_line()) {
                return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                    "%s, %s: Can't read filter %d info for sensor %d.", path_,
                                    point_name, f, s);
            }
            FilterRecord& filter = sensor.filters[f];
            int filter_values = 0;
            // A filter line holds a decimal type and its float values and is read like the
            // acquisition line: a missing type gives 0 values, and a refused field stops the read.
            if (fields_.decimal(filter.type, "filter type")) {
                filter_values = read_values(filter.values, MAX_FILTER_VALUES, "filter value");
            }
            if (refused()) {
                return refuse_field();
            }
            filter.number_of_values = filter_values;
        }

        if (!next_line()) {
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                "%s, %s: Can't read algorithm type for sensor %d.", path_,
                                point_name, s);
        }
        int algorithm_values = 0;
        // The algorithm line holds a hexadecimal type and float values and is read the same way.
        if (fields_.hex(sensor.algorithm_type, "algorithm type")) {
            algorithm_values =
                read_values(sensor.algorithm_values, MAX_ALGORITHM_VALUES, "algorithm value");
        }
        if (refused()) {
            return refuse_field();
        }
        sensor.number_of_algorithm_values = algorithm_values;
        return 0;
    }

    // The values that follow a line's type, at most `limit`: the list ends at the first
    // field that is not a number (the comment) or at the limit; what follows is not
    // looked at. A value that does not fit stops it with the fields refused.
    template <typename T>
    int read_values(T* values, int limit, const char* what) {
        int count = 0;
        // Example: "0003\t5\t7\t// acquisition parameters" gives the type 3, then 5 and 7; "//" is
        // no number, so the count is 2. A value that fails to read also ends the list with the
        // values before it, and the caller's refused() tells a field that does not fit from one
        // that is just not a number.
        while (count < limit && fields_.number_follows() && take(values[count], what)) {
            ++count;
        }
        return count;
    }

    // The overloads use decimal for the integer lists (acquisition values) and real for the float
    // lists (filter and algorithm values).
    bool take(std::int32_t& value, const char* what) { return fields_.decimal(value, what); }
    bool take(float& value, const char* what) { return fields_.real(value, what); }

    // Takes the next whole line and its fields; false at the end of the file.
    bool next_line() {
        // False at the end of the file; each caller then gives its own "Can't read" message for
        // the part it expected.
        if (in_.read_line() == nullptr) {
            return false;
        }
        // A fresh LineFields for each line, so a fault from the last line does not carry over.
        fields_ = LineFields(in_.line());
        return true;
    }

    TextLineReader& in_;
    const char* path_;
    ModelRecord& model_;
    LineFields fields_;
};

// Prints a sensor's lines in the order read_sensor reads them: id line, acquisition line, filter
// count, one line per filter, then the algorithm line.
void print_sensor(TextFileBuilder& out, const SensorRecord& sensor) {
    char id[NAME_SIZE];
    copy_name(id, sensor.id);
    // The id line always carries both values, so reading it back never needs the reader's
    // defaults.
    out.print("%s\t%d\t%d\t\t\t\t\t\t\t// sensor id\n", id, sensor.id_value_1, sensor.id_value_2);

    // Each count goes through bounded_count with its array's limit before it bounds a loop.
    const int values = bounded_count(sensor.number_of_acquisition_values, MAX_ACQUISITION_VALUES);
    out.print("%04x\t", hex(sensor.process_mode_type));
    for (int v = 0; v < values; ++v) {
        out.print("%d\t", sensor.acquisition_values[v]);
    }
    // Each unused value still gets a tab before the comment; tabs are separators, so the reader
    // skips them.
    for (int v = values; v < MAX_ACQUISITION_VALUES; ++v) {
        out.print("\t");
    }
    out.print("// acquisition parameters\n");

    const int filters = bounded_count(sensor.number_of_filters, MAX_FILTERS);
    // The count printed is the bounded count, which is the number of filter lines that follow.
    out.print("%d\t\t\t\t\t\t\t\t\t// number of filters\n", filters);
    for (int f = 0; f < filters; ++f) {
        const FilterRecord& filter = sensor.filters[f];
        const int filter_values = bounded_count(filter.number_of_values, MAX_FILTER_VALUES);
        out.print("%d\t", filter.type);
        for (int v = 0; v < filter_values; ++v) {
            // Floats are written with two decimals, so a filter value of 1.237 reads back as 1.24.
            out.print("%.2f\t", static_cast<double>(filter.values[v]));
        }
        for (int v = filter_values; v < MAX_FILTER_VALUES; ++v) {
            out.print("\t");
        }
        out.print("\t\t\t  // filter parameters\n");
    }

    const int algorithm_values =
        bounded_count(sensor.number_of_algorithm_values, MAX_ALGORITHM_VALUES);
    // %04x prints at least four hexadecimal digits with no prefix, a form that LineFields::hex
    // reads.
    out.print("%04x\t", hex(sensor.algorithm_type));
    for (int v = 0; v < algorithm_values; ++v) {
        out.print("%.2f\t", static_cast<double>(sensor.algorithm_values[v]));
    }
    for (int v = algorithm_values; v < MAX_ALGORITHM_VALUES; ++v) {
        out.print("\t");
    }
    out.print("\t  // algorithm parameters\n");
}

// 0 when every name and sensor id of the model's file would read back whole; else the
// first that would not is reported (3003) and the file must not be written: a file that
// does not read back stops the next initialisation.
ErrorCode check_file_names(const ModelRecord& model, const std::string& path) {
    const std::string operation = "write_model_parameters " + path;
    // Only the names the file will hold are checked: the phase name when it is used, each used
    // point's name, and the ids of its bounded number of sensors, which is exactly what
    // model_file_text writes.
    if (is_used_name(model.phase.name)) {
        if (ErrorCode code = check_name(DB_RDWR_SOURCE, __LINE__, operation.c_str(),
                                        NameKind::Phase, model.phase.name)) {
            return code;
        }
    }
    for (const PointRecord& point : model.points) {
        if (is_free_name(point.name)) {
            continue;
        }
        if (ErrorCode code = check_name(DB_RDWR_SOURCE, __LINE__, operation.c_str(),
                                        NameKind::Point, point.name)) {
            return code;
        }
        const int sensors = bounded_count(point.number_of_sensors, MAX_SENSORS);
        for (int s = 0; s < sensors; ++s) {
            const char(&id)[NAME_SIZE] = point.sensors[s].id;
            // A sensor id has its own rule (sensor_id_fault), and the report ends with that rule's
            // text.
            if (const char* fault = sensor_id_fault(id)) {
                return report_error(PARAMETER_ERROR, DB_RDWR_SOURCE, __LINE__,
                                    "%s: the sensor id \"%s\" of point %d %s; %s",
                                    operation.c_str(),
                                    printable_name(std::string_view(id, field_length(id))).c_str(),
                                    point.number, fault, SENSOR_ID_RULE_TEXT);
            }
        }
    }
    return no_error();
}

// The model file of a model. The count lines give the number of blocks that follow
// them, so that the file always reads back.
std::string model_file_text(const ModelRecord& model) {
    TextFileBuilder out;
    out.print("version %.2f\n", static_cast<double>(FILE_VERSION));
    out.print("[phase_info]\n");
    const PhaseInfo& phase = model.phase;
    // The phase count is 1 when the phase name is used and 0 otherwise. The point count counts the
    // used names, and the loop below skips the free points, so each count matches the blocks
    // printed after it.
    const bool phase_used = is_used_name(phase.name);
    out.print("%d\t\t\t\t\t\t\t\t// number of phases\n", phase_used ? 1 : 0);
    if (phase_used) {
        char name[NAME_SIZE];
        copy_name(name, phase.name);
        const int points = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
        out.print("%d\t%-20s\t%d\t\t\t// phase data\n", phase.number, name, points);
        for (int j = 0; j < points; ++j) {
            // The first point number carries the comment; the reader takes only the first field of
            // each line, so both forms read.
            if (j == 0) {
                out.print("%d\t\t\t\t\t\t\t\t// point numbers\n", phase.point_numbers[j]);
            } else {
                out.print("%d\n", phase.point_numbers[j]);
            }
        }
    }
    out.print("[point_info]\n");
    int used_points = 0;
    for (const PointRecord& point : model.points) {
        used_points += is_used_name(point.name) ? 1 : 0;
    }
    out.print("%d\t\t\t\t\t\t\t\t// number of points\n", used_points);
    for (const PointRecord& point : model.points) {
        if (is_free_name(point.name)) {
            continue;
        }
        char name[NAME_SIZE];
        copy_name(name, point.name);
        const int sensors = bounded_count(point.number_of_sensors, MAX_SENSORS);
        out.print("%d\t%-20s\t%04x\t%d\t%d\t// point data\n", point.number, name,
                  hex(point.acquisition_mode), point.rate_code, point.column_step);
        // A point without a sensor has none to display, whatever index it was left with.
        const std::int32_t display = sensors > 0 ? point.display_sensor : NONE_OR_ALL;
        out.print("%d\t%d\t%04x\n", sensors, display, hex(point.display_mode));
        for (int s = 0; s < sensors; ++s) {
            print_sensor(out, point.sensors[s]);
        }
    }
    return out.text();
}

// The largest model file the writer can produce: a model whose every count is at its
// array's limit and every field takes its longest form (259-character names and ids,
// the most negative numbers, eight hexadecimal digits, the float farthest from zero).
// A larger file is not one of ours and is refused before it is read.
std::size_t max_model_file_size() {
    // Computed once, on the first call, by writing the largest model through model_file_text
    // itself, so the cap follows the format.
    static const std::size_t size = [] {
        // The model is built on the heap and dropped once it is measured.
        const auto model = std::make_unique<ModelRecord>();
        // Names fill NAME_SIZE - 1 characters, the longest that a word slot takes.
        std::memset(model->phase.name, 'x', NAME_SIZE - 1);
        model->phase.number = INT_MIN;
        model->phase.number_of_points = MAX_PHASE_POINTS;
        std::fill(std::begin(model->phase.point_numbers), std::end(model->phase.point_numbers),
                  INT_MIN);
        for (PointRecord& point : model->points) {
            point.number = INT_MIN;
            std::memset(point.name, 'x', NAME_SIZE - 1);
            // -1 sets every bit, so the hexadecimal fields print with eight digits.
            point.acquisition_mode = -1;
            point.rate_code = INT_MIN;
            point.column_step = INT_MIN;
            point.number_of_sensors = MAX_SENSORS;
            point.display_sensor = INT_MIN;
            point.display_mode = -1;
            for (SensorRecord& sensor : point.sensors) {
                std::memset(sensor.id, 'x', NAME_SIZE - 1);
                sensor.id_value_1 = INT_MIN;
                sensor.id_value_2 = INT_MIN;
                sensor.process_mode_type = -1;
                sensor.number_of_acquisition_values = MAX_ACQUISITION_VALUES;
                std::fill(std::begin(sensor.acquisition_values),
                          std::end(sensor.acquisition_values), INT_MIN);
                sensor.number_of_filters = MAX_FILTERS;
                for (FilterRecord& filter : sensor.filters) {
                    filter.type = INT_MIN;
                    filter.number_of_values = MAX_FILTER_VALUES;
                    std::fill(std::begin(filter.values), std::end(filter.values), -FLT_MAX);
                }
                sensor.algorithm_type = -1;
                sensor.number_of_algorithm_values = MAX_ALGORITHM_VALUES;
                std::fill(std::begin(sensor.algorithm_values), std::end(sensor.algorithm_values),
                          -FLT_MAX);
            }
        }
        return model_file_text(*model).size();
    }();
    return size;
}

// Reads the file of one model of the table into its phase and point slots.
ErrorCode read_model_file(const char* folder, ModelRecord& model) {
    std::string path;
    ErrorCode failure = 0;
    if (!model_file_path("read_model_files", folder, model.name, path, failure)) {
        return failure;
    }
    TextLineReader in;
    if (ErrorCode code = open_text_file(in, path, max_model_file_size(), "model file")) {
        return code;
    }
    // The model is freed only once the file has opened, since the reader needs free phase and
    // point slots. A file that opens but fails partway leaves the model partly read.
    free_model_contents(model);
    return ModelFileReader(in, path, model).read();
}

}  // namespace

ErrorCode read_model_files(const char* folder) {
    const ClassicLocaleScope c_locale;
    const int models = bounded_count(model_count, MAX_MODELS);
    ErrorCode result = 0;
    int kept = 0;
    // The table is packed as it is read. With A, B and C where B fails: A stays in slot 0, C is
    // copied to slot 1, slot 2 is freed, model_count becomes 2, and B goes to held_out_models.
    // result keeps the first failure's code, and each failure is also reported as left out.
    for (int i = 0; i < models; ++i) {
        ModelRecord& model = model_table[i];
        if (ErrorCode code = read_model_file(folder, model)) {
            // Left out of the table: nothing can write over its file. models.dat keeps
            // its line.
            result = result != 0 ? result : code;
            // held_out_models is added to, and held_out_folder records the folder its entries came
            // from.
            held_out_models.push_back(index_entry(model));
            held_out_folder = folder;
            char name[NAME_SIZE];
            copy_name(name, model.name);
            report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                         "the model %s (#%d) is left out: its file in %s%s does not read, and is "
                         "kept as it is",
                         printable_name(name).c_str(), model.number, root_folder(), folder);
            continue;
        }
        // A model is copied only when an earlier failure has opened a gap before it.
        if (kept != i) {
            model_table[kept] = model;
        }
        ++kept;
    }
    // The slots past the kept ones are freed, so no model appears in the table twice.
    for (int i = kept; i < models; ++i) {
        mark_free(model_table[i].name);
        free_model_contents(model_table[i]);
    }
    model_count = kept;
    return result;
}

ErrorCode prepare_model_parameters(std::int32_t model_number, const char* folder,
                                   FolderCommit& commit, const char* file_model_name) {
    const ClassicLocaleScope c_locale;
    const ModelRecord* model = find_model(model_number);
    // An unknown number is a parameter error, and nothing is added to the commit.
    if (model == nullptr) {
        return report_error(PARAMETER_ERROR, DB_RDWR_SOURCE, __LINE__,
                            "unknown model sent to write_model_parameters");
    }
    char file_name[NAME_SIZE];
    copy_name(file_name, model->name);
    // When given, file_model_name names the file instead of the model's own name; the contents are
    // still the model's.
    if (file_model_name != nullptr) {
        copy_string(file_name, file_model_name);
    }
    std::string path;
    ErrorCode failure = 0;
    if (!model_file_path("write_model_parameters", folder, file_name, path, failure)) {
        return failure;
    }
    // Only in the folder whose initialisation left models out: a file named like a left-out model,
    // letter case aside, is refused and never written over.
    if (held_out_folder == folder) {
        for (const IndexEntry& held_out : held_out_models) {
            if (equal_ignoring_case(name_of(held_out.name), name_of(file_name))) {
                // Its file is that of a model whose file did not read.
                return report_error(PARAMETER_ERROR, DB_RDWR_SOURCE, __LINE__,
                                    "write_model_parameters: %s is the file of the model %s, "
                                    "which did not read, and is kept as it is",
                                    path.c_str(), printable_name(name_of(held_out.name)).c_str());
            }
        }
    }
    // Names that would not read back stop the write before anything is added to the commit.
    if (ErrorCode code = check_file_names(*model, path)) {
        return code;
    }
    // The built-in models' files are kept read-only; the others keep their attributes.
    return add_file_write(commit, path, model_file_text(*model),
                          is_built_in_model(model->name) ? OldMode::MakeReadOnly : OldMode::Keep);
}

ErrorCode write_model_parameters(std::int32_t model_number, const char* folder) {
    // One file makes one change. When prepare fails, nothing is added and commit is never called,
    // so the folder is left untouched; otherwise commit gives 0 or 3000.
    FolderCommit commit(folder);
    if (ErrorCode code = prepare_model_parameters(model_number, folder, commit)) {
        return code;
    }
    return commit.commit();
}
