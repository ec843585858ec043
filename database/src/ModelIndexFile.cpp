#include "ModelIndexFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ClassicLocale.h"
#include "ErrorReporter.h"
#include "FolderCommit.h"
#include "LineFields.h"
#include "ModelFileFormat.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "NameRule.h"
#include "StagedWrite.h"
#include "TextFile.h"
#include "win32.h"

namespace {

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
        result = report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__, "%s, line %d: %s",
                              path.c_str(), line, why.c_str());
    };
    float version = 0.0f;
    switch (check_version(in, version)) {
        case VersionCheck::Ok:
            break;
        case VersionCheck::Missing:
            return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                                "Can't read version header.");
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
        return report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                            "Can't read the number of models.");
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
            bad_line(in.line_number(),
                     "the model name \"" + printable_name(name_of(entry.name)) + "\" " + fault);
            continue;
        }
        if (static_cast<int>(entries.size()) == MAX_MODELS) {
            bad_line(in.line_number(), "more models than the table holds");
            continue;
        }
        entries.push_back(entry);
    }
    if (count > lines) {
        // The first model line that the count gives and the file lacks.
        result = report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                              "Can't read logical model %d info.", lines);
    } else if (count >= 0 && count != lines) {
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
            report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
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
            report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                         "the file %s of the folder %s%s is left out: its model name differs "
                         "from that of %s.mod only in letter case",
                         printable_name(file_name).c_str(), root_folder(), folder,
                         printable_name(*same).c_str());
            continue;
        }
        if (static_cast<int>(names.size()) == MAX_FOUND_MODELS) {
            // The table has no slot left for it.
            report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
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
    std::string bytes;                // the file as it is on disk, when it was read
    std::vector<IndexEntry> entries;  // the lines that read
    bool faulty = false;              // a line did not read, or the file was refused whole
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
        report_error(DATABASE_ERROR, DB_RDWR_SOURCE, __LINE__,
                     "%s does not read whole: the models of its lines that read keep their "
                     "numbers and codes, the others get new ones; the old index is kept as "
                     "%s.bak",
                     path.c_str(), file_name_of(path).c_str());
    }
    return old;
}

}  // namespace

IndexEntry index_entry(const ModelRecord& model) {
    IndexEntry entry{};
    entry.number = model.number;
    copy_name(entry.name, model.name);
    entry.control_mode = model.control_mode;
    entry.process_type = model.process_type;
    entry.output = model.output;
    return entry;
}

bool is_built_in_model(const char (&model_name)[NAME_SIZE]) {
    return built_in_model({model_name, field_length(model_name)}) != nullptr;
}

ErrorCode read_model_index(const char* folder) {
    const ClassicLocaleScope c_locale;
    free_table();
    if (ErrorCode code = recover_folder(folder)) {
        return code;  // a save that could not be completed: the folder is not read
    }

    std::vector<std::string> found;
    if (!find_model_names(folder, found)) {
        report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__,
                     "Model files in the folder %s\\%s could not be found.", root_folder(), folder);
        return report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__,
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
            const std::string backup =
                model_folder_path(folder, (file_name_of(path) + ".bak").c_str());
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
        return report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__, "can't open %s", path.c_str());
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
        if (ErrorCode code = check_name(DB_RDWR_SOURCE, __LINE__, "write_model_index",
                                        NameKind::Model, name_of(entry.name))) {
            return code;
        }
    }
    return add_file_write(commit, model_folder_path(folder, MODEL_INDEX_NAME), index_text(entries),
                          OldMode::Keep);
}

ErrorCode write_model_index(const char* folder) {
    FolderCommit commit(folder);
    if (ErrorCode code = prepare_model_index(folder, commit)) {
        return code;
    }
    return commit.commit();
}
