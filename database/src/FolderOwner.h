#pragma once

#include <string>

#include "ErrorCode.h"
#include "FolderLock.h"

// One owner per model folder ("config" or "data" below the root folder), among every
// process: whoever changes the folder holds the exclusive lock on its directory
// (FolderLock.h). The task takes it at its initialisation of the folder and holds it
// until DB_TERMINATE; a change or a recovery without it takes it for its own span. A
// folder held by another task or program is refused: reported, nothing read or written.
// Every file step of the holder goes through the directory it holds, never through the
// path again.

// The task takes the folder until release_folders: 0; or 3006, reported, when another
// task or program holds it ("the model folder ... is in use ...") or the lock cannot be
// taken at all (the system's reason). A folder refused so takes no change of the task
// (FolderClaim answers 3000) until it is taken or the task ends. A missing folder is not
// taken: the reader of the folder reports it.
ErrorCode own_folder(const char* folder);
// The task lets every folder it took go.
void release_folders();

// The folder for one change or recovery: the task's hold, or a lock of its own, released
// with it. result() is 0, or the refusal's code (3000, reported); also when the path no
// longer names the directory the task took (moved away, another put in its place).
class FolderClaim {
  public:
    explicit FolderClaim(const char* folder);
    ~FolderClaim();
    FolderClaim(const FolderClaim&) = delete;
    FolderClaim& operator=(const FolderClaim&) = delete;

    ErrorCode result() const { return result_; }
    // The held directory, for openat, renameat ...; -1 unless result() is 0.
    int dir() const;

  private:
    struct FolderHold* hold_ = nullptr;
    ErrorCode result_ = 0;
};
