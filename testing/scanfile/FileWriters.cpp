/*
 * Puts a file under another process's hold, or times another process's open of it, or maps it
 * writable in this process. OtherWriter forks a child that opens the file, and maps it if asked.
 * The child sends one byte of success over a ready pipe, then blocks on a release pipe until
 * stop() closes the parent's end and reaps it. otherProcessOpenSeconds forks a child that times
 * its own open and writes a Report back while the parent runs `meanwhile`. SharedMapping maps the
 * whole file read-write and shared, so copyIn's bytes reach the file.
 */
#include "FileWriters.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace korvtest {

namespace {

std::string reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Reads `bytes` bytes from `fd`, or fewer when it closes first.
std::size_t readAll(int fd, void* into, std::size_t bytes) {
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::read(fd, static_cast<char*>(into) + got, bytes - got);
        // A signal before any byte retries the read; zero (the writer closed) or any other error
        // stops the loop.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// What the other process of otherProcessOpenSeconds() tells.
struct Report {
    double seconds;
    int error;
};

}  // namespace

OtherWriter::OtherWriter(const std::string& path, Hold hold) {
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) {
        throw std::runtime_error(reason("cannot make a pipe"));
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error(reason("cannot fork"));
    }
    if (pid_ == 0) {
        // Only calls that are safe after a fork.
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct stat status {};
        // A file of zero size counts as failure, which also keeps the mmap length above zero.
        char ok = fd >= 0 && ::fstat(fd, &status) == 0 && status.st_size > 0 ? 1 : 0;
        if (ok != 0 && hold == Hold::kMappedWritable) {
            void* const mapped = ::mmap(nullptr, static_cast<std::size_t>(status.st_size),
                                        PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            // The mapping outlives its descriptor, so the child then holds the file only through
            // the mapping.
            ok = mapped != MAP_FAILED && ::close(fd) == 0 ? 1 : 0;
        }
        (void)!::write(ready[1], &ok, 1);
        char ignored = 0;
        // Returns when the parent closes release[1], since read then gives 0.
        while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char ok = 0;
    const std::size_t got = readAll(ready[0], &ok, 1);
    ::close(ready[0]);
    // The constructor throws here, so no destructor runs; stop() closes the release end and reaps
    // the child so none is left behind.
    if (got != 1 || ok != 1) {
        stop();
        throw std::runtime_error("the writer could not open or map " + path);
    }
}

OtherWriter::~OtherWriter() {
    stop();
}

void OtherWriter::stop() {
    // The -1 marks make stop() safe to call twice, as the destructor does after an explicit stop.
    if (release_ >= 0) {
        ::close(release_);
        release_ = -1;
    }
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

double otherProcessOpenSeconds(const std::string& path, int flags, int* error,
                               const std::function<void()>& meanwhile) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        throw std::runtime_error(reason("cannot make a pipe"));
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error(reason("cannot fork"));
    }
    if (pid == 0) {
        ::close(report[0]);
        timespec before {}, after {};
        ::clock_gettime(CLOCK_MONOTONIC, &before);
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
        ::clock_gettime(CLOCK_MONOTONIC, &after);
        // before {1 s, 900000000 ns} and after {2 s, 100000000 ns} give 1 + 1e-9 × −800000000 =
        // 0.2 seconds. A failed open gives −1 with its errno.
        const Report told{fd < 0 ? -1.0
                                 : double(after.tv_sec - before.tv_sec) +
                                       1e-9 * double(after.tv_nsec - before.tv_nsec),
                          fd < 0 ? errno : 0};
        (void)!::write(report[1], &told, sizeof told);
        ::_exit(0);
    }
    ::close(report[1]);
    // Runs while the child's open may still be blocked, for example to end a hold; the report is
    // read only afterwards.
    if (meanwhile) {
        meanwhile();
    }
    Report told{-1.0, 0};
    // A short read means the child died mid-write, so partly copied bytes are dropped; the result
    // is −1 with error 0, unlike a failed open.
    if (readAll(report[0], &told, sizeof told) != sizeof told) {
        told = Report{-1.0, 0};
    }
    ::close(report[0]);
    if (error != nullptr) {
        *error = told.error;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return told.seconds;
}

SharedMapping::SharedMapping(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct stat status {};
    // Only a non-empty file can be mapped.
    if (fd < 0 || ::fstat(fd, &status) != 0 || status.st_size <= 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error(reason("cannot open " + path + " for writing"));
    }
    size_ = static_cast<std::size_t>(status.st_size);
    bytes_ = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (bytes_ == MAP_FAILED) {
        bytes_ = nullptr;
        throw std::runtime_error(reason("cannot map " + path));
    }
}

SharedMapping::~SharedMapping() {
    if (bytes_ != nullptr) {
        ::munmap(bytes_, size_);
    }
}

void SharedMapping::copyIn(const std::string& bytes) {
    // Copies from offset 0 and leaves later bytes as they were; the mapping cannot grow the file.
    if (bytes.size() > size_) {
        throw std::invalid_argument("more bytes than the mapped file holds");
    }
    std::memcpy(bytes_, bytes.data(), bytes.size());
}

}  // namespace korvtest
