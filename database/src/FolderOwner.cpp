#include "FolderOwner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "ErrorReporter.h"
#include "ModelPaths.h"

namespace {

// The lock files this process holds, by path: the task's holds and the claims of the
// changes under way. Two locks of one process on one file would refuse each other.
struct Hold {
    int fd = -1;
    bool owned = false;
    int claims = 0;
};

std::mutex g_mutex;
std::map<std::string, Hold> g_holds;

// The lock file goes while it is locked, then the lock: whoever opened it meanwhile finds,
// once it has the lock, that the name is no longer its file, and tries again.
void drop(std::map<std::string, Hold>::iterator hold) {
    ::unlink(hold->first.c_str());
    ::close(hold->second.fd);
    g_holds.erase(hold);
}

bool same_file(int fd, const std::string& path) {
    struct stat open_file;
    struct stat named;
    return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// NoLock: the folder cannot take a change (missing, read-only), so nothing of it can be
// lost; it is asked again at the next claim.
enum class Taken { Yes, NoLock, InUse, Failed };

// Takes the lock of the file at `path` into `hold`; errno tells why it failed.
Taken take_lock(const std::string& path, Hold& hold) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS) {
                return Taken::NoLock;
            }
            return Taken::Failed;
        }
        int result;
        do {
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return error == EWOULDBLOCK ? Taken::InUse : Taken::Failed;
        }
        if (same_file(fd, path)) {
            hold.fd = fd;
            return Taken::Yes;
        }
        ::close(fd);  // its owner removed it as it let it go: the name is another file now
    }
}

ErrorCode report_refusal(ErrorCode code, const char* folder, const std::string& path, Taken taken,
                         int error) {
    const std::string folder_path = folder_file_path(folder, "");
    if (taken == Taken::InUse) {
        return report_error(code, __FILE__, __LINE__,
                            "the model folder %s is in use by another task or program; close it "
                            "there first (nothing was read or written here)",
                            folder_path.c_str());
    }
    return report_error(code, __FILE__, __LINE__,
                        "can't lock %s (%s): the model folder %s is neither read nor written",
                        path.c_str(), std::strerror(error), folder_path.c_str());
}

}  // namespace

ErrorCode own_folder(const char* folder) {
    const std::string path = folder_file_path(folder, FOLDER_LOCK_NAME);
    const std::lock_guard<std::mutex> lock(g_mutex);
    auto found = g_holds.find(path);
    if (found == g_holds.end()) {
        Hold hold;
        const Taken taken = take_lock(path, hold);
        if (taken == Taken::NoLock) {
            return no_error();
        }
        if (taken != Taken::Yes) {
            return report_refusal(DATABASE_ERROR, folder, path, taken, errno);
        }
        found = g_holds.emplace(path, hold).first;
    }
    found->second.owned = true;
    return no_error();
}

void release_folders() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    for (auto hold = g_holds.begin(); hold != g_holds.end();) {
        hold->second.owned = false;
        if (hold->second.claims == 0) {
            drop(hold++);
        } else {
            ++hold;
        }
    }
}

FolderClaim::FolderClaim(const char* folder) : path_(folder_file_path(folder, FOLDER_LOCK_NAME)) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    auto found = g_holds.find(path_);
    if (found == g_holds.end()) {
        Hold hold;
        const Taken taken = take_lock(path_, hold);
        if (taken == Taken::NoLock) {
            return;
        }
        if (taken != Taken::Yes) {
            result_ = report_refusal(FILE_IO_ERROR, folder, path_, taken, errno);
            return;
        }
        found = g_holds.emplace(path_, hold).first;
    }
    ++found->second.claims;
    claimed_ = true;
}

FolderClaim::~FolderClaim() {
    if (!claimed_) {
        return;
    }
    const std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = g_holds.find(path_);
    if (found != g_holds.end() && --found->second.claims == 0 && !found->second.owned) {
        drop(found);
    }
}
