#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>

namespace KORV {

// A scan file opened for reading. Its bytes are read by position, by any
// thread, into the caller's buffer: a file that another process cuts short
// meanwhile gives a short read, never a fault. Whether the file still is as it
// was when opened (its size and its modification time) can be asked at any
// time. The file is closed with the object.
class ScanFileInput {
  public:
    // Throws ETransFileOpenFailed when `fileName` is not a regular file (missing,
    // a directory, a device, an empty name) or cannot be opened.
    explicit ScanFileInput(const std::string& fileName);
    ~ScanFileInput();

    ScanFileInput(const ScanFileInput&) = delete;
    ScanFileInput& operator=(const ScanFileInput&) = delete;

    // The size when the file was opened.
    std::size_t size() const { return size_; }

    // Reads the bytes [offset, offset + length) into `into`; false when fewer
    // could be read (the file has shrunk) or the read failed.
    bool readAt(std::size_t offset, void* into, std::size_t length) const;

    // Whether the file has kept its size and modification time since it was
    // opened, as far as the file system's clock tells (a write within the
    // same clock tick as the last one before the open is not seen).
    bool unchanged() const;

  private:
    int fd_ = -1;
    std::size_t size_ = 0;
    timespec modified_{};
};

}  // namespace KORV
