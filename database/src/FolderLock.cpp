/*
 * Opens a model folder's directory into a handle that records its device and inode, takes a
 * non-blocking exclusive flock on it, and compares handles and paths by that device and inode
 * pair, so every spelling of one directory counts as one folder.
 */
#include "FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool open_folder(const std::string& path, FolderHandle& folder) {
    // Emptied first, so a failed open leaves fd -1, which close_folder skips.
    folder = FolderHandle{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat state;
    if (::fstat(fd, &state) != 0) {
        // close may change errno, so the fstat error is kept for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    folder = FolderHandle{fd, state.st_dev, state.st_ino};
    return true;
}

void close_folder(FolderHandle& folder) {
    if (folder.fd >= 0) {
        ::close(folder.fd);
    }
    folder = FolderHandle{};
}

LockTaken lock_folder(const FolderHandle& folder) {
    int result;
    do {
        result = ::flock(folder.fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return LockTaken::Yes;
    }
    return errno == EWOULDBLOCK ? LockTaken::InUse : LockTaken::Failed;
}

bool same_folder(const FolderHandle& a, const FolderHandle& b) {
    return a.device == b.device && a.inode == b.inode;
}

bool names_folder(const std::string& path, const FolderHandle& folder) {
    struct stat state;
    return ::stat(path.c_str(), &state) == 0 && S_ISDIR(state.st_mode) &&
           state.st_dev == folder.device && state.st_ino == folder.inode;
}
