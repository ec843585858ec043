#include "ScanFileInput.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "ScanFileProblem.h"
#include "TKExceptions.h"

namespace KORV {

namespace {

constexpr const char* kNotRegular = "not a regular file";

// Every event of the open file that may come with other contents: a write
// or truncation, a change of its status or times, the end of a writer's use.
constexpr std::uint32_t kChangeEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The descriptors that hold a read lease, each plus one (0: a free slot), for
// the lease-break handler; and for each slot, whether the handler found its
// lease being broken (or the slot's descriptor without one) since the slot
// was last let go.
constexpr int kLeaseSlots = 64;
std::atomic<int> leasedDescriptors[kLeaseSlots] = {};
std::atomic<bool> leaseSignalled[kLeaseSlots] = {};

// The signal of a lease being broken: every lease that is being broken is
// marked and given up at once, so that the writer's open or truncation goes on
// without waiting for the system's lease-break time. The reader sees the mark
// at its next look, and its lease gone.
void giveUpBrokenLeases(int) {
    const int saved = errno;
    for (int slot = 0; slot < kLeaseSlots; ++slot) {
        const int fd = leasedDescriptors[slot].load(std::memory_order_acquire) - 1;
        if (fd >= 0 && ::fcntl(fd, F_GETLEASE) == F_UNLCK) {
            leaseSignalled[slot].store(true, std::memory_order_release);
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        }
    }
    errno = saved;
}

void releaseLeaseSlot(int slot) {
    leaseSignalled[slot].store(false, std::memory_order_relaxed);
    leasedDescriptors[slot].store(0, std::memory_order_release);
}

// Whether the lease-break signal is blocked in this thread: the program may
// block it in every thread, and then no break is marked.
bool leaseSignalBlockedHere() {
    sigset_t blocked;
    return ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 ||
           sigismember(&blocked, SIGIO) == 1;
}

// Whether the lease-break signal is handled here: the handler is installed
// on first use, unless the program handles or ignores the signal itself
// (then no lease is taken: its break would go unhandled).
bool leaseBreakHandled() {
    static const bool handled = [] {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
            current.sa_handler != SIG_DFL) {
            return false;
        }
        struct sigaction mine {};
        mine.sa_handler = giveUpBrokenLeases;
        sigemptyset(&mine.sa_mask);
        mine.sa_flags = SA_RESTART;
        return ::sigaction(SIGIO, &mine, nullptr) == 0;
    }();
    return handled;
}

// A read lease on `fd`: the slot where the handler finds it, or -1 without
// one. `refused` tells a lease that the system refused because the file is
// open for writing (or mapped writable) somewhere. The slot is taken before
// the lease, so that a break that comes at once is handled.
int takeLease(int fd, bool& refused) {
    refused = false;
    if (!leaseBreakHandled()) {
        return -1;
    }
    for (int slot = 0; slot < kLeaseSlots; ++slot) {
        int free = 0;
        if (!leasedDescriptors[slot].compare_exchange_strong(free, fd + 1,
                                                              std::memory_order_acq_rel)) {
            continue;
        }
        if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
            return slot;
        }
        refused = errno == EAGAIN;
        releaseLeaseSlot(slot);
        return -1;
    }
    return -1;  // every slot in use: no lease
}

// Whether the time stamps of `status` count whole milliseconds or coarser,
// so that two writes within one tick may leave them the same. The
// status-change time is the system's own: its nanoseconds are 0 only on such
// a file system (or once in a million).
bool coarseTimes(const struct stat& status) {
    return status.st_ctim.tv_nsec % 1000000 == 0;
}

// A non-blocking change notification of the file open as `fd`, watched
// through its descriptor so that it is the open file whatever its name does
// meanwhile; -1 with the system's error number in `error` when the system
// gives none (no room for another, no /proc).
int watchOpenFile(int fd, int& error) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) {
        error = errno;
        return -1;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::inotify_add_watch(watch, self.c_str(), kChangeEvents) < 0) {
        error = errno;
        ::close(watch);
        return -1;
    }
    return watch;
}

}  // namespace

ScanFileInput::ScanFileInput(const std::string& fileName, ScanFileProblem* problem)
    : name_(fileName) {
    // Non-blocking, so that opening a fifo does not wait for a writer; the
    // descriptor is refused below unless it is a regular file.
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        if (problem != nullptr) {
            problem->note(ScanFileProblem::Step::kOpen, fileName, std::strerror(errno));
        }
        throw ETransFileOpenFailed();
    }
    // The lease first: with it, any write after the look at the status below
    // ends the lease before it is made.
    bool written = false;
    leaseSlot_ = takeLease(fd_, written);
    struct stat status {};
    const char* reason = nullptr;
    if (::fstat(fd_, &status) != 0) {
        reason = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        reason = std::strerror(EISDIR);
    } else if (!S_ISREG(status.st_mode)) {
        reason = kNotRegular;
    } else if (status.st_size < 0 ||
               static_cast<std::uint64_t>(status.st_size) > static_cast<std::uint64_t>(SIZE_MAX)) {
        reason = std::strerror(EFBIG);
    }
    if (reason != nullptr) {
        if (problem != nullptr) {
            problem->note(ScanFileProblem::Step::kOpen, fileName, reason);
        }
        if (leaseSlot_ >= 0) {
            releaseLeaseSlot(leaseSlot_);
        }
        ::close(fd_);
        throw ETransFileOpenFailed();
    }
    if (leaseSlot_ >= 0 || written) {
        watchKind_ = Watch::kLease;
        if (written) {
            change_.store(Change::kWritten, std::memory_order_release);
        }
        // Where the times see every write, a lease that ends unmarked (the
        // signal blocked, the system's lease-break time) lets a write through
        // only after its end, which the times then show; elsewhere the lease
        // is asked at every look.
        leaseAskedEachLook_ = coarseTimes(status) || leaseSignalBlockedHere();
    } else if (coarseTimes(status)) {
        // Watched, then its status looked at again: a change after that look
        // is either in the status or told by the notification.
        int error = 0;
        watch_ = watchOpenFile(fd_, error);
        if (watch_ < 0) {
            watchKind_ = Watch::kTimesOnly;
            unwatchedReason_ = std::strerror(error);
        } else if (::fstat(fd_, &status) != 0) {
            change_.store(Change::kChanged, std::memory_order_release);
        }
    }
    size_ = static_cast<std::size_t>(status.st_size);
    modified_ = status.st_mtim;
    statusChanged_ = status.st_ctim;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

ScanFileInput::~ScanFileInput() {
    if (leaseSlot_ >= 0) {
        releaseLeaseSlot(leaseSlot_);
    }
    if (watch_ >= 0) {
        ::close(watch_);
    }
    ::close(fd_);  // and with it the lease
}

bool ScanFileInput::readAt(std::size_t offset, void* into, std::size_t length, int* error) const {
    auto* at = static_cast<unsigned char*>(into);
    while (length > 0) {
        if (offset > static_cast<std::size_t>(INT64_MAX)) {
            if (error != nullptr) {
                *error = EOVERFLOW;
            }
            return false;
        }
        const ssize_t n = ::pread(fd_, at, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (error != nullptr) {
                *error = n < 0 ? errno : 0;
            }
            return false;
        }
        at += n;
        offset += static_cast<std::size_t>(n);
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ScanFileInput::notifiedChange() const {
    if (watch_ < 0) {
        return false;
    }
    // Any event at all, an overflow of the queue included, is a change; the
    // events themselves are not needed.
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t n = ::read(watch_, events, sizeof events);
        if (n > 0) {
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return false;  // EAGAIN: nothing happened
    }
}

ScanFileInput::Change ScanFileInput::change() const {
    Change seen = change_.load(std::memory_order_acquire);
    if (seen != Change::kNone) {
        return seen;
    }
    struct stat status {};
    if (leaseSlot_ >= 0 &&
        (leaseAskedEachLook_ || leaseSignalled[leaseSlot_].load(std::memory_order_acquire)) &&
        ::fcntl(fd_, F_GETLEASE) != F_RDLCK) {
        // Being broken: given up here too, in case the signal was not taken.
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        seen = Change::kWritten;
    } else if (notifiedChange() || ::fstat(fd_, &status) != 0 || status.st_size < 0 ||
               static_cast<std::uint64_t>(status.st_size) != size_ ||
               !sameTime(status.st_mtim, modified_) || !sameTime(status.st_ctim, statusChanged_)) {
        seen = Change::kChanged;
    } else {
        return Change::kNone;
    }
    Change none = Change::kNone;
    change_.compare_exchange_strong(none, seen, std::memory_order_acq_rel);
    return change_.load(std::memory_order_acquire);
}

}  // namespace KORV
