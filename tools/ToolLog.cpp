#include "ToolLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ToolWrite.h"

namespace KORV {

ToolLog::Buffer::Buffer() {
    setp(data_, data_ + sizeof data_);
}

ToolLog::Buffer::~Buffer() {
    close();
}

bool ToolLog::Buffer::open(const std::string& path) {
    // O_NONBLOCK only for the open: a FIFO without a reader fails with ENXIO
    // instead of waiting for one. The writes then block as usual.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        failed(errno);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        failed(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void ToolLog::Buffer::empty() {
    if (fd_ < 0) {
        return;
    }
    // What O_TRUNC would do. A file that cannot be told apart is emptied too:
    // only a regular file can be, so anything else then counts as a log that
    // cannot be opened, and its old contents stay.
    struct stat status {};
    if (::fstat(fd_, &status) == 0 && !(S_ISREG(status.st_mode) && status.st_size > 0)) {
        return;
    }
    while (::ftruncate(fd_, 0) != 0) {
        if (errno != EINTR) {
            failed(errno);
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

void ToolLog::Buffer::failed(int number) {
    if (error_ == 0) {
        error_ = number != 0 ? number : EIO;
    }
}

bool ToolLog::Buffer::drain() {
    const char* data = pbase();
    std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    setp(data_, data_ + sizeof data_);
    if (fd_ < 0) {
        return size == 0;
    }
    const int error = writeAll(fd_, data, size);
    if (error != 0) {
        failed(error);
        return false;
    }
    return true;
}

ToolLog::Buffer::int_type ToolLog::Buffer::overflow(int_type c) {
    if (!drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int ToolLog::Buffer::sync() {
    return drain() ? 0 : -1;
}

bool ToolLog::Buffer::close() {
    if (fd_ < 0) {
        return false;
    }
    const bool drained = drain();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        failed(errno);
        return false;
    }
    return drained;
}

ToolLog::ToolLog(const std::string& path) : std::ostream(nullptr) {
    rdbuf(&buffer_);
    if (!buffer_.open(path)) {
        setstate(std::ios::badbit);
    }
}

ToolLog::~ToolLog() {
    buffer_.close();
}

void ToolLog::empty() {
    buffer_.empty();
}

bool ToolLog::close() {
    const bool closed = buffer_.close();
    if (!closed) {
        setstate(std::ios::badbit);
    }
    return closed;
}

}  // namespace KORV
