#include "db_rdwr.h"

#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ClassicLocale.h"
#include "ErrorReporter.h"
#include "FolderCommit.h"
#include "LineFields.h"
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

const BuiltInModel* built_in_model(std::string_view name) {
    for (const BuiltInModel& model : BUILT_IN_MODELS) {
        if (equal_ignoring_case(name, model.name)) {
            return &model;
        }
    }
    return nullptr;
}

unsigned hex(std::int32_t code) {
    return static_cast<unsigned>(code);
}

std::string_view name_of(const char (&field)[NAME_SIZE]) {
    return {field, field_length(field)};
}

std::string file_name_of(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// What becomes of the mode of a file that a save replaces.
enum class OldMode {
    Keep,          // kept; a read-only file is not replaced
    MakeWritable,  // its read-only attribute cleared first
    MakeReadOnly,  // the new file read-only, whatever the old one was
};

// Adds the new content of the file at `path` to the change. A folder in its place, or a
// read-only file that `old_mode` keeps, cannot be replaced: reported (3000), nothing
// added.
ErrorCode add_file_write(FolderCommit& commit, const std::string& path, std::string content,
                         OldMode old_mode) {
    constexpr mode_t WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;
    struct stat state;
    if (::stat(path.c_str(), &state) != 0) {
        // A new file: the mode a new file gets, read-only when asked.
        commit.write(file_name_of(path), std::move(content),
                     old_mode == OldMode::MakeReadOnly ? 0444 : 0666, false);
        return no_error();
    }
    const bool read_only = (state.st_mode & S_IWUSR) == 0;
    if (S_ISDIR(state.st_mode) || (read_only && old_mode == OldMode::Keep)) {
        return report_error(FILE_IO_ERROR, __FILE__, __LINE__, "can't open %s", path.c_str());
    }
    mode_t mode = state.st_mode & 07777;
    if (old_mode == OldMode::MakeWritable) {
        mode |= S_IWUSR;
    } else if (old_mode == OldMode::MakeReadOnly) {
        mode &= ~WRITE_BITS;
    }
    commit.write(file_name_of(path), std::move(content), mode);
    return no_error();
}

IndexEntry index_entry(const ModelRecord& model) {
    IndexEntry entry{};
    entry.number = model.number;
    copy_name(entry.name, model.name);
    entry.control_mode = model.control_mode;
    entry.process_type = model.process_type;
    entry.output = model.output;
    return entry;
}

void print_model_line(TextFileBuilder& out, const IndexEntry& model) {
    char name[NAME_SIZE];
    copy_name(name, model.name);
    out.print("%d\t%-20s\t%04x\t%04x\t%04x\t\t// model data\n", model.number, name,
              hex(model.control_mode), hex(model.process_type), hex(model.output));
}

std::string index_text(const std::vector<IndexEntry>& entries) {
    TextFileBuilder out;
    out.print("version %.2f\n", static_cast<double>(FILE_VERSION));
    out.print("%d\t\t\t\t\t\t\t\t// number of models\n", static_cast<int>(entries.size()));
    for (const IndexEntry& entry : entries) {
        print_model_line(out, entry);
    }
    return out.text();
}

// The largest models.dat the writer can produce: a full table whose every field takes
// its longest form. A larger file is not one of ours and is not read.
std::size_t max_index_size() {
    static const std::size_t size = [] {
        IndexEntry longest{};
        longest.number = INT_MIN;
        std::memset(longest.name, 'x', NAME_SIZE - 1);
        longest.control_mode = -1;  // ffffffff
        longest.process_type = -1;
        longest.output = -1;
        return index_text(std::vector<IndexEntry>(MAX_MODELS, longest)).size();
    }();
    return size;
}

// "version" and 2.0 on the first line of both kinds of file.
enum class VersionCheck { Ok, Missing, Malformed, Wrong };

VersionCheck check_version(TextLineReader& in, float& version) {
    if (in.read_line() == nullptr) {
        return VersionCheck::Missing;
    }
    LineFields fields(in.line());
    char word[NAME_SIZE];
    version = 0.0f;
    if (!fields.word(word, sizeof word, "version word") || !fields.real(version, "version")) {
        return VersionCheck::Malformed;
    }
    if (std::strcmp(word, "version") != 0 || version != FILE_VERSION) {
        return VersionCheck::Wrong;
    }
    return VersionCheck::Ok;
}

// The faults of a text file that a reader refuses whole, reported (3006): larger than the
// largest that its writer can produce (then it was not read), or a line that holds a
// control character.
ErrorCode file_fault(const TextLineReader& in, const std::string& path, std::size_t max_size,
                     const char* kind) {
    if (in.too_large()) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                            "%s: the file is larger than the largest %s (%zu bytes) and is not "
                            "read",
                            path.c_str(), kind, max_size);
    }
    if (in.control_line() != 0) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                            "%s, line %d: the line holds a control character (\\x%02x)",
                            path.c_str(), in.control_line(), in.control_byte());
    }
    return no_error();
}

// Opens a text file for reading, bounded to `max_size`. Returns 0, or the reported
// failure: 3000 when it cannot be opened, else that of file_fault.
ErrorCode open_text_file(TextLineReader& in, const std::string& path, std::size_t max_size,
                         const char* kind) {
    if (!in.open(path, max_size) && !in.too_large()) {
        return report_error(FILE_IO_ERROR, __FILE__, __LINE__, "can't open %s", path.c_str());
    }
    return file_fault(in, path, max_size, kind);
}

// The fault of a line that holds a control character other than the tab (NUL included),
// or null.
const char* control_character(std::string_view line) {
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f) {
            return "the line holds a control character";
        }
    }
    return nullptr;
}

// Reads the lines of models.dat into `entries`. A line that does not read costs only
// itself: it is reported by file and line, and the lines after it are read all the same.
// Returns 0, or 3006 when a line did not read or the count line does not give the number
// of model lines.
ErrorCode read_index_entries(TextLineReader& in, const std::string& path,
                             std::vector<IndexEntry>& entries) {
    ErrorCode result = 0;
    const auto bad_line = [&](int line, const std::string& why) {
        result = report_error(DATABASE_ERROR, __FILE__, __LINE__, "%s, line %d: %s",
                              path.c_str(), line, why.c_str());
    };
    float version = 0.0f;
    switch (check_version(in, version)) {
        case VersionCheck::Ok:
            break;
        case VersionCheck::Missing:
            return report_error(DATABASE_ERROR, __FILE__, __LINE__, "%s: Can't read version header.",
                                path.c_str());
        case VersionCheck::Malformed:
            bad_line(1, "Error reading version header.");
            break;
        case VersionCheck::Wrong: {
            char text[64];
            std::snprintf(text, sizeof text, "Wrong file version (%.2f)",
                          static_cast<double>(version));
            bad_line(1, text);
            break;
        }
    }
    if (in.read_line() == nullptr) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                            "%s: Can't read the number of models.", path.c_str());
    }
    LineFields count_fields(in.line());
    std::int32_t count = 0;
    if (!count_fields.decimal(count, "number of models") || count < 0 || count > MAX_MODELS) {
        // A count beyond the table could not be loaded: the index is not one we wrote.
        bad_line(2, "Error reading the number of models.");
        count = -1;
    }
    int lines = 0;
    for (int i = 0; in.read_line() != nullptr; ++i) {
        ++lines;
        if (const char* control = control_character(in.line())) {
            bad_line(in.line_number(), control);
            continue;
        }
        LineFields fields(in.line());
        IndexEntry entry{};
        if (!fields.decimal(entry.number, "model number") ||
            !fields.word(entry.name, sizeof entry.name, "model name") ||
            !fields.hex(entry.control_mode, "control mode") ||
            !fields.hex(entry.process_type, "process type") ||
            !fields.hex(entry.output, "output")) {
            char missing[64];
            std::snprintf(missing, sizeof missing, "Error reading logical model %d info.", i);
            bad_line(in.line_number(),
                     fields.fault() != FieldFault::Missing ? fields.fault_text() : missing);
            continue;
        }
        if (const char* fault = name_rule_fault(NameKind::Model, entry.name)) {
            bad_line(in.line_number(), "the model name \"" +
                                           printable_name(name_of(entry.name)) + "\" " + fault);
            continue;
        }
        if (static_cast<int>(entries.size()) == MAX_MODELS) {
            bad_line(in.line_number(), "more models than the table holds");
            continue;
        }
        entries.push_back(entry);
    }
    if (count >= 0 && count != lines) {
        bad_line(2, "the number of models is " + std::to_string(count) + ", but " +
                        std::to_string(lines) + " model lines follow");
    }
    return result;
}

// The model names of the folder's model files, less the built-in ones, in the order of
// the directory search. Files whose names break the name rule or fold to a name already
// found, and files beyond the table, are left out with a report.
bool find_model_names(const char* folder, std::vector<std::string>& names) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(model_search_pattern(folder).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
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
        const std::string* same = nullptr;
        for (const std::string& other : names) {
            if (equal_ignoring_case(other, name)) {
                same = &other;
                break;
            }
        }
        if (same != nullptr) {
            // One model, one file: on the cell's platform both names are one file.
            report_error(DATABASE_ERROR, __FILE__, __LINE__,
                         "the file %s of the folder %s%s is left out: its model name differs "
                         "from that of %s.mod only in letter case",
                         printable_name(file_name).c_str(), root_folder(), folder,
                         printable_name(*same).c_str());
            continue;
        }
        if (static_cast<int>(names.size()) == MAX_FOUND_MODELS) {
            // The table has no slot left for it.
            report_error(DATABASE_ERROR, __FILE__, __LINE__,
                         "more than %d models in the folder %s%s: %s is left out", MAX_MODELS,
                         root_folder(), folder, file_name);
            continue;
        }
        names.emplace_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

// The index entries of the rebuild. A model that the old index lists and whose file is
// still there keeps its line (number, codes, and the name as it was saved); the built-in
// models keep their numbers 0, 1, 2, are listed whether their files are there or not, and
// come first when the old index does not list them; a model file new to the folder gets
// the lowest free number and the default codes, after the others. Numbers stay unique: a
// number that the old index gives twice goes to the first, the later get free ones.
std::vector<IndexEntry> rebuilt_entries(const std::vector<IndexEntry>& old,
                                        const std::vector<std::string>& found) {
    std::vector<IndexEntry> entries;
    std::vector<bool> renumber;
    std::vector<bool> built_in_listed(BUILT_IN_COUNT, false);
    std::vector<bool> found_listed(found.size(), false);
    const auto add = [&](std::int32_t number, std::string_view name, std::int32_t control_mode,
                         std::int32_t process_type, std::int32_t output, bool new_number) {
        IndexEntry entry{};
        entry.number = number;
        copy_text(entry.name, sizeof entry.name, name.data(), name.size());
        entry.control_mode = control_mode;
        entry.process_type = process_type;
        entry.output = output;
        entries.push_back(entry);
        renumber.push_back(new_number);
    };
    for (const IndexEntry& line : old) {
        if (const BuiltInModel* model = built_in_model(name_of(line.name))) {
            built_in_listed[static_cast<std::size_t>(model - BUILT_IN_MODELS)] = true;
        }
    }
    for (int b = 0; b < BUILT_IN_COUNT; ++b) {
        const BuiltInModel& model = BUILT_IN_MODELS[b];
        if (!built_in_listed[static_cast<std::size_t>(b)]) {
            add(model.number, model.name, model.control_mode, model.process_type, model.output,
                false);
        }
    }
    std::fill(built_in_listed.begin(), built_in_listed.end(), false);
    for (const IndexEntry& line : old) {
        const std::string_view name = name_of(line.name);
        if (const BuiltInModel* model = built_in_model(name)) {
            const auto b = static_cast<std::size_t>(model - BUILT_IN_MODELS);
            if (!built_in_listed[b]) {
                built_in_listed[b] = true;
                add(model->number, model->name, line.control_mode, line.process_type, line.output,
                    false);
            }
            continue;
        }
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (!found_listed[k] && equal_ignoring_case(found[k], name)) {
                found_listed[k] = true;
                add(line.number, name, line.control_mode, line.process_type, line.output, false);
                break;
            }
        }
        // A model whose file is gone is gone from the index.
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
        if (!found_listed[k]) {
            add(0, found[k], FMS, PROCESS_TYPE_DEFAULT, OUTPUT_INTERNAL, true);
        }
    }

    std::vector<std::int32_t> taken;
    const auto is_taken = [&taken](std::int32_t number) {
        return std::find(taken.begin(), taken.end(), number) != taken.end();
    };
    for (const BuiltInModel& model : BUILT_IN_MODELS) {
        taken.push_back(model.number);
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (renumber[k] || built_in_model(name_of(entries[k].name)) != nullptr) {
            continue;
        }
        if (is_taken(entries[k].number)) {
            renumber[k] = true;
        } else {
            taken.push_back(entries[k].number);
        }
    }
    std::int32_t next = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (renumber[k]) {
            while (is_taken(next)) {
                ++next;
            }
            entries[k].number = next;
            taken.push_back(next);
        }
    }
    return entries;
}

// What the folder's index holds before the rebuild.
struct OldIndex {
    bool exists = false;
    std::string bytes;  // the file as it is on disk, when it was read
    std::vector<IndexEntry> entries;  // the lines that read
    bool faulty = false;  // a line did not read, or the file was refused whole
};

// The old index. One that is missing, or not open to us, holds nothing to keep; the lines
// of one that does not read whole are kept, and each bad line is reported.
OldIndex read_old_index(const std::string& path) {
    OldIndex old;
    TextLineReader in;
    if (!in.open(path, max_index_size())) {
        if (in.too_large()) {
            old.exists = true;
            old.faulty = true;
            file_fault(in, path, max_index_size(), "model index");
        }
        return old;
    }
    old.exists = true;
    std::ifstream raw(path, std::ios::binary);
    old.bytes.assign(std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>());
    if (read_index_entries(in, path, old.entries) != 0) {
        old.faulty = true;
        report_error(DATABASE_ERROR, __FILE__, __LINE__,
                     "%s does not read whole: the models of its lines that read keep their "
                     "numbers and codes, the others get new ones; the old index is kept as "
                     "%s.bak",
                     path.c_str(), file_name_of(path).c_str());
    }
    return old;
}

}  // namespace

bool is_built_in_model(const char (&model_name)[NAME_SIZE]) {
    return built_in_model({model_name, field_length(model_name)}) != nullptr;
}

// ---------------------------------------------------------------------------------------
// models.dat

ErrorCode read_model_index(const char* folder) {
    const ClassicLocaleScope c_locale;
    free_table();
    if (ErrorCode code = recover_folder(folder)) {
        return code;  // a save that could not be completed: the folder is not read
    }

    std::vector<std::string> found;
    if (!find_model_names(folder, found)) {
        report_error(FILE_IO_ERROR, __FILE__, __LINE__,
                     "Model files in the folder %s\\%s could not be found.", root_folder(), folder);
        return report_error(FILE_IO_ERROR, __FILE__, __LINE__,
                            "Check to insure the application is properly installed.");
    }

    // What was saved: the old index.
    const std::string path = model_folder_path(folder, MODEL_INDEX_NAME);
    const OldIndex old = read_old_index(path);
    const std::string text = index_text(rebuilt_entries(old.entries, found));
    if (!old.exists || old.faulty || text != old.bytes) {
        FolderCommit commit(folder);
        if (old.faulty && !old.bytes.empty()) {
            // The backup step keeps the index that did not read; it goes in with the new one.
            const std::string backup = model_folder_path(folder, (file_name_of(path) + ".bak").c_str());
            if (ErrorCode code = add_file_write(commit, backup, old.bytes, OldMode::MakeWritable)) {
                return code;  // nothing is loaded
            }
        }
        if (ErrorCode code = add_file_write(commit, path, text, OldMode::MakeWritable)) {
            return code;
        }
        if (ErrorCode code = commit.commit()) {
            return code;
        }
    }

    TextLineReader in;
    if (!in.open(path, max_index_size())) {
        if (in.too_large()) {
            return file_fault(in, path, max_index_size(), "model index");
        }
        return report_error(FILE_IO_ERROR, __FILE__, __LINE__, "can't open %s", path.c_str());
    }
    std::vector<IndexEntry> entries;
    const ErrorCode code = read_index_entries(in, path, entries);
    // model_count grows with each slot loaded, so that it never counts a slot that a
    // failure left unread.
    for (const IndexEntry& entry : entries) {
        ModelRecord& model = model_table[model_count];
        model.number = entry.number;
        copy_name(model.name, entry.name);
        model.control_mode = entry.control_mode;
        model.process_type = entry.process_type;
        model.output = entry.output;
        ++model_count;
    }
    if (code != 0) {
        return code;
    }
    return old.faulty ? DATABASE_ERROR : no_error();
}

ErrorCode prepare_model_index(const char* folder, FolderCommit& commit) {
    const TableLock lock;  // also called by the dialogs
    const ClassicLocaleScope c_locale;
    // The used slots in slot order, then the models whose files did not read, so that
    // what was saved for them stays.
    std::vector<IndexEntry> entries;
    for (const ModelRecord& model : model_table) {
        if (is_used_name(model.name)) {
            entries.push_back(index_entry(model));
        }
    }
    if (held_out_folder == folder) {
        entries.insert(entries.end(), held_out_models.begin(), held_out_models.end());
    }
    // Every line must read back: a name that the reader refuses is not written.
    for (const IndexEntry& entry : entries) {
        if (ErrorCode code = check_name(__FILE__, __LINE__, "write_model_index", NameKind::Model,
                                        name_of(entry.name))) {
            return code;
        }
    }
    return add_file_write(commit, model_folder_path(folder, MODEL_INDEX_NAME), index_text(entries),
                          OldMode::Keep);
}

ErrorCode write_model_index(const char* folder) {
    const TableLock lock;
    FolderCommit commit(folder);
    if (ErrorCode code = prepare_model_index(folder, commit)) {
        return code;
    }
    return commit.commit();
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

// Reads one model file into a model whose phase and point slots are free. Each line is
// taken field by field (LineFields.h): a field that is missing gives the file's read
// error for that line; a field longer than its slot, a number that does not fit its
// field, a count below zero, and a name that the name rule refuses are refused with the
// file, the line and the field.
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
    // The refusal of a field of the current line, as LineFields gives it.
    ErrorCode refuse_field() { return refuse(fields_.fault_text()); }

    ErrorCode refuse(const std::string& text) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__, "%s, line %d: %s", path_,
                            in_.line_number(), text.c_str());
    }

    // A count below zero: no file we write holds one.
    ErrorCode refuse_negative(const char* what, std::int32_t count) {
        return refuse(std::string("the ") + what + " " + std::to_string(count) + " is below zero");
    }

    ErrorCode refuse_name(NameKind kind, const char (&name)[NAME_SIZE]) {
        const char* fault = name_rule_fault(kind, name);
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

    ErrorCode read_header(const char* header, int missing_line, const char* absent,
                          const char* malformed, const char* improper) {
        if (!next_line()) {
            return report_error(DATABASE_ERROR, __FILE__, missing_line, absent, path_);
        }
        char word[NAME_SIZE];
        if (!fields_.word(word, sizeof word, "section header")) {
            return missing()
                       ? report_error(DATABASE_ERROR, __FILE__, missing_line, malformed, path_)
                       : refuse_field();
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
        if (!fields_.decimal(model_.number_of_phases, "number of phases")) {
            return missing() ? report_error(MASTER_ERROR, __FILE__, __LINE__,
                                            "%s: Error reading the number of phases.", path_)
                             : refuse_field();
        }
        if (model_.number_of_phases < 0) {
            return refuse_negative("number of phases", model_.number_of_phases);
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
            if (!fields_.decimal(phase.number, "phase number") ||
                !fields_.word(phase.name, sizeof phase.name, "phase name") ||
                !fields_.decimal(phase.number_of_points, "number of points of the phase")) {
                return missing()
                           ? report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                          "%s: Error reading logical phase %d info.", path_, p)
                           : refuse_field();
            }
            if (ErrorCode code = refuse_name(NameKind::Phase, phase.name)) {
                return code;
            }
            if (phase.number_of_points < 0) {
                return refuse_negative("number of points of the phase", phase.number_of_points);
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
                if (!fields_.decimal(phase.point_numbers[j], "point number")) {
                    return missing() ? report_error(
                                           DATABASE_ERROR, __FILE__, __LINE__,
                                           "%s: Error reading logical phase %d logical point %d.",
                                           path_, p, j)
                                     : refuse_field();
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
        if (!fields_.decimal(model_.number_of_points, "number of points")) {
            return missing() ? report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                            "%s: Error reading the number of points.", path_)
                             : refuse_field();
        }
        if (model_.number_of_points < 0) {
            return refuse_negative("number of points", model_.number_of_points);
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
        if (!fields_.decimal(point.number, "point number") ||
            !fields_.word(point.name, sizeof point.name, "point name") ||
            !fields_.hex(point.acquisition_mode, "acquisition mode") ||
            !fields_.decimal(point.rate_code, "rate code") ||
            !fields_.decimal(point.column_step, "column step")) {
            return missing() ? report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                            "%s: Error reading logical point %d info.", path_, k)
                             : refuse_field();
        }
        if (ErrorCode code = refuse_name(NameKind::Point, point.name)) {
            return code;
        }
        if (!next_line()) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s: Can't read logical point %d info.", path_, k);
        }
        if (!fields_.decimal(point.number_of_sensors, "number of sensors") ||
            !fields_.decimal(point.display_sensor, "display sensor") ||
            !fields_.hex(point.display_mode, "display mode")) {
            return missing() ? report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                            "%s: Error reading logical point %d info.", path_, k)
                             : refuse_field();
        }
        char point_name[NAME_SIZE];
        copy_name(point_name, point.name);
        if (point.number_of_sensors < 0) {
            return refuse_negative("number of sensors", point.number_of_sensors);
        }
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
        // The id alone gives the default values; the id and one value is no id line.
        bool id_line = fields_.word(sensor.id, sizeof sensor.id, "sensor id");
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
            return missing() ? report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                            "%s, %s: Error reading logical sensor for sensor %d.",
                                            path_, point_name, s)
                             : refuse_field();
        }

        if (!next_line()) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s, %s: Can't read acquisition parameters for sensor %d.", path_,
                                point_name, s);
        }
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
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s, %s: Can't read number of filters for sensor %d.", path_,
                                point_name, s);
        }
        if (!fields_.decimal(sensor.number_of_filters, "number of filters")) {
            return missing() ? report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                            "%s, %s: Error reading number of filters for sensor "
                                            "%d.",
                                            path_, point_name, s)
                             : refuse_field();
        }
        if (sensor.number_of_filters < 0) {
            return refuse_negative("number of filters", sensor.number_of_filters);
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
            int filter_values = 0;
            if (fields_.decimal(filter.type, "filter type")) {
                filter_values = read_values(filter.values, MAX_FILTER_VALUES, "filter value");
            }
            if (refused()) {
                return refuse_field();
            }
            filter.number_of_values = filter_values;
        }

        if (!next_line()) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                                "%s, %s: Can't read algorithm type for sensor %d.", path_,
                                point_name, s);
        }
        int algorithm_values = 0;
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
        while (count < limit && fields_.number_follows() && take(values[count], what)) {
            ++count;
        }
        return count;
    }

    bool take(std::int32_t& value, const char* what) { return fields_.decimal(value, what); }
    bool take(float& value, const char* what) { return fields_.real(value, what); }

    // Takes the next whole line and its fields; false at the end of the file.
    bool next_line() {
        if (in_.read_line() == nullptr) {
            return false;
        }
        fields_ = LineFields(in_.line());
        return true;
    }

    TextLineReader& in_;
    const char* path_;
    ModelRecord& model_;
    LineFields fields_;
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
    static const std::size_t size = [] {
        const auto model = std::make_unique<ModelRecord>();
        std::memset(model->phase.name, 'x', NAME_SIZE - 1);
        model->phase.number = INT_MIN;
        model->phase.number_of_points = MAX_PHASE_POINTS;
        std::fill(std::begin(model->phase.point_numbers), std::end(model->phase.point_numbers),
                  INT_MIN);
        for (PointRecord& point : model->points) {
            point.number = INT_MIN;
            std::memset(point.name, 'x', NAME_SIZE - 1);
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
    free_model_contents(model);
    return ModelFileReader(in, path, model).read();
}

}  // namespace

ErrorCode read_model_files(const char* folder) {
    const ClassicLocaleScope c_locale;
    const int models = bounded_count(model_count, MAX_MODELS);
    ErrorCode result = 0;
    int kept = 0;
    for (int i = 0; i < models; ++i) {
        ModelRecord& model = model_table[i];
        if (ErrorCode code = read_model_file(folder, model)) {
            // Left out of the table: nothing can write over its file. models.dat keeps
            // its line.
            result = result != 0 ? result : code;
            held_out_models.push_back(index_entry(model));
            held_out_folder = folder;
            char name[NAME_SIZE];
            copy_name(name, model.name);
            report_error(DATABASE_ERROR, __FILE__, __LINE__,
                         "the model %s (#%d) is left out: its file in %s%s does not read, and is "
                         "kept as it is",
                         printable_name(name).c_str(), model.number, root_folder(), folder);
            continue;
        }
        if (kept != i) {
            model_table[kept] = model;
        }
        ++kept;
    }
    for (int i = kept; i < models; ++i) {
        mark_free(model_table[i].name);
        free_model_contents(model_table[i]);
    }
    model_count = kept;
    return result;
}

ErrorCode prepare_model_parameters(std::int32_t model_number, const char* folder,
                                   FolderCommit& commit, const char* file_model_name) {
    const TableLock lock;  // also called by the dialogs
    const ClassicLocaleScope c_locale;
    const ModelRecord* model = find_model(model_number);
    if (model == nullptr) {
        return report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                            "unknown model sent to write_model_parameters");
    }
    char file_name[NAME_SIZE];
    copy_name(file_name, model->name);
    if (file_model_name != nullptr) {
        copy_string(file_name, file_model_name);
    }
    std::string path;
    ErrorCode failure = 0;
    if (!model_file_path("write_model_parameters", folder, file_name, path, failure)) {
        return failure;
    }
    if (held_out_folder == folder) {
        for (const IndexEntry& held_out : held_out_models) {
            if (equal_ignoring_case(name_of(held_out.name), name_of(file_name))) {
                // Its file is that of a model whose file did not read.
                return report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                                    "write_model_parameters: %s is the file of the model %s, "
                                    "which did not read, and is kept as it is",
                                    path.c_str(), printable_name(name_of(held_out.name)).c_str());
            }
        }
    }
    if (ErrorCode code = check_file_names(*model, path)) {
        return code;
    }
    // The built-in models' files are kept read-only; the others keep their attributes.
    return add_file_write(commit, path, model_file_text(*model),
                          is_built_in_model(model->name) ? OldMode::MakeReadOnly : OldMode::Keep);
}

ErrorCode write_model_parameters(std::int32_t model_number, const char* folder) {
    const TableLock lock;
    FolderCommit commit(folder);
    if (ErrorCode code = prepare_model_parameters(model_number, folder, commit)) {
        return code;
    }
    return commit.commit();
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

ErrorCode prepare_set_aside(const char* folder, const char* model_name, FolderCommit& commit) {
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
    const std::string file_name = file_name_of(source);
    const std::string target = model_folder_path(folder, (file_name + ".bak").c_str());
    if (GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY &&
        GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // No rename can put the file there.
        report_error(FILE_IO_ERROR, __FILE__, __LINE__, "Unable to rename file %s", source.c_str());
        return report_error(FILE_IO_ERROR, __FILE__, __LINE__, "Destination file for rename %s",
                            target.c_str());
    }
    commit.set_aside(file_name, file_name_of(target));
    return no_error();
}

ErrorCode set_aside_model_file(const char* folder, const char* model_name) {
    const TableLock lock;
    FolderCommit commit(folder);
    if (ErrorCode code = prepare_set_aside(folder, model_name, commit)) {
        return code;
    }
    return commit.commit();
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
