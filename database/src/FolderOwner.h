#pragma once

#include <string>

#include "ErrorCode.h"
#include "FolderLock.h"

// One owner per model folder ("config" or "data" below the root folder), among every
// process: whoever changes the folder holds an exclusive lock (flock) on its lock file
// (FOLDER_LOCK_NAME). The task takes it at its initialisation of the folder and holds it
// until DB_TERMINATE; a change or a recovery without it takes it for its own span. A
// folder held by another task or program is refused: reported, nothing read or written.
// The lock file is there while the folder is held: its owner removes it as it lets the
// folder go. The kernel drops the lock of a process that ends, however it ends; a lock
// file left then is taken by the next owner.

// The task takes the folder until release_folders: 0; or 3006, reported ("the model
// folder ... is in use ..."), when another task or program holds it. A folder refused so takes
// no change of the task (FolderClaim answers 3000) until it is taken or the task ends. A folder whose
// lock file cannot be made (a missing or read-only folder) takes no change, so it is
// not locked (and asked again at the next change).
ErrorCode own_folder(const char* folder);
// The task lets every folder it took go.
void release_folders();

// The folder for one change or recovery: the task's hold, or a lock of its own, released
// with it. result() is 0, or the refusal's code (3000, reported).
class FolderClaim {
  public:
    explicit FolderClaim(const char* folder);
    ~FolderClaim();
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

    ErrorCode result() const { return result_; }

  private:
    std::string path_;
    ErrorCode result_ = 0;
    bool claimed_ = false;
};
