#include "ConfigSave.h"

#include <fstream>
#include <iterator>

#include "ConfigState.h"
#include "DialogSupport.h"
#include "ErrorReporter.h"
#include "FolderCommit.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "NameRule.h"
#include "StagedWrite.h"
#include "TableLock.h"
#include "db_rdwr.h"
#include "mfc.h"

namespace {

// Names of the models deleted since the last save of every model, and the models renamed
// since then with the name their files have; guarded by the table lock.
std::vector<std::string> g_deleted_models;
struct Rename {
    std::string saved;    // the name the files know
    std::string current;  // the name in the table
};
std::vector<Rename> g_renamed;
// The model files that a phase or point list wrote since the model list's last save.
std::vector<std::string> g_written_by_lists;

std::string name_of(const ModelRecord& model) {
    return std::string(model.name, field_length(model.name));
}

bool contains_ignoring_case(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& listed : names) {
        if (equal_ignoring_case(listed, name)) {
            return true;
        }
    }
    return false;
}

// True when a model of the table has the name (ASCII letter case ignored).
bool named_in_table(const std::string& name) {
    for (int slot = 0; slot < model_count; ++slot) {
        if (equal_ignoring_case(name_of(model_table[slot]).c_str(), name.c_str())) {
            return true;
        }
    }
    return false;
}

// The name under which the files know the model of that name: the name it had before a
// rename that the model list has not saved yet, else its own.
std::string saved_name_of(const std::string& current) {
    for (const Rename& rename : g_renamed) {
        if (rename.current == current) {
            return rename.saved;
        }
    }
    return current;
}

// The model whose file the file of the name still is, when that is not the model that
// now has the name: a deleted model, or a renamed one (until the model list saves).
// Empty when the file is the model's own.
std::string other_owner(const std::string& name) {
    for (const Rename& rename : g_renamed) {
        if (equal_ignoring_case(rename.saved, name)) {
            return "the model '" + rename.current + "' (renamed from '" + rename.saved + "')";
        }
    }
    if (contains_ignoring_case(g_deleted_models, name)) {
        return "the deleted model '" + name + "'";
    }
    return "";
}

std::string model_file_path(const std::string& name) {
    return model_folder_path(CONFIG_FOLDER, (name + ".mod").c_str());
}

// The file of a model deleted or renamed since the last save, whose name a model of the
// table now bears: that model's file takes its place, so in the same change its bytes go
// to the backup name, where the set-aside would have put the file.
ErrorCode prepare_copy_aside(const std::string& name, FolderCommit& commit) {
    const std::string path = model_file_path(name);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return no_error();  // never saved
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return report_error(FILE_IO_ERROR, __FILE__, __LINE__, "can't read %s", path.c_str());
    }
    const std::string backup =
        model_folder_path(CONFIG_FOLDER, (file_name_of(path) + ".bak").c_str());
    return add_file_write(commit, backup, std::move(bytes), OldMode::MakeWritable);
}

// The save of a phase or point list: the model in the slot into its file, unless that
// file is another model's; then `owner` names that model and nothing is written. Under
// the caller's table lock.
SaveFailures save_model(int slot, std::string& owner) {
    SaveFailures failures;
    const ReportCapture reports;
    const ModelRecord& model = model_table[slot];
    // A model renamed since the model list's last save is saved into the file of its old
    // name, which the index still lists; the model list's save moves it.
    const std::string file_name = saved_name_of(name_of(model));
    owner = file_name == name_of(model) ? other_owner(file_name) : "";
    if (!owner.empty()) {
        return failures;
    }
    FolderCommit commit(CONFIG_FOLDER);
    if (prepare_model_parameters(model.number, CONFIG_FOLDER, commit, file_name.c_str()) != 0) {
        failures.models.push_back(name_of(model));
    } else {
        failures.folder = commit.commit() != 0;
        if (!failures.folder) {
            if (!contains_ignoring_case(g_written_by_lists, file_name)) {
                g_written_by_lists.push_back(file_name);
            }
            keep_saved_contents(model, file_name);
        }
    }
    failures.reasons = reports.details();
    return failures;
}

void add_line(std::string& text, const std::string& line) {
    text += text.empty() ? "" : "\n";
    text += line;
}

void add_reasons(std::string& text, const SaveFailures& failures) {
    for (const std::string& reason : failures.reasons) {
        add_line(text, reason);
    }
}

}  // namespace

SaveFailures save_all_models(std::vector<std::string>& without_points) {
    SaveFailures failures;
    const TableLock lock;
    const ReportCapture reports;
    FolderCommit commit(CONFIG_FOLDER);
    failures.index = prepare_model_index(CONFIG_FOLDER, commit) != 0;
    for (int slot = 0; slot < model_count; ++slot) {
        const ModelRecord& model = model_table[slot];
        if (prepare_model_parameters(model.number, CONFIG_FOLDER, commit) != 0) {
            failures.models.push_back(name_of(model));
        }
        if (model.number_of_points == 0) {
            without_points.push_back(name_of(model));
        }
    }
    std::vector<std::string> gone = g_deleted_models;
    for (const Rename& rename : g_renamed) {
        gone.push_back(rename.saved);
    }
    for (const std::string& name : gone) {
        // A model of that name since added or kept writes its file there: the old file
        // is copied aside instead.
        if ((named_in_table(name) ? prepare_copy_aside(name, commit)
                                  : prepare_set_aside(CONFIG_FOLDER, name.c_str(), commit)) != 0) {
            failures.set_aside.push_back(model_file_path(name));
        }
    }
    // All or nothing: a part that cannot be written keeps the folder as it is.
    if (!failures.any()) {
        failures.folder = commit.commit() != 0;
    }
    if (!failures.any()) {
        g_deleted_models.clear();
        g_renamed.clear();
        g_written_by_lists.clear();
    }
    failures.reasons = reports.details();
    return failures;
}

ListSave save_current_model(bool returning) {
    std::string owner;
    SaveFailures failures;
    std::string name;
    std::string path;
    {
        const TableLock lock;
        failures = save_model(current_model, owner);
        name = name_of(current_model_record());
        path = model_file_path(name);
    }
    if (!owner.empty()) {
        const std::string text = "The changes to '" + name +
                                 "' are kept and wait for the model list's Return or Apply, "
                                 "which saves them: until then " +
                                 path + " is the file of " + owner + ".";
        AfxMessageBox(text.c_str(), MB_ICONINFORMATION | MB_OK);
        return ListSave::Held;
    }
    if (tell_save_failures(failures, returning)) {
        return ListSave::Saved;
    }
    return returning ? ListSave::Held : ListSave::Failed;
}

SaveFailures set_aside_files_cancel_drops() {
    SaveFailures failures;
    const TableLock lock;
    const ReportCapture reports;
    FolderCommit commit(CONFIG_FOLDER);
    std::vector<std::string> dropped;
    for (const std::string& name : g_written_by_lists) {
        if (!backup_holds_model(name)) {
            dropped.push_back(model_file_path(name));
            if (prepare_set_aside(CONFIG_FOLDER, name.c_str(), commit) != 0) {
                failures.not_dropped.push_back(dropped.back());
            }
        }
    }
    if (failures.not_dropped.empty() && commit.commit() != 0) {
        failures.not_dropped = dropped;  // nothing of the change was made
    }
    failures.reasons = reports.details();
    return failures;
}

void note_renamed_model(const char (&old_name)[NAME_SIZE], const char (&new_name)[NAME_SIZE]) {
    const TableLock lock;
    const std::string old(old_name, field_length(old_name));
    const std::string now(new_name, field_length(new_name));
    for (Rename& rename : g_renamed) {
        if (rename.current == old) {
            rename.current = now;  // renamed again: the files still know the first name
            if (equal_ignoring_case(rename.saved, now)) {
                rename = g_renamed.back();  // back to the name of its file
                g_renamed.pop_back();
            }
            return;
        }
    }
    if (!equal_ignoring_case(old, now)) {
        g_renamed.push_back({old, now});
    }
}

void note_deleted_model(const char (&name)[NAME_SIZE]) {
    const TableLock lock;
    std::string saved(name, field_length(name));
    for (auto rename = g_renamed.begin(); rename != g_renamed.end(); ++rename) {
        if (rename->current == saved) {
            saved = rename->saved;  // its file has the old name
            g_renamed.erase(rename);
            break;
        }
    }
    g_deleted_models.push_back(saved);
}

void forget_deleted_models() {
    const TableLock lock;
    g_deleted_models.clear();
    g_renamed.clear();
    g_written_by_lists.clear();
}

bool tell_save_failures(const SaveFailures& failures, bool held) {
    if (!failures.any()) {
        return true;
    }
    std::string text;
    if (!failures.models.empty()) {
        add_line(text, "These models could not be saved:");
        for (const std::string& name : failures.models) {
            add_line(text, "'" + name + "'");
        }
    }
    if (failures.index) {
        add_line(text, "The model index models.dat could not be saved.");
    }
    if (!failures.set_aside.empty()) {
        add_line(text, "The files of these deleted models could not be set aside:");
        for (const std::string& path : failures.set_aside) {
            add_line(text, path);
        }
    }
    if (failures.folder) {
        add_line(text, "The folder config could not take the save.");
    }
    add_reasons(text, failures);
    add_line(text, held ? "Nothing was saved; your changes are kept and wait for the model "
                          "list's Return or Apply."
                        : "Nothing was saved; your changes are kept.");
    AfxMessageBox(text.c_str(), MB_ICONSTOP | MB_OK);
    return false;
}

void tell_cancel_failures(const SaveFailures& failures) {
    if (failures.not_dropped.empty()) {
        return;
    }
    std::string text =
        "Cancel could not put these files back as they were: each stays where it is, with "
        "what a phase or point list saved, and the next start reads it:";
    for (const std::string& path : failures.not_dropped) {
        add_line(text, path);
    }
    add_reasons(text, failures);
    AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION | MB_OK);
}
