#include "ConfigSave.h"

#include "ConfigState.h"
#include "DialogSupport.h"
#include "FolderCommit.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "TableLock.h"
#include "db_rdwr.h"
#include "mfc.h"

namespace {

// Names of the models deleted since the last save of every model; guarded by the table
// lock.
std::vector<std::string> g_deleted_models;

std::string name_of(const ModelRecord& model) {
    return std::string(model.name, field_length(model.name));
}

bool named_in_table(const std::string& name) {
    for (int slot = 0; slot < model_count; ++slot) {
        if (equal_ignoring_case(name_of(model_table[slot]).c_str(), name.c_str())) {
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
    for (const std::string& name : g_deleted_models) {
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
    }
    return failures;
}

SaveFailures save_model(int slot) {
    SaveFailures failures;
    const TableLock lock;
    const ModelRecord& model = model_table[slot];
    FolderCommit commit(CONFIG_FOLDER);
    if (prepare_model_parameters(model.number, CONFIG_FOLDER, commit) != 0) {
        failures.models.push_back(name_of(model));
    } else {
        failures.folder = commit.commit() != 0;
    }
    return failures;
}

void note_deleted_model(const char (&name)[NAME_SIZE]) {
    const TableLock lock;
    g_deleted_models.emplace_back(name, field_length(name));
}

void forget_deleted_models() {
    const TableLock lock;
    g_deleted_models.clear();
}

bool save_current_model_on_return() {
    SaveFailures failures;
    {
        const TableLock lock;
        failures = save_model(current_model);
        if (!failures.any()) {
            keep_saved_contents(current_model_record());
        }
    }
    return tell_save_failures(failures);
}

bool tell_save_failures(const SaveFailures& failures) {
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
    if (failures.folder) {
        text += text.empty() ? "" : "\n";
        text += "The folder config could not take the save.";
    }
    text += "\nThe error log says why. Nothing was saved; your changes are kept.";
    AfxMessageBox(text.c_str(), MB_ICONSTOP | MB_OK);
    return false;
}
