#include "ConfigSave.h"

#include "ConfigState.h"
#include "DialogSupport.h"
#include "ErrorReporter.h"
#include "FolderCommit.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "NameRule.h"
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

// True when a model of the table has the name (ASCII letter case ignored).
bool named_in_table(const std::string& name) {
    for (int slot = 0; slot < model_count; ++slot) {
        if (equal_ignoring_case(name_of(model_table[slot]).c_str(), name.c_str())) {
            return true;
        }
    }
    return false;
}

// True when the file of the name is that of a model renamed since the model list's last
// save.
bool renamed_models_file(const std::string& name) {
    for (const Rename& rename : g_renamed) {
        if (equal_ignoring_case(rename.saved, name)) {
            return true;
        }
    }
    return false;
}

bool written_by_a_list(const std::string& name) {
    for (const std::string& written : g_written_by_lists) {
        if (equal_ignoring_case(written, name)) {
            return true;
        }
    }
    return false;
}

}  // namespace

SaveFailures save_all_models(std::vector<std::string>& without_points) {
    SaveFailures failures;
    const TableLock lock;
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
        // A model of that name since added or kept writes its file there.
        if (!named_in_table(name) &&
            prepare_set_aside(CONFIG_FOLDER, name.c_str(), commit) != 0) {
            failures.set_aside.push_back(name);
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
    return failures;
}

SaveFailures save_model(int slot) {
    SaveFailures failures;
    const TableLock lock;
    const ModelRecord& model = model_table[slot];
    // A model renamed since the model list's last save is saved into the file of its old
    // name, which the index still lists; the model list's save moves it.
    const std::string file_name = saved_name_of(model.name);
    FolderCommit commit(CONFIG_FOLDER);
    if (file_name == name_of(model) && renamed_models_file(file_name)) {
        // Its file is that of a model renamed since: not written until the model list
        // saves.
        report_error(PARAMETER_ERROR, __FILE__, __LINE__,
                     "the file of %s is that of a model renamed since the last save of the "
                     "model list, and is kept until the model list is saved",
                     printable_name(file_name).c_str());
        failures.models.push_back(name_of(model));
    } else if (prepare_model_parameters(model.number, CONFIG_FOLDER, commit,
                                        file_name.c_str()) != 0) {
        failures.models.push_back(name_of(model));
    } else {
        failures.folder = commit.commit() != 0;
        if (!failures.folder && !written_by_a_list(file_name)) {
            g_written_by_lists.push_back(file_name);
        }
    }
    return failures;
}

SaveFailures set_aside_files_cancel_drops() {
    SaveFailures failures;
    const TableLock lock;
    FolderCommit commit(CONFIG_FOLDER);
    for (const std::string& name : g_written_by_lists) {
        if (!backup_holds_model(name) &&
            prepare_set_aside(CONFIG_FOLDER, name.c_str(), commit) != 0) {
            failures.not_dropped.push_back(name);
        }
    }
    if (!failures.any() && !commit.empty()) {
        failures.folder = commit.commit() != 0;
    }
    return failures;
}

std::string saved_name_of(const char (&name)[NAME_SIZE]) {
    const TableLock lock;
    const std::string current(name, field_length(name));
    for (const Rename& rename : g_renamed) {
        if (rename.current == current) {
            return rename.saved;
        }
    }
    return current;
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

bool save_current_model_on_return() {
    SaveFailures failures;
    {
        const TableLock lock;
        failures = save_model(current_model);
        if (!failures.any()) {
            keep_saved_contents(current_model_record(), saved_name_of(current_model_record().name));
        }
    }
    return tell_save_failures(failures);
}

bool tell_save_failures(const SaveFailures& failures, bool cancelling) {
    if (!failures.any()) {
        return true;
    }
    std::string text;
    if (!failures.models.empty()) {
        text += "These models could not be saved:";
        for (const std::string& name : failures.models) {
            text += "\n'" + name + "'";
        }
    }
    if (failures.index) {
        text += text.empty() ? "" : "\n";
        text += "The model index models.dat could not be saved.";
    }
    if (!failures.set_aside.empty()) {
        text += text.empty() ? "" : "\n";
        text += "The files of these deleted models could not be set aside:";
        for (const std::string& name : failures.set_aside) {
            text += "\n'" + name + "'";
        }
    }
    if (!failures.not_dropped.empty()) {
        text += text.empty() ? "" : "\n";
        text += "Cancel takes these models out, but the files that their phase or point list "
                "saved could not be set aside:";
        for (const std::string& name : failures.not_dropped) {
            text += "\n'" + name + "'";
        }
    }
    if (failures.folder) {
        text += text.empty() ? "" : "\n";
        text += "The folder config could not take the save.";
    }
    text += failures.not_dropped.empty() && !cancelling
                ? "\nThe error log says why. Nothing was saved; your changes are kept."
                : "\nThe error log says why. Nothing was cancelled; your changes are kept.";
    AfxMessageBox(text.c_str(), MB_ICONSTOP | MB_OK);
    return false;
}
