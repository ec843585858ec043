/*
 * Backs the shared memory with a memfd that the first mapView creates and sizes to size_, then
 * maps each view from that one descriptor with MAP_SHARED, so all views reach the same pages. The
 * descriptor is kept until the object is destroyed.
 */
#include "posix/SharedMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace win32posix {

SharedMemory::~SharedMemory() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void* SharedMemory::mapView(std::uint64_t offset, std::size_t bytes, bool writable,
                            const std::string& label) {
    if (fd_ < 0) {
        int fd = ::memfd_create(label.c_str(), MFD_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        if (::ftruncate(fd, static_cast<off_t>(size_)) != 0) {
            // Saves errno across close so the caller sees the ftruncate failure, not anything
            // close might set.
            int error = errno;
            ::close(fd);
            errno = error;
            return nullptr;
        }
        fd_ = fd;
    }
    int protection = PROT_READ | (writable ? PROT_WRITE : 0);
    // Each call makes a separate mapping; with MAP_SHARED a write through one view is seen through
    // every other.
    void* base = ::mmap(nullptr, bytes, protection, MAP_SHARED, fd_, static_cast<off_t>(offset));
    return base == MAP_FAILED ? nullptr : base;
}

void SharedMemory::unmapView(void* base, std::size_t bytes) {
    ::munmap(base, bytes);
}

}  // namespace win32posix
