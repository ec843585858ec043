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
    // How writes to the open file are seen.
    enum class Watch {
        // A read lease: the system refuses it while any process has the file
        // open for writing or mapped writable, and ends it when one opens or
        // truncates the file, before that process can write.
        kLease,
        // No lease could be asked (not the file's owner, a file system
        // without leases): its size and time stamps, and where these count
        // whole seconds (or milliseconds) the system's change notification.
        kTimes,
        // As kTimes, but the change notification was needed and could not be
        // had: a write within the tick of the time stamps that saw the open
        // goes unseen. unwatchedReason() tells why.
        kTimesOnly,
    };

    // What has been seen to change the file since it was opened.
    enum class Change {
        kNone,
        // Another process had it open for writing or mapped writable at the
        // open, or opened or truncated it since.
        kWritten,
        // Its size, times or status changed, or the notification told a change.
        kChanged,
    };

    // Throws ETransFileOpenFailed when `fileName` is not a regular file
    // (missing, a directory, a device, an empty name) or cannot be opened;
    // the name and the reason are noted in `problem` first, when given.
    explicit ScanFileInput(const std::string& fileName, ScanFileProblem* problem = nullptr);
    ~ScanFileInput();

    ScanFileInput(const ScanFileInput&) = delete;
    ScanFileInput& operator=(const ScanFileInput&) = delete;

    const std::string& name() const { return name_; }
    // The open file's descriptor, for a look at what file it is; it stays
    // the object's.
    int descriptor() const { return fd_; }
    // The size when the file was opened.
    std::size_t size() const { return size_; }

    Watch watch() const { return watchKind_; }
    // With Watch::kTimesOnly, the system's reason why the change notification
    // could not be had; empty otherwise.
    const std::string& unwatchedReason() const { return unwatchedReason_; }

    // Reads the bytes [offset, offset + length) into `into`; false when fewer
    // could be read (the file has shrunk) or the read failed. `error` then
    // gets the system's error number, or 0 for a file that has shrunk.
    bool readAt(std::size_t offset, void* into, std::size_t length, int* error = nullptr) const;

    // What has changed the file since it was opened, as far as the watch
    // sees (above); its size, modification time and status-change time are
    // compared too. A writer may put the modification time back, never the
    // status-change time. Once a change is seen, the file stays changed.
    Change change() const;
    bool unchanged() const { return change() == Change::kNone; }

  private:
    bool notifiedChange() const;

    std::string name_;
    int fd_ = -1;
    int watch_ = -1;  // the change notification of the open file; -1 without one
    int leaseSlot_ = -1;  // where the lease-break handler finds fd_; -1 without a lease
    bool leaseAskedEachLook_ = true;  // else only once the handler marked the slot
    Watch watchKind_ = Watch::kTimes;
    std::string unwatchedReason_;
    std::size_t size_ = 0;
    timespec modified_{};
    timespec statusChanged_{};
    mutable std::atomic<Change> change_{Change::kNone};
};

}  // namespace KORV
