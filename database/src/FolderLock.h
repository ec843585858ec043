#pragma once

#include <string>

// The exclusive lock (flock) on the lock file of a model folder, among every process. The
// file is made when it is missing and removed by its holder as it lets the lock go, so
// that a folder nobody holds has none; one that a dead holder left is taken as it is.
// FolderOwner.h holds it for the database task; modelconfig asks with it whether the
// folder is free before it starts.

constexpr const char* FOLDER_LOCK_NAME = "models.lock";

enum class LockTaken {
    Yes,     // `fd` holds the lock
    NoLock,  // the lock file cannot be made: the folder is missing or read-only, so no
             // change can be made there
    InUse,   // another holds it
    Failed,  // errno tells why
};

LockTaken take_lock_file(const std::string& path, int& fd);
// Removes the lock file while it is locked, then lets the lock go: whoever opened it
// meanwhile finds, once it has the lock, that the name is no longer its file, and opens
// again.
void release_lock_file(const std::string& path, int fd);
