/*
 * Writes a replacement under a fresh temporary name beside the target and renames it over the
 * target only after fsync and close succeed; a failure or destruction before commit unlinks the
 * temporary file.
 */
#include "FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

// Shared by all threads of the process, so concurrent opens never draw the same suffix.
std::atomic<unsigned> g_serial{0};

}  // namespace

bool write_all(int fd, const char* data, std::size_t size) {
    return transfer_all(size,
                        [&](std::size_t done) { return ::write(fd, data + done, size - done); });
}

FileReplacement::~FileReplacement() {
    discard();
}

bool FileReplacement::open(const std::string& path, mode_t mode) {
    discard();
    path_ = path;
    // A name no other writer uses: the process and a serial; O_EXCL settles a clash
    // with a file left by an earlier process of the same number.
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary_ = path + ".tmp" + std::to_string(::getpid()) + "-" +
                     std::to_string(g_serial.fetch_add(1));
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            return true;
        }
        // Only a name clash is retried, at most 16 times; any other error ends the attempt.
        if (errno != EEXIST) {
            break;
        }
    }
    temporary_.clear();
    return false;
}

bool FileReplacement::set_mode(mode_t mode) {
    return fd_ >= 0 && ::fchmod(fd_, mode) == 0;
}

bool FileReplacement::commit() {
    if (fd_ < 0) {
        return false;
    }
    const bool synced = ::fsync(fd_) == 0;
    const int fd = fd_;
    // fd_ is cleared before closing so discard never closes the descriptor a second time.
    fd_ = -1;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        discard();
        return false;
    }
    // Clearing the name keeps the destructor's discard from unlinking the file now at path.
    temporary_.clear();
    return true;
}

void FileReplacement::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}
