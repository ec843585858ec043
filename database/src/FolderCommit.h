#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "ErrorCode.h"

// One change of a model folder ("config" or "data" below the root folder) made as one
// step: new whole contents for files of the folder, and files set aside under their
// backup names. Whatever stops the change (the process ended, the power cut, a full
// disk), the folder is found as before it or as after it once recover_folder has run,
// and no file of the change is left behind.
//
// How: each new content goes to a file of its own in the folder's commit folder
// (COMMIT_FOLDER_NAME), synced; then the journal, which lists every step (each new file
// with its size and checksum) and ends in an end record with its own, is written and
// synced beside them, and renamed to its final name: that rename, synced, is the
// commit. After it each step is made (a new file renamed over the old one, a file
// renamed to its backup name), the folder is synced, and the commit folder is removed.
// recover_folder makes the steps of a committed journal again (each one only when it is
// still to be made) and removes the commit folder; a commit folder without a committed
// journal is removed, which leaves the folder as before. A journal that is damaged,
// names a file no save writes, or whose new files are not as it gives them is kept for
// a person, and nothing is changed.
//
// Every step goes through the directory the folder's claim holds (FolderOwner.h).
//
// A file is named by its name within the folder. A set-aside never names a file that
// the same change writes.
class FolderCommit {
  public:
    explicit FolderCommit(const char* folder) : folder_(folder) {}

    // The file gets `content`, with exactly `mode` when `exact_mode`, else with the mode a
    // new file gets from `mode` (less the umask).
    void write(const std::string& file_name, std::string content, mode_t mode,
               bool exact_mode = true);
    // The file, when it is there, becomes `backup_name`, replacing an older file of
    // that name.
    void set_aside(const std::string& file_name, const std::string& backup_name);
    bool empty() const { return writes_.empty() && set_asides_.empty(); }

    // Makes the change. 0; or 3000, reported, and then the folder is as before. A step
    // that fails after the commit is reported and made by the next recover_folder: the
    // change counts as made.
    ErrorCode commit();

  private:
    struct Write {
        std::string file_name;
        std::string content;
        mode_t mode;
        bool exact_mode;
    };
    struct SetAside {
        std::string file_name;
        std::string backup_name;
    };

    std::string folder_;
    std::vector<Write> writes_;
    std::vector<SetAside> set_asides_;
};

// The folder of a change in progress, within the model folder.
constexpr const char* COMMIT_FOLDER_NAME = "models.commit";

// Ends a change that a stop interrupted: a committed one is completed, any other undone;
// the commit folder is removed. 0 when there was none or it is ended; 3000 (reported)
// when a committed change could not be completed: the folder must not be read then.
ErrorCode recover_folder(const char* folder);

class FolderClaim;

// A rename within the folder that `claim` holds, through its directory: a step of the
// hook (Rename). False, with errno, when it fails.
bool rename_in_folder(const FolderClaim& claim, const char* folder, const std::string& from,
                      const std::string& to);
// Syncs the folder that `claim` holds, so that what was renamed in it survives a power
// cut: 0, or 3000, reported. A step of the hook (SyncFolder).
ErrorCode sync_model_folder(const FolderClaim& claim, const char* folder);

// The file steps of a change, for tests that stop a change or fail it just before each.
enum class CommitStep {
    MakeFolder,
    Create,
    SetMode,
    Write,
    Sync,
    Close,
    SyncFolder,
    Rename,
    Remove,
    RemoveFolder,
};
// What the hook answers for a step: go on, fail the step with an errno value, or stop
// here, as an ended process would: no further step of any change is made. A sync may
// also be skipped (taken as made), for tests that need the order of the steps and not
// their durability.
struct CommitStepAnswer {
    enum Kind { Go, Fail, Stop, SkipSync } kind = Go;
    int error = 0;
};
using CommitStepHook = CommitStepAnswer (*)(CommitStep step, const std::string& path);
// Null for none (the default).
void set_commit_step_hook(CommitStepHook hook);
