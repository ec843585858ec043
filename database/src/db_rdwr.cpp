#include "db_rdwr.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ClassicLocale.h"
#include "ErrorReporter.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "NameRule.h"
#include "TableLock.h"
#include "TextFile.h"
#include "win32.h"

namespace {

constexpr float FILE_VERSION = 2.0f;
constexpr std::int32_t DEFAULT_ID_VALUE_1 = 482;
constexpr std::int32_t DEFAULT_ID_VALUE_2 = 682;

struct BuiltInModel {
    std::int32_t number;
    const char* name;
    const char* file_name;
    std::int32_t control_mode;
    std::int32_t process_type;
    std::int32_t output;
};

constexpr BuiltInModel BUILT_IN_MODELS[] = {
    {0, "DefaultScan", "defaultscan.mod", FMS, PROCESS_TYPE_DEFAULT, OUTPUT_INTERNAL},
    {1, "Calibration", "calibration.mod", CYCLE, PROCESS_TYPE_CALIBRATION, OUTPUT_INTERNAL},
    {2, "ShinyBlack", "shinyblack.mod", FMS, PROCESS_TYPE_DEFAULT, OUTPUT_INTERNAL},
};
constexpr int BUILT_IN_COUNT = 3;
constexpr int MAX_FOUND_MODELS = MAX_MODELS - BUILT_IN_COUNT;

bool is_built_in_file(const char* file_name) {
    for (const BuiltInModel& model : BUILT_IN_MODELS) {
        if (equal_ignoring_case(file_name, model.file_name)) {
            return true;
        }
    }
    return false;
}

unsigned hex(std::int32_t code) {
    return static_cast<unsigned>(code);
}

// Reports a failed replace_file of `path`.
ErrorCode report_write_failure(WriteResult result, const std::string& path, int line) {
    if (result == WriteResult::CannotOpen) {
        return report_error(FILE_IO_ERROR, __FILE__, line, "can't open %s", path.c_str());
    }
    return report_error(FILE_IO_ERROR, __FILE__, line, "at EOF");
}

void print_model_line(TextFileBuilder& out, std::int32_t number, const char* name,
                      std::int32_t control_mode, std::int32_t process_type, std::int32_t output) {
    out.print("%d\t%-20s\t%04x\t%04x\t%04x\t\t// model data\n", number, name, hex(control_mode),
              hex(process_type), hex(output));
}

// "version" and 2.0 on the first line of both kinds of file.
enum class VersionCheck { Ok, Missing, Malformed, Wrong };

VersionCheck check_version(TextLineReader& in, float& version) {
    const char* line = in.read_line();
    if (line == nullptr) {
        return VersionCheck::Missing;
    }
    char word[NAME_SIZE];
    version = 0.0f;
    if (std::sscanf(line, "%259s\t%f", word, &version) != 2) {
        return VersionCheck::Malformed;
    }
    if (std::strcmp(word, "version") != 0 || version != FILE_VERSION) {
        return VersionCheck::Wrong;
    }
    return VersionCheck::Ok;
}

}  // namespace

bool is_built_in_model(const char (&model_name)[NAME_SIZE]) {
    char name[NAME_SIZE];
    copy_name(name, model_name);
    for (const BuiltInModel& model : BUILT_IN_MODELS) {
        if (equal_ignoring_case(name, model.name)) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// models.dat

ErrorCode read_model_index(const char* folder) {
    const ClassicLocaleScope c_locale;
    free_table();

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(model_search_pattern(folder).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        report_error(FILE_IO_ERROR, __FILE__, __LINE__,
                     "Model files in the folder %s\\%s could not be found.", root_folder(), folder);
        return report_error(FILE_IO_ERROR, __FILE__, __LINE__,
                            "Check to insure the application is properly installed.");
    }
    std::vector<std::string> found_models;
    do {
        char file_name[MAX_PATH];
        copy_name(file_name, found.cFileName);
        if (is_built_in_file(file_name)) {
            continue;
        }
        const std::size_t length = std::strlen(file_name);
        const std::string_view name(file_name, length >= 4 ? length - 4 : 0);
        if (const char* fault = name_rule_fault(NameKind::Model, name)) {
            // Its index line would not read back, or its name would lead out of the folder.
            report_error(DATABASE_ERROR, __FILE__, __LINE__,
                         "the file %s of the folder %s%s is left out: its model name \"%s\" %s; %s",
                         printable_name(file_name).c_str(), root_folder(), folder,
                         printable_name(name).c_str(), fault, name_rule_text(NameKind::Model));
            continue;
        }
        if (static_cast<int>(found_models.size()) == MAX_FOUND_MODELS) {
            // The table has no slot left for it.
            report_error(DATABASE_ERROR, __FILE__, __LINE__,
                         "more than %d models in the folder %s%s: %s is left out", MAX_MODELS,
                         root_folder(), folder, file_name);
            continue;
        }
        found_models.emplace_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);

    const std::string path = model_folder_path(folder, MODEL_INDEX_NAME);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // a missing file is no failure

    TextFileBuilder out;
    out.print("version %.2f\n", static_cast<double>(FILE_VERSION));
    out.print("%d\t\t\t\t\t\t\t\t// number of models\n",
              BUILT_IN_COUNT + static_cast<int>(found_models.size()));
    for (const BuiltInModel& model : BUILT_IN_MODELS) {
        print_model_line(out, model.number, model.name, model.control_mode, model.process_type,
                         model.output);
    }
    std::int32_t number = BUILT_IN_COUNT;
    for (const std::string& name : found_models) {
        print_model_line(out, number++, name.c_str(), FMS, PROCESS_TYPE_DEFAULT, OUTPUT_INTERNAL);
    }
    const WriteResult written = replace_file(path, out.text());
    if (written != WriteResult::Written) {
        return report_write_failure(written, path, __LINE__);  // nothing is loaded
    }

    TextLineReader in;
    if (!in.open(path)) {
        return report_error(FILE_IO_ERROR, __FILE__, __LINE__, "can't open %s", path.c_str());
    }
    float version = 0.0f;
    switch (check_version(in, version)) {
        case VersionCheck::Ok:
            break;
        case VersionCheck::Missing:
            return report_error(DATABASE_ERROR, __FILE__, __LINE__, "Can't read version header.");
        case VersionCheck::Malformed:
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "Error reading version header.");
        case VersionCheck::Wrong:
            return report_error(DATABASE_ERROR, __FILE__, __LINE__, "%s: Wrong file version (%.2f)",
                                path.c_str(), static_cast<double>(version));
    }
    const char* line = in.read_line();
    if (line == nullptr) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__, "Can't read the number of models.");
    }
    int count = 0;
    if (std::sscanf(line, "%d", &count) != 1 || count < 0 || count > MAX_MODELS) {
        // A count beyond the table could not be loaded: the index is not one we wrote.
        return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                            "Error reading the number of models.");
    }
    // model_count grows with each slot loaded, so that it never counts a slot that a
    // failure left unread.
    for (int i = 0; i < count; ++i) {
        line = in.read_line();
        if (line == nullptr) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "Can't read logical model %d info.", i);
        }
        ModelRecord& model = model_table[i];
        unsigned control_mode = 0;
        unsigned process_type = 0;
        unsigned output = 0;
        const int fields = std::sscanf(line, "%d\t%259s\t%x\t%x\t%x", &model.number, model.name,
                                       &control_mode, &process_type, &output);
        if (fields != 5) {
            mark_free(model.name);
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "Error reading logical model %d info.", i);
        }
        model.control_mode = static_cast<std::int32_t>(control_mode);
        model.process_type = static_cast<std::int32_t>(process_type);
        model.output = static_cast<std::int32_t>(output);
        model_count = i + 1;
    }
    return no_error();
}

ErrorCode write_model_index(const char* folder) {
    const TableLock lock;  // also called by the dialogs
    const ClassicLocaleScope c_locale;
    int used = 0;
    for (const ModelRecord& model : model_table) {
        used += is_used_name(model.name) ? 1 : 0;
    }
    // The count is that of the lines below, whatever model_count says.
    TextFileBuilder out;
    out.print("version %.2f\n", static_cast<double>(FILE_VERSION));
    out.print("%d\t\t\t\t\t\t\t\t// number of models\n", used);
    for (const ModelRecord& model : model_table) {
        if (is_free_name(model.name)) {
            continue;
        }
        char name[NAME_SIZE];
        copy_name(name, model.name);
        print_model_line(out, model.number, name, model.control_mode, model.process_type,
                         model.output);
    }
    const std::string path = model_folder_path(folder, MODEL_INDEX_NAME);
    const WriteResult written = replace_file(path, out.text());
    if (written != WriteResult::Written) {
        return report_write_failure(written, path, __LINE__);
    }
    return no_error();
}

// ---------------------------------------------------------------------------------------
// <model>.mod

namespace {

// Builds the path of a model's file; false (reported) when the model's name breaks the
// name rule, so that no path is made of it.
bool model_file_path(const char* operation, const char* folder, const char (&model_name)[NAME_SIZE],
                     std::string& path, ErrorCode& failure) {
    failure = check_name(__FILE__, __LINE__, operation, NameKind::Model, model_name);
    if (failure != 0) {
        return false;
    }
    char name[NAME_SIZE];
    copy_name(name, model_name);
    path = model_folder_path(folder, (std::string(name) + ".mod").c_str());
    return true;
}

// Reads one model file into a model whose phase and point slots are free.
class ModelFileReader {
  public:
    ModelFileReader(TextLineReader& in, const std::string& path, ModelRecord& model)
        : in_(in), path_(path.c_str()), model_(model) {}

    ErrorCode read() {
        float version = 0.0f;
        switch (check_version(in_, version)) {
            case VersionCheck::Ok:
                break;
            case VersionCheck::Missing:
                return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                    "%s: Can't read version header.", path_);
            case VersionCheck::Malformed:
                return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                    "%s: Error reading version header.", path_);
            case VersionCheck::Wrong:
                return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                    "%s: Wrong file version (%.2f)", path_,
                                    static_cast<double>(version));
        }
        if (ErrorCode code = read_phases()) {
            return code;
        }
        return read_points();
    }

  private:
    ErrorCode read_header(const char* header, int missing_line, const char* missing,
                          const char* malformed, const char* improper) {
        if (!next_line()) {
            return report_error(DATABASE_ERROR, __FILE__, missing_line, missing, path_);
        }
        char word[NAME_SIZE];
        if (std::sscanf(line_, "%259s", word) != 1) {
            return report_error(DATABASE_ERROR, __FILE__, missing_line, malformed, path_);
        }
        if (std::strcmp(word, header) != 0) {
            return report_error(DATABASE_ERROR, __FILE__, missing_line, improper, path_);
        }
        return 0;
    }

    ErrorCode read_phases() {
        if (ErrorCode code = read_header("[phase_info]", __LINE__, "%s: Can't phase_info header.",
                                         "%s: Error reading phase_info header.",
                                         "%s: Improper phase_info header.")) {
            return code;
        }
        if (!next_line()) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s: Can't read the number of phases.", path_);
        }
        if (std::sscanf(line_, "%d", &model_.number_of_phases) != 1) {
            return report_error(MASTER_ERROR, __FILE__, __LINE__,
                                "%s: Error reading the number of phases.", path_);
        }
        if (model_.number_of_phases > MAX_PHASES) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s: %d phases, but a model holds at most %d.", path_,
                                model_.number_of_phases, MAX_PHASES);
        }
        for (int p = 0; p < model_.number_of_phases; ++p) {
            PhaseInfo& phase = model_.phase;
            if (!next_line()) {
                return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                    "%s: Can't read logical phase %d info.", path_, p);
            }
            if (std::sscanf(line_, "%d\t%259s\t%d", &phase.number, phase.name,
                            &phase.number_of_points) != 3) {
                return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                    "%s: Error reading logical phase %d info.", path_, p);
            }
            if (phase.number_of_points > MAX_PHASE_POINTS) {
                return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                    "%s: logical phase %d has %d points, but a phase holds at "
                                    "most %d.",
                                    path_, p, phase.number_of_points, MAX_PHASE_POINTS);
            }
            for (int j = 0; j < phase.number_of_points; ++j) {
                if (!next_line()) {
                    return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                        "%s: Can't read logical phase %d logical point %d.", path_,
                                        p, j);
                }
                if (std::sscanf(line_, "%d", &phase.point_numbers[j]) != 1) {
                    return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                        "%s: Error reading logical phase %d logical point %d.",
                                        path_, p, j);
                }
            }
        }
        return 0;
    }

    ErrorCode read_points() {
        if (ErrorCode code = read_header("[point_info]", __LINE__, "%s: Can't point_info header.",
                                         "%s: Error reading point_info header.",
                                         "%s: Improper point_info header.")) {
            return code;
        }
        if (!next_line()) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s: Can't read the number of points.", path_);
        }
        if (std::sscanf(line_, "%d", &model_.number_of_points) != 1) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s: Error reading the number of points.", path_);
        }
        if (model_.number_of_points > MAX_POINTS) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s: %d points, but a model holds at most %d.", path_,
                                model_.number_of_points, MAX_POINTS);
        }
        for (int k = 0; k < model_.number_of_points; ++k) {
            if (ErrorCode code = read_point(k, model_.points[k])) {
                return code;
            }
        }
        return 0;
    }

    ErrorCode read_point(int k, PointRecord& point) {
        if (!next_line()) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s: Can't read logical point %d info.", path_, k);
        }
        unsigned mode = 0;
        const int fields = std::sscanf(line_, "%d\t%259s\t%x\t%d\t%d", &point.number, point.name,
                                       &mode, &point.rate_code, &point.column_step);
        if (fields >= 3) {
            point.acquisition_mode = static_cast<std::int32_t>(mode);
        }
        if (fields != 5) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s: Error reading logical point %d info.", path_, k);
        }
        if (!next_line()) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s: Can't read logical point %d info.", path_, k);
        }
        unsigned display_mode = 0;
        if (std::sscanf(line_, "%d\t%d\t%x", &point.number_of_sensors, &point.display_sensor,
                        &display_mode) != 3) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s: Error reading logical point %d info.", path_, k);
        }
        point.display_mode = static_cast<std::int32_t>(display_mode);
        char point_name[NAME_SIZE];
        copy_name(point_name, point.name);
        if (point.number_of_sensors > MAX_SENSORS) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s, %s: %d sensors, but a point holds at most %d.", path_,
                                point_name, point.number_of_sensors, MAX_SENSORS);
        }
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
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s, %s: Can't read logical sensor for sensor %d.", path_,
                                point_name, s);
        }
        const int id_fields =
            std::sscanf(line_, "%259s\t%d\t%d", sensor.id, &sensor.id_value_1, &sensor.id_value_2);
        if (id_fields == 1) {
            sensor.id_value_1 = DEFAULT_ID_VALUE_1;
            sensor.id_value_2 = DEFAULT_ID_VALUE_2;
        } else if (id_fields != 3) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s, %s: Error reading logical sensor for sensor %d.", path_,
                                point_name, s);
        }

        if (!next_line()) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s, %s: Can't read acquisition parameters for sensor %d.", path_,
                                point_name, s);
        }
        unsigned type = 0;
        std::int32_t* a = sensor.acquisition_values;
        const int acquisition_fields = std::sscanf(
            line_,
            "%x\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d",
            &type, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10],
            &a[11], &a[12], &a[13], &a[14], &a[15], &a[16], &a[17], &a[18], &a[19]);
        if (acquisition_fields >= 1) {
            sensor.process_mode_type = static_cast<std::int32_t>(type);
        }
        sensor.number_of_acquisition_values = value_count(acquisition_fields);

        if (!next_line()) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s, %s: Can't read number of filters for sensor %d.", path_,
                                point_name, s);
        }
        if (std::sscanf(line_, "%d", &sensor.number_of_filters) != 1) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s, %s: Error reading number of filters for sensor %d.", path_,
                                point_name, s);
        }
        if (sensor.number_of_filters > MAX_FILTERS) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s, %s: %d filters for sensor %d, but a sensor holds at most %d.",
                                path_, point_name, sensor.number_of_filters, s, MAX_FILTERS);
        }
        for (int f = 0; f < sensor.number_of_filters; ++f) {
            if (!next_line()) {
                return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                    "%s, %s: Can't read filter %d info for sensor %d.", path_,
                                    point_name, f, s);
            }
            FilterRecord& filter = sensor.filters[f];
            float* v = filter.values;
            std::int32_t filter_type = filter.type;
            const int fields = std::sscanf(line_, "%d\t%f\t%f\t%f\t%f\t%f\t%f", &filter_type, &v[0],
                                           &v[1], &v[2], &v[3], &v[4], &v[5]);
            filter.type = filter_type;
            filter.number_of_values = value_count(fields);
        }

        if (!next_line()) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s, %s: Can't read algorithm type for sensor %d.", path_,
                                point_name, s);
        }
        float* v = sensor.algorithm_values;
        unsigned algorithm = 0;
        const int algorithm_fields =
            std::sscanf(line_, "%x\t%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f", &algorithm, &v[0], &v[1],
                        &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
        if (algorithm_fields >= 1) {
            sensor.algorithm_type = static_cast<std::int32_t>(algorithm);
        }
        sensor.number_of_algorithm_values = value_count(algorithm_fields);
        return 0;
    }

    // The values that a line of a type and its values gave: the fields less the type. A
    // line that gave not even the type has none.
    static std::int32_t value_count(int fields) { return fields > 1 ? fields - 1 : 0; }

    // Takes the next whole line; false at the end of the file.
    bool next_line() {
        line_ = in_.read_line();
        return line_ != nullptr;
    }

    TextLineReader& in_;
    const char* path_;
    ModelRecord& model_;
    const char* line_ = "";
};

void print_sensor(TextFileBuilder& out, const SensorRecord& sensor) {
    char id[NAME_SIZE];
    copy_name(id, sensor.id);
    out.print("%s\t%d\t%d\t\t\t\t\t\t\t// sensor id\n", id, sensor.id_value_1, sensor.id_value_2);

    const int values = bounded_count(sensor.number_of_acquisition_values, MAX_ACQUISITION_VALUES);
    out.print("%04x\t", hex(sensor.process_mode_type));
    for (int v = 0; v < values; ++v) {
        out.print("%d\t", sensor.acquisition_values[v]);
    }
    for (int v = values; v < MAX_ACQUISITION_VALUES; ++v) {
        out.print("\t");
    }
    out.print("// acquisition parameters\n");

    const int filters = bounded_count(sensor.number_of_filters, MAX_FILTERS);
    out.print("%d\t\t\t\t\t\t\t\t\t// number of filters\n", filters);
    for (int f = 0; f < filters; ++f) {
        const FilterRecord& filter = sensor.filters[f];
        const int filter_values = bounded_count(filter.number_of_values, MAX_FILTER_VALUES);
        out.print("%d\t", filter.type);
        for (int v = 0; v < filter_values; ++v) {
            out.print("%.2f\t", static_cast<double>(filter.values[v]));
        }
        for (int v = filter_values; v < MAX_FILTER_VALUES; ++v) {
            out.print("\t");
        }
        out.print("\t\t\t  // filter parameters\n");
    }

    const int algorithm_values =
        bounded_count(sensor.number_of_algorithm_values, MAX_ALGORITHM_VALUES);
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
    if (is_used_name(model.phase.name)) {
        if (ErrorCode code = check_name(__FILE__, __LINE__, operation.c_str(), NameKind::Phase,
                                        model.phase.name)) {
            return code;
        }
    }
    for (const PointRecord& point : model.points) {
        if (is_free_name(point.name)) {
            continue;
        }
        if (ErrorCode code =
                check_name(__FILE__, __LINE__, operation.c_str(), NameKind::Point, point.name)) {
            return code;
        }
        const int sensors = bounded_count(point.number_of_sensors, MAX_SENSORS);
        for (int s = 0; s < sensors; ++s) {
            const char(&id)[NAME_SIZE] = point.sensors[s].id;
            if (const char* fault = sensor_id_fault(id)) {
                return report_error(PARAMETER_ERROR, __FILE__, __LINE__,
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
    const bool phase_used = is_used_name(phase.name);
    out.print("%d\t\t\t\t\t\t\t\t// number of phases\n", phase_used ? 1 : 0);
    if (phase_used) {
        char name[NAME_SIZE];
        copy_name(name, phase.name);
        const int points = bounded_count(phase.number_of_points, MAX_PHASE_POINTS);
        out.print("%d\t%-20s\t%d\t\t\t// phase data\n", phase.number, name, points);
        for (int j = 0; j < points; ++j) {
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
        out.print("%d\t%d\t%04x\n", sensors, point.display_sensor, hex(point.display_mode));
        for (int s = 0; s < sensors; ++s) {
            print_sensor(out, point.sensors[s]);
        }
    }
    return out.text();
}

}  // namespace

ErrorCode read_model_files(const char* folder) {
    const ClassicLocaleScope c_locale;
    const int models = bounded_count(model_count, MAX_MODELS);
    for (int i = 0; i < models; ++i) {
        ModelRecord& model = model_table[i];
        std::string path;
        ErrorCode failure = 0;
        if (!model_file_path("read_model_files", folder, model.name, path, failure)) {
            return failure;
        }
        TextLineReader in;
        if (!in.open(path)) {
            return report_error(FILE_IO_ERROR, __FILE__, __LINE__, "can't open %s", path.c_str());
        }
        free_model_contents(model);
        if (ErrorCode code = ModelFileReader(in, path, model).read()) {
            return code;
        }
    }
    return no_error();
}

ErrorCode write_model_parameters(std::int32_t model_number, const char* folder) {
    const TableLock lock;  // also called by the dialogs
    const ClassicLocaleScope c_locale;
    const ModelRecord* model = find_model(model_number);
    if (model == nullptr) {
        return report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                            "unknown model sent to write_model_parameters");
    }
    std::string path;
    ErrorCode failure = 0;
    if (!model_file_path("write_model_parameters", folder, model->name, path, failure)) {
        return failure;
    }
    if (ErrorCode code = check_file_names(*model, path)) {
        return code;
    }
    const bool built_in = is_built_in_model(model->name);
    if (built_in) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    const WriteResult written = replace_file(path, model_file_text(*model));
    if (written != WriteResult::Written) {
        return report_write_failure(written, path, __LINE__);
    }
    if (built_in) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    return no_error();
}

// ---------------------------------------------------------------------------------------
// Search and backup

ErrorCode find_model_files(const char* folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(model_search_pattern(folder).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return DATABASE_ERROR;
    }
    FindClose(search);
    return no_error();
}

namespace {

// The backup step: the file `source` of the folder becomes "<source>.bak", replacing an
// older backup. 3000 (reported) when the rename fails.
ErrorCode set_aside(const char* folder, const std::string& source, const char* file_name) {
    const std::string target = model_folder_path(folder, (std::string(file_name) + ".bak").c_str());
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::remove(target.c_str());  // a missing old backup is no failure
    if (std::rename(source.c_str(), target.c_str()) != 0) {
        report_error(FILE_IO_ERROR, __FILE__, __LINE__, "Unable to rename file %s", source.c_str());
        return report_error(FILE_IO_ERROR, __FILE__, __LINE__, "Destination file for rename %s",
                            target.c_str());
    }
    return no_error();
}

}  // namespace

ErrorCode set_aside_model_file(const char* folder, const char* model_name) {
    const TableLock lock;
    if (ErrorCode code = check_name(__FILE__, __LINE__, "set_aside_model_file", NameKind::Model,
                                    std::string_view(model_name))) {
        return code;
    }
    const std::string source = model_folder_path(folder, (std::string(model_name) + ".mod").c_str());
    if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return no_error();  // never saved
    }
    // The name as the folder spells it, so that the backup lies beside it.
    const std::size_t slash = source.find_last_of('/');
    return set_aside(folder, source, source.c_str() + slash + 1);
}

ErrorCode backup_model_files(const char* folder) {
    ErrorCode result = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(model_search_pattern(folder).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return DATABASE_ERROR;
    }
    do {
        char file_name[MAX_PATH];
        copy_name(file_name, found.cFileName);
        if (ErrorCode code = set_aside(folder, folder_file_path(folder, file_name), file_name)) {
            result = code;
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return result;
}
