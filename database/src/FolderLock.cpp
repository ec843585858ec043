#include "FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool same_file(int fd, const std::string& path) {
    struct stat open_file;
    struct stat named;
    return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

LockTaken take_lock_file(const std::string& path, int& fd) {
    for (;;) {
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS) {
                return LockTaken::NoLock;
            }
            return LockTaken::Failed;
        }
        int result;
        do {
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            ::close(fd);
            fd = -1;
            errno = error;
            return error == EWOULDBLOCK ? LockTaken::InUse : LockTaken::Failed;
        }
        if (same_file(fd, path)) {
            return LockTaken::Yes;
        }
        ::close(fd);  // its holder removed it as it let it go: the name is another file now
    }
}

void release_lock_file(const std::string& path, int fd) {
    ::unlink(path.c_str());
    ::close(fd);
}
