// Anonymous shared memory of a fixed size whose views alias the same pages.
//
// The pages are reserved on first use and zero-filled by the kernel; each view is a
// mapping of its own, so unmapping one view leaves the others valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace win32posix {

class SharedMemory {
  public:
    explicit SharedMemory(std::uint64_t size) : size_(size) {}
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    std::uint64_t size() const { return size_; }
    // Maps bytes from offset; null with errno set on failure. The backing memory is
    // created on the first call.
    void* mapView(std::uint64_t offset, std::size_t bytes, bool writable, const std::string& label);
    static void unmapView(void* base, std::size_t bytes);

  private:
    std::uint64_t size_;
    int fd_ = -1;
};

}  // namespace win32posix
