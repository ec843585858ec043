#pragma once

#include <cstddef>
#include <string>

namespace KORV {

// A scan file mapped read-only into memory, so that its records are decoded
// where they lie. The mapping goes with the object.
class ScanFileMap {
  public:
    // Throws ETransFileOpenFailed when `fileName` is not a regular file (missing,
    // a directory, a device, an empty name) or cannot be opened and mapped.
    explicit ScanFileMap(const std::string& fileName);
    ~ScanFileMap();

    ScanFileMap(const ScanFileMap&) = delete;
    ScanFileMap& operator=(const ScanFileMap&) = delete;

    // The file's bytes as they were when it was opened; null when it is empty.
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

    // Tells the system that the bytes [offset, offset + length) are not needed
    // any more, so that their pages leave memory; reading them again still
    // gives the same bytes.
    void release(std::size_t offset, std::size_t length) const;

  private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace KORV
