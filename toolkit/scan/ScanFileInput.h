#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace KORV {

// A scan file opened for binary reading, read in blocks. Knows how many bytes
// are left, so that sizes taken from the file can be checked before anything
// is allocated by them. The file is closed when the object goes.
class ScanFileInput {
  public:
    // Throws ETransFileOpenFailed when `fileName` is not a regular file (missing,
    // a directory, a device, an empty name) or cannot be opened for reading.
    explicit ScanFileInput(const std::string& fileName);

    ScanFileInput(const ScanFileInput&) = delete;
    ScanFileInput& operator=(const ScanFileInput&) = delete;

    // Reads up to `size` bytes into `buffer`; returns how many were read, fewer
    // only at the end of the file.
    std::size_t read(void* buffer, std::size_t size);

    // Bytes between the current position and the end of the file as it was
    // when opened.
    std::uint64_t remaining() const { return size_ - position_; }

  private:
    std::filebuf file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

}  // namespace KORV
