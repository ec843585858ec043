#pragma once

#include <string>
#include <vector>

#include "ModelRecords.h"

// The saves of the configuration's list dialogs to "config", and what a user is told of
// one that failed. Each save runs under the table lock as one step; the files it could
// not write are reported through the error channel by the operations it calls and named
// here, so that the dialog can tell the user and keep what was typed.

struct SaveFailures {
    bool index = false;                      // models.dat
    std::vector<std::string> models;         // model files not written
    std::vector<std::string> set_aside;      // files of deleted models not set aside
    std::vector<std::string> not_dropped;    // files Cancel could not set aside
    bool folder = false;                     // the change of the folder failed
    bool any() const {
        return index || !models.empty() || !set_aside.empty() || !not_dropped.empty() || folder;
    }
};

// Writes models.dat and the file of every model, and sets aside, with the folder's
// backup step, the file of each model deleted or renamed since the last save that no
// model of the table now names (ASCII letter case ignored): one change of the folder
// (FolderCommit.h), all of it or, when any part cannot be written, nothing. The names of
// the models without points go to `without_points`.
SaveFailures save_all_models(std::vector<std::string>& without_points);

// Writes the file of the model in the slot, as one change of the folder: into the file
// of its old name while its rename is not saved (see note_renamed_model); a model that
// took the old name of a renamed one is not written until the model list saves.
SaveFailures save_model(int slot);

// A model deleted in the model list, whose file the next save of every model sets aside.
void note_deleted_model(const char (&name)[NAME_SIZE]);
// A model renamed in the model list: until the model list's next save the files know
// it by its old name, and that save sets the old file aside.
void note_renamed_model(const char (&old_name)[NAME_SIZE], const char (&new_name)[NAME_SIZE]);
// The name under which the files know the model of that name: the name it had before a
// rename that the model list has not saved yet, else its own.
std::string saved_name_of(const char (&name)[NAME_SIZE]);
// Forgets the deleted and renamed models and the files the lists wrote: the table they
// were edited in is given up.
void forget_deleted_models();

// Cancel of the model list: sets aside, as one change of the folder, the file of each
// model that a phase or point list saved since the model list's last save and that the
// table backup does not hold (a model added, or copied, in this run), so that what the
// next start reads is what Cancel puts back. Nothing is set aside when one cannot be.
SaveFailures set_aside_files_cancel_drops();

// Return of a phase or point list: writes the file of the model at current_model and,
// when it was written, makes its contents what the model list's Cancel puts back. True
// when nothing failed; else the user was told (see tell_save_failures).
bool save_current_model_on_return();

// True when nothing failed; else shows one message box that names every file the save
// (or, `cancelling`, the Cancel) could not write or set aside, and returns false.
bool tell_save_failures(const SaveFailures& failures, bool cancelling = false);
