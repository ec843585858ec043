#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <ctime>
#include <string>

namespace KORV {

class ScanFileProblem;

// A scan file opened for reading. Its bytes are read by position, by any
// thread, into the caller's buffer: a file that another process cuts short
// meanwhile gives a short read, never a fault. Whether the file still is as it
// was when opened can be asked at any time, from any thread.
// The file is closed with the object.
class ScanFileInput {
  public:
    // Throws ETransFileOpenFailed when `fileName` is not a regular file
    // (missing, a directory, a device, an empty name) or cannot be opened;
    // the name and the reason are noted in `problem` first, when given.
    explicit ScanFileInput(const std::string& fileName, ScanFileProblem* problem = nullptr);
    ~ScanFileInput();

    ScanFileInput(const ScanFileInput&) = delete;
    ScanFileInput& operator=(const ScanFileInput&) = delete;

    const std::string& name() const { return name_; }
    // The size when the file was opened.
    std::size_t size() const { return size_; }

    // Reads the bytes [offset, offset + length) into `into`; false when fewer
    // could be read (the file has shrunk) or the read failed. `error` then
    // gets the system's error number, or 0 for a file that has shrunk.
    bool readAt(std::size_t offset, void* into, std::size_t length, int* error = nullptr) const;

    // Whether nothing has changed the file since it was opened: no write,
    // truncation or change of its status was told by the system's change
    // notification (where the system gives one), and its size, modification
    // time and status-change time are as they were. A writer may put the
    // modification time back, never the status-change time. Once a change
    // is seen, the file stays changed.
    bool unchanged() const;

  private:
    bool notifiedChange() const;

    std::string name_;
    int fd_ = -1;
    int watch_ = -1;  // the change notification of the open file; -1 without one
    std::size_t size_ = 0;
    timespec modified_{};
    timespec statusChanged_{};
    mutable std::atomic<bool> changed_{false};
};

}  // namespace KORV
