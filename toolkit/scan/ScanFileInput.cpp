/*
 * Opens a scan file read-only and keeps the descriptor for reads at given offsets. The constructor
 * accepts only regular files whose size fits size_t. Otherwise it notes the name and reason with
 * the problem sink, when one is given, closes the descriptor and throws. FileStamp records device,
 * inode, size and both timestamps: the stamp taken at open is kept, and unchanged() compares it
 * with a fresh fstat. readAt calls pread in a loop until the range is filled, retrying on EINTR
 * and reporting a shortened file with error 0.
 */
#include "ScanFileInput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "ScanFileProblem.h"
#include "TKExceptions.h"

namespace KORV {

namespace {

// Seconds and nanoseconds must both match.
bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool FileStamp::of(int fd, FileStamp& stamp) {
    struct stat status {};
    // On failure `stamp` is left as it was.
    if (::fstat(fd, &status) != 0) {
        return false;
    }
    stamp = of(status);
    return true;
}

FileStamp FileStamp::of(const struct stat& status) {
    return FileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim,
                     status.st_ctim};
}

bool FileStamp::operator==(const FileStamp& other) const {
    // The same device and inode alone is not enough: size and both times must also match.
    return sameFile(other) && size == other.size && sameTime(modified, other.modified) &&
           sameTime(statusChanged, other.statusChanged);
}

ScanFileInput::ScanFileInput(const std::string& fileName, ScanFileProblem* problem)
    : name_(fileName) {
    // Non-blocking, so that opening a fifo does not wait for a writer; the
    // descriptor is refused below unless it is a regular file.
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat status {};
    const char* reason = nullptr;
    // errno is turned into text right after the failing open or fstat, before another call can
    // change it.
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
        reason = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        reason = std::strerror(EISDIR);
    } else if (!S_ISREG(status.st_mode)) {
        reason = "not a regular file";
    } else if (status.st_size < 0 ||
               static_cast<std::uint64_t>(status.st_size) > static_cast<std::uint64_t>(SIZE_MAX)) {
        reason = std::strerror(EFBIG);
    }
    if (reason != nullptr) {
        if (problem != nullptr) {
            problem->note(ScanFileProblem::Step::kOpen, fileName, reason);
        }
        // The destructor does not run when the constructor throws, so the descriptor is closed
        // here.
        if (fd_ >= 0) {
            ::close(fd_);
        }
        throw ETransFileOpenFailed();
    }
    // The stamp is taken from the same fstat that passed the checks. The posix_fadvise result is
    // ignored, since it is only a hint.
    opened_ = FileStamp::of(status);
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

ScanFileInput::~ScanFileInput() {
    ::close(fd_);
}

bool ScanFileInput::readAt(std::size_t offset, void* into, std::size_t length, int* error) const {
    auto* at = static_cast<unsigned char*>(into);
    while (length > 0) {
        // pread takes a signed off_t, so a larger offset is refused as EOVERFLOW. The check is
        // repeated because the offset grows with each partial read.
        if (offset > static_cast<std::size_t>(INT64_MAX)) {
            if (error != nullptr) {
                *error = EOVERFLOW;
            }
            return false;
        }
        const ssize_t n = ::pread(fd_, at, length, static_cast<off_t>(offset));
        // Interrupted before any byte was read: the same range is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // n == 0 is end of file before `length` bytes, meaning the file is now shorter; error 0
        // marks that. Bytes already read remain in the buffer.
        if (n <= 0) {
            if (error != nullptr) {
                *error = n < 0 ? errno : 0;
            }
            return false;
        }
        // A partial read moves the buffer and the offset on, and the loop asks for the rest.
        at += n;
        offset += static_cast<std::size_t>(n);
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ScanFileInput::unchanged() const {
    FileStamp now;
    // Also false when fstat fails, so an unreadable stamp never counts as unchanged.
    return FileStamp::of(fd_, now) && now == opened_;
}

}  // namespace KORV
