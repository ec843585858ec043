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
    std::vector<std::string> models;         // names of the models whose files were not written
    std::vector<std::string> set_aside;      // paths of files of deleted models not set aside
    std::vector<std::string> not_dropped;    // paths of files Cancel could not set aside
    bool folder = false;                     // the change of the folder failed
    std::vector<std::string> reasons;        // what the reports of the failures said
    bool any() const {
        return index || !models.empty() || !set_aside.empty() || !not_dropped.empty() || folder;
    }
};

// Writes models.dat and the file of every model, and sets aside, with the folder's
// backup step, the file of each model deleted or renamed since the last save (ASCII
// letter case ignored; a file whose name a model of the table now bears is copied to
// its backup name, since that model's file takes its place): one change of the folder
// (FolderCommit.h), all of it or, when any part cannot be written, nothing. The names of
// the models without points go to `without_points`.
SaveFailures save_all_models(std::vector<std::string>& without_points);

// What the save of a phase or point list came to.
enum class ListSave {
    Saved,   // the model's file holds the model
    Held,    // not written: the file of its name is still another model's (a model
             // deleted or renamed in the model list, until the model list saves); the
             // edits stay in the table for the model list's Return or Apply
    Failed,  // nothing was written
};
// Apply and Return of a phase or point list: writes the file of the model at
// current_model, as one change of the folder, into the file of its old name while its
// rename is not saved (see note_renamed_model); when it was written its contents become
// what the model list's Cancel puts back. Never writes the file of another model: a
// model that took the name of a deleted or renamed one is held. Tells the person of a
// hold or a failure in a message box. A Return (`returning`) whose save failed holds
// the edits as well, so that the list can be left with them: the box says why and
// where they wait, and the answer is Held.
ListSave save_current_model(bool returning);

// A model deleted in the model list, whose file the next save of every model sets aside.
void note_deleted_model(const char (&name)[NAME_SIZE]);
// A model renamed in the model list: until the model list's next save the files know
// it by its old name, and that save sets the old file aside.
void note_renamed_model(const char (&old_name)[NAME_SIZE], const char (&new_name)[NAME_SIZE]);
// Forgets the deleted and renamed models and the files the lists wrote: the table they
// were edited in is given up.
void forget_deleted_models();

// Cancel of the model list: sets aside, as one change of the folder, the file of each
// model that a phase or point list saved since the model list's last save and that the
// table backup does not hold (a model added, or copied, in this run), so that what the
// next start reads is what Cancel puts back. When one cannot be set aside none is, and
// each is named in `not_dropped`.
SaveFailures set_aside_files_cancel_drops();

// True when nothing failed; else shows one message box that names every file the save
// could not write or set aside and why, says that the edits are kept (`held`: and wait
// for the model list's save), and returns false.
bool tell_save_failures(const SaveFailures& failures, bool held = false);
// Cancel's message box, when it could not put back a file (`not_dropped`): each file,
// where it stays, and why. Nothing when there is none.
void tell_cancel_failures(const SaveFailures& failures);
