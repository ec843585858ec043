#include "ScanFileMap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "TKExceptions.h"

namespace KORV {

namespace {

// Closes the descriptor however the constructor leaves.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

ScanFileMap::ScanFileMap(const std::string& fileName) {
    if (fileName.empty()) {
        throw ETransFileOpenFailed();
    }
    // Non-blocking, so that opening a fifo does not wait for a writer; the
    // descriptor is refused below unless it is a regular file.
    const Descriptor file{::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    struct stat status {};
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size < 0 ||
        static_cast<std::uint64_t>(status.st_size) > static_cast<std::uint64_t>(SIZE_MAX)) {
        throw ETransFileOpenFailed();
    }
    size_ = static_cast<std::size_t>(status.st_size);
    if (size_ == 0) {
        return;
    }
    void* const mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (mapped == MAP_FAILED) {
        throw ETransFileOpenFailed();
    }
    ::madvise(mapped, size_, MADV_SEQUENTIAL);
    data_ = static_cast<const unsigned char*>(mapped);
}

ScanFileMap::~ScanFileMap() {
    if (data_ != nullptr) {
        ::munmap(const_cast<unsigned char*>(data_), size_);
    }
}

void ScanFileMap::release(std::size_t offset, std::size_t length) const {
    if (data_ == nullptr || offset >= size_) {
        return;
    }
    if (length > size_ - offset) {
        length = size_ - offset;
    }
    // Whole pages inside the range only: the pages at its ends may hold bytes
    // of a neighbour still being read.
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data_ + offset);
    const std::uintptr_t end = begin + length;
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = end / page * page;
    if (first < last) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

}  // namespace KORV
