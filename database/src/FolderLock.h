#pragma once

#include <sys/types.h>

#include <string>

// A model folder held through the folder itself: its directory opened read-only, with an
// exclusive, non-blocking lock (flock) on it. There is no lock file: nothing to delete, to
// be unreadable to another user, to be a FIFO or to need an inode. The kernel drops the
// lock of a process that ends, however it ends. Every spelling of the folder (a link to
// the root, a bind mount, "/./") opens the one directory, so they share the one lock.
struct FolderHandle {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

// Opens the directory at `path` (links followed); false, with errno, when it cannot.
bool open_folder(const std::string& path, FolderHandle& folder);
void close_folder(FolderHandle& folder);

enum class LockTaken {
    Yes,
    InUse,   // another process holds it
    Failed,  // errno tells why (a network file system may refuse a lock on a directory)
};
LockTaken lock_folder(const FolderHandle& folder);

bool same_folder(const FolderHandle& a, const FolderHandle& b);
// Whether `path` still names the directory `folder` (not moved away, nothing else put in
// its place).
bool names_folder(const std::string& path, const FolderHandle& folder);
