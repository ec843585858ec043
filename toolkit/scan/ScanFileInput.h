#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace KORV {

class ScanFileProblem;

// What an open file is and how it stood at one look: its device and inode,
// its size, its modification time and its status-change time. A writer may
// put the modification time back, never the status-change time.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec statusChanged{};

    // The stamp of the file open as `fd`; false when the system tells none.
    static bool of(int fd, FileStamp& stamp);
    static FileStamp of(const struct stat& status);
    // Whether the two are one file (device and inode).
    bool sameFile(const FileStamp& other) const {
        return device == other.device && inode == other.inode;
    }
    // Whether the two are one file as it stood at both looks.
    bool operator==(const FileStamp& other) const;
};

// A scan file opened for reading. Its bytes are read by position, by any
// thread, into the caller's buffer: a file that another process cuts short
// meanwhile gives a short read, never a fault. Whether the file still stands
// as at its open can be asked at any time, from any thread: one look at its
// stamp, compared with the one taken at the open. The file is closed with the
// object; nothing of it is kept beyond the object.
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
    // The stamp taken at the open.
    const FileStamp& opened() const { return opened_; }
    // The size when the file was opened.
    std::size_t size() const { return static_cast<std::size_t>(opened_.size); }

    // Reads the bytes [offset, offset + length) into `into`; false when fewer
    // could be read (the file has shrunk) or the read failed. `error` then
    // gets the system's error number, or 0 for a file that has shrunk.
    bool readAt(std::size_t offset, void* into, std::size_t length, int* error = nullptr) const;

    // Whether the file's stamp is still the one taken at the open: a write
    // call that started after the open changes it.
    bool unchanged() const;

  private:
    std::string name_;
    int fd_ = -1;
    FileStamp opened_;
};

}  // namespace KORV
