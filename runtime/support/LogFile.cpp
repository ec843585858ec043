#include "LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ERShareView.h"
#include "ExceptionText.h"
#include "FileDescriptor.h"
#include "FileReplacement.h"
#include "LogRing.h"

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

// Copies the log path of the block, or returns false when none is set. A field without
// a terminator names no file.
bool log_path(const ERShare& block, char (&path)[ERSHARE_PATH_SIZE]) {
    const std::size_t length = strnlen(block.log_path, sizeof block.log_path);
    if (length == 0 || length == sizeof block.log_path) {
        return false;
    }
    std::memcpy(path, block.log_path, length + 1);
    return true;
}

// Writes texts 0 .. count-1 to `fd` in order. Returns the number of whole texts written
// and, through `partial`, how many bytes of the next text went out before a failure.
int write_texts(int fd, ERShare& block, const char* const texts[], const std::size_t lengths[],
                int count, std::size_t& partial) {
    int slot = 0;
    std::size_t offset = 0;
    for (;;) {
        while (slot < count && offset == lengths[slot]) {
            ++slot;
            offset = 0;
        }
        if (slot == count) {
            break;
        }
        iovec pieces[ERSHARE_RING_SLOTS];
        int n = 0;
        for (int k = slot; k < count; ++k, ++n) {
            const std::size_t skip = k == slot ? offset : 0;
            pieces[n].iov_base = const_cast<char*>(texts[k] + skip);
            pieces[n].iov_len = lengths[k] - skip;
        }
        const ssize_t written = ::writev(fd, pieces, n);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        block.log_size = add_log_size(block.log_size, written);
        std::size_t left = static_cast<std::size_t>(written);
        while (left > 0) {
            const std::size_t rest = lengths[slot] - offset;
            if (left < rest) {
                offset += left;
                left = 0;
            } else {
                left -= rest;
                ++slot;
                offset = 0;
            }
        }
    }
    partial = offset;
    return slot;
}

// Moves what was not written of texts 0 .. count-1 to the front of the ring: the
// unwritten rest of text `done`, then the texts after it. Texts from `waiting` on are
// the tail of a full ring (full_ring_tail): it waits as a line of its own once a line
// before it went out; before that slot 99 keeps what it held.
void keep_unwritten(ERShare& block, const char* const texts[], const std::size_t lengths[],
                    int count, int waiting, int done, std::size_t partial) {
    if (done == 0 && partial == 0) {
        return;
    }
    const int last = done == 0 ? waiting : count;
    for (int k = done; k < last; ++k) {
        const std::size_t skip = k == done ? partial : 0;
        char* slot = block.log_ring[k - done];
        std::memmove(slot, texts[k] + skip, lengths[k] - skip);
        slot[lengths[k] - skip] = '\0';
    }
    if (last > waiting) {
        block.log_ring[ERSHARE_MAX_COUNT][0] = '\0';
    }
    block.log_count = last - done;
}

bool read_all(int fd, char* data, std::size_t size, off_t offset) {
    return transfer_all(size, [&](std::size_t done) {
        return ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    });
}

// Where a trim starts keeping bytes of the newer half [begin, end) of the file: after
// its first line feed, unless there is none or it is the last byte. False when the file
// cannot be read that far.
bool kept_start(int fd, long long begin, long long end, std::vector<char>& buffer,
                long long& start) {
    start = begin;
    for (long long at = begin; at < end;) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<long long>(static_cast<long long>(buffer.size()), end - at));
        if (!read_all(fd, buffer.data(), n, static_cast<off_t>(at))) {
            return false;
        }
        const void* feed = std::memchr(buffer.data(), '\n', n);
        if (feed != nullptr) {
            const long long after = at + (static_cast<const char*>(feed) - buffer.data()) + 1;
            if (after < end) {
                start = after;
            }
            return true;
        }
        at += static_cast<long long>(n);
    }
    return true;
}

enum class Copy { Done, ReadFailed, WriteFailed };

// Copies bytes [begin, end) of `fd` into a new file beside `path` with `mode` and
// renames it over `path`. On failure the new file is removed and `path` is left as it
// was. NoReplacement: no new file could be made beside `path`.
enum class Replace { Done, ReadFailed, WriteFailed, NoReplacement };
Replace replace_with_range(const std::string& path, mode_t mode, int fd, long long begin,
                           long long end, std::vector<char>& buffer) {
    FileReplacement out;
    if (!out.open(path, 0600)) {
        return Replace::NoReplacement;
    }
    if (!out.set_mode(mode)) {
        return Replace::WriteFailed;
    }
    for (long long at = begin; at < end;) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<long long>(static_cast<long long>(buffer.size()), end - at));
        if (!read_all(fd, buffer.data(), n, static_cast<off_t>(at))) {
            return Replace::ReadFailed;
        }
        if (!write_all(out.fd(), buffer.data(), n)) {
            return Replace::WriteFailed;
        }
        at += static_cast<long long>(n);
    }
    return out.commit() ? Replace::Done : Replace::WriteFailed;
}

bool pwrite_all(int fd, const char* data, std::size_t size, off_t offset) {
    return transfer_all(size, [&](std::size_t done) {
        return ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    });
}

// Moves bytes [begin, end) of the file to its front, cuts it there and syncs it. The
// pieces go front to back, so none is overwritten before it was read.
Copy trim_in_place(int fd, long long begin, long long end, std::vector<char>& buffer) {
    for (long long at = begin; at < end;) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<long long>(static_cast<long long>(buffer.size()), end - at));
        if (!read_all(fd, buffer.data(), n, static_cast<off_t>(at))) {
            return Copy::ReadFailed;
        }
        if (!pwrite_all(fd, buffer.data(), n, static_cast<off_t>(at - begin))) {
            return Copy::WriteFailed;
        }
        at += static_cast<long long>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(end - begin)) != 0 || ::fsync(fd) != 0) {
        return Copy::WriteFailed;
    }
    return Copy::Done;
}

// The file that `path` names, through every symbolic link; `path` itself when it
// cannot be resolved (opening it then tells why).
std::string resolved_path(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return path;
    }
    std::string result(real);
    std::free(real);
    return result;
}

std::int32_t clamp_size(long long size) {
    return add_log_size(0, size);
}

}  // namespace

std::string flush_log() {
    ERShareView block;
    return block ? flush_log(*block) : std::string();
}

bool trim_log_file(std::string& errorText) {
    ERShareView block;
    if (!block) {
        errorText = "Error: Unable to open ERShare.";
        return false;
    }
    return trim_log_file(*block, errorText);
}

std::string flush_log(ERShare& block) {
    const Locked<ERShare> lock(&block);
    std::string failure;
    char path[ERSHARE_PATH_SIZE];
    if (!log_path(block, path)) {
        return failure;
    }
    FileDescriptor file(::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (file.get() < 0 || block.log_size_limit <= 0) {
        return failure;
    }
    // Each waiting line is written as one line, whoever stored it; a full ring is
    // followed by what slot 99 holds, the count of the lines it could not keep.
    const int waiting = settle_log_count(block);
    const char* texts[ERSHARE_RING_SLOTS];
    std::size_t lengths[ERSHARE_RING_SLOTS];
    for (int k = 0; k < waiting; ++k) {
        lengths[k] = settle_log_slot(block, k);
        texts[k] = block.log_ring[k];
    }
    int count = waiting;
    char tail[ERSHARE_LINE_SIZE];
    if (waiting == ERSHARE_MAX_COUNT) {
        const std::size_t length = full_ring_tail(block, tail);
        if (length > 0) {
            texts[count] = tail;
            lengths[count] = length;
            ++count;
        }
    }
    // A trim that fails is given back when the size first goes past the limit, not
    // again on every flush while it stays there.
    const bool over_before = block.log_size > block.log_size_limit;
    const std::int32_t size_before = block.log_size;
    std::size_t partial = 0;
    int done = write_texts(file.get(), block, texts, lengths, count, partial);
    if (!file.close()) {
        // What the writes reached the file may have lost: the lines wait, as after a
        // failed write.
        done = 0;
        partial = 0;
        block.log_size = size_before;
    }
    keep_unwritten(block, texts, lengths, count, waiting, done, partial);

    if (block.log_size > block.log_size_limit) {
        std::string error;
        if (!trim_log_file(block, error) && !over_before) {
            failure = error.empty() ? "Error: Unable to trim log file." : error;
        }
    }
    return failure;
}

bool trim_log_file(ERShare& block, std::string& errorText) {
    const Locked<ERShare> lock(&block);
    const std::int32_t limit = block.log_size_limit;
    if (limit <= 0) {
        block.log_size = 0;
        return true;
    }
    std::string path;
    try {
        path.assign(block.log_path, strnlen(block.log_path, sizeof block.log_path));
        // The file the name resolves to is trimmed, so a link stays a link.
        const std::string target = resolved_path(path);
        int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
        const bool writable = fd >= 0;
        if (!writable) {
            fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        }
        FileDescriptor file(fd);
        struct stat status;
        if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
            errorText = "Error: Unable to open log file <" + path + ">. ";
            return false;
        }
        const long long size = status.st_size;
        block.log_size = clamp_size(size);
        if (size < limit) {
            return true;
        }
        // The newer half is copied in pieces, so a large log needs no large buffer.
        std::vector<char> buffer(kCopyChunk);
        long long start = 0;
        if (!kept_start(file.get(), size - size / 2, size, buffer, start)) {
            errorText = "Error: Unable to read file " + path;
            return false;
        }
        // A file of several names stays one file: each name keeps seeing the log.
        Replace replaced = Replace::NoReplacement;
        if (status.st_nlink <= 1) {
            replaced =
                replace_with_range(target, status.st_mode & 07777, file.get(), start, size, buffer);
        }
        Copy copied = Copy::Done;
        switch (replaced) {
            case Replace::Done:
                break;
            case Replace::ReadFailed:
                copied = Copy::ReadFailed;
                break;
            case Replace::WriteFailed:
            case Replace::NoReplacement:
                // No replacement beside the log: the log is cut where it is.
                copied =
                    writable ? trim_in_place(file.get(), start, size, buffer) : Copy::WriteFailed;
                break;
        }
        switch (copied) {
            case Copy::ReadFailed:
                errorText = "Error: Unable to read file " + path;
                return false;
            case Copy::WriteFailed:
                errorText = "Error: Unable to write log file <" + path + ">. ";
                return false;
            case Copy::Done:
                break;
        }
        block.log_size = clamp_size(size - start);
        return true;
    } catch (...) {
        try {
            exception_text("Error: Unable to process log file <" + path + ">. ", errorText);
        } catch (...) {
            // Not even the description fits in memory; the result alone says it failed.
        }
        return false;
    }
}
