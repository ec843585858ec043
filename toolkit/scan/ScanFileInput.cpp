#include "ScanFileInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "TKExceptions.h"

namespace KORV {

ScanFileInput::ScanFileInput(const std::string& fileName) {
    if (fileName.empty()) {
        throw ETransFileOpenFailed();
    }
    // Non-blocking, so that opening a fifo does not wait for a writer; the
    // descriptor is refused below unless it is a regular file.
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<std::uint64_t>(status.st_size) > static_cast<std::uint64_t>(SIZE_MAX)) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        throw ETransFileOpenFailed();
    }
    size_ = static_cast<std::size_t>(status.st_size);
    modified_ = status.st_mtim;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

ScanFileInput::~ScanFileInput() {
    ::close(fd_);
}

bool ScanFileInput::readAt(std::size_t offset, void* into, std::size_t length) const {
    auto* at = static_cast<unsigned char*>(into);
    while (length > 0) {
        if (offset > static_cast<std::size_t>(INT64_MAX)) {
            return false;
        }
        const ssize_t n = ::pread(fd_, at, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        at += n;
        offset += static_cast<std::size_t>(n);
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ScanFileInput::unchanged() const {
    struct stat status {};
    return ::fstat(fd_, &status) == 0 && status.st_size >= 0 &&
           static_cast<std::uint64_t>(status.st_size) == size_ &&
           status.st_mtim.tv_sec == modified_.tv_sec && status.st_mtim.tv_nsec == modified_.tv_nsec;
}

}  // namespace KORV
