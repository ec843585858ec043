#include "ScanFileInput.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "ScanFileProblem.h"
#include "TKExceptions.h"

namespace KORV {

namespace {

constexpr const char* kNotRegular = "not a regular file";

// Every event of the open file that may come with other contents: a write
// or truncation, a change of its status or times, the end of a writer's use.
constexpr std::uint32_t kChangeEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A non-blocking change notification of the file open as `fd`, watched
// through its descriptor so that it is the open file whatever its name does
// meanwhile; -1 when the system gives none (no room for another, no /proc).
int watchOpenFile(int fd) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) {
        return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::inotify_add_watch(watch, self.c_str(), kChangeEvents) < 0) {
        ::close(watch);
        return -1;
    }
    return watch;
}

}  // namespace

ScanFileInput::ScanFileInput(const std::string& fileName, ScanFileProblem* problem)
    : name_(fileName) {
    // Non-blocking, so that opening a fifo does not wait for a writer; the
    // descriptor is refused below unless it is a regular file.
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        if (problem != nullptr) {
            problem->note(ScanFileProblem::Step::kOpen, fileName, std::strerror(errno));
        }
        throw ETransFileOpenFailed();
    }
    // Watched before the first look at its status: a change after that look
    // is either in the status or told by the notification.
    watch_ = watchOpenFile(fd_);
    struct stat status {};
    const char* reason = nullptr;
    if (::fstat(fd_, &status) != 0) {
        reason = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        reason = std::strerror(EISDIR);
    } else if (!S_ISREG(status.st_mode)) {
        reason = kNotRegular;
    } else if (status.st_size < 0 ||
               static_cast<std::uint64_t>(status.st_size) > static_cast<std::uint64_t>(SIZE_MAX)) {
        reason = std::strerror(EFBIG);
    }
    if (reason != nullptr) {
        if (problem != nullptr) {
            problem->note(ScanFileProblem::Step::kOpen, fileName, reason);
        }
        if (watch_ >= 0) {
            ::close(watch_);
        }
        ::close(fd_);
        throw ETransFileOpenFailed();
    }
    size_ = static_cast<std::size_t>(status.st_size);
    modified_ = status.st_mtim;
    statusChanged_ = status.st_ctim;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

ScanFileInput::~ScanFileInput() {
    if (watch_ >= 0) {
        ::close(watch_);
    }
    ::close(fd_);
}

bool ScanFileInput::readAt(std::size_t offset, void* into, std::size_t length, int* error) const {
    auto* at = static_cast<unsigned char*>(into);
    while (length > 0) {
        if (offset > static_cast<std::size_t>(INT64_MAX)) {
            if (error != nullptr) {
                *error = EOVERFLOW;
            }
            return false;
        }
        const ssize_t n = ::pread(fd_, at, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (error != nullptr) {
                *error = n < 0 ? errno : 0;
            }
            return false;
        }
        at += n;
        offset += static_cast<std::size_t>(n);
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ScanFileInput::notifiedChange() const {
    if (watch_ < 0) {
        return false;
    }
    // Any event at all, an overflow of the queue included, is a change; the
    // events themselves are not needed.
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t n = ::read(watch_, events, sizeof events);
        if (n > 0) {
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return false;  // EAGAIN: nothing happened
    }
}

bool ScanFileInput::unchanged() const {
    if (changed_.load(std::memory_order_acquire)) {
        return false;
    }
    struct stat status {};
    const bool same = !notifiedChange() && ::fstat(fd_, &status) == 0 && status.st_size >= 0 &&
                      static_cast<std::uint64_t>(status.st_size) == size_ &&
                      sameTime(status.st_mtim, modified_) &&
                      sameTime(status.st_ctim, statusChanged_);
    if (!same) {
        changed_.store(true, std::memory_order_release);
    }
    return same;
}

}  // namespace KORV
