#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>

// Moves `size` bytes through `step(done)`, one read or write call for the bytes from
// `done` on, resuming after short and interrupted calls; false when a call fails or moves
// nothing.
template <class Step>
bool transfer_all(std::size_t size, Step step) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t moved = step(done);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(moved);
    }
    return true;
}

// Writes `size` bytes to `fd`, resuming after short and interrupted writes; false when a
// write fails or writes nothing.
bool write_all(int fd, const char* data, std::size_t size);

// A new file beside `path` that takes the place of `path` only once it is completely on
// disk, so a failure never leaves a cut file under that name. Until `commit` succeeds
// the new file is removed again when the object goes.
class FileReplacement {
  public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Makes the new file, with `mode` (before the umask, as a new file gets). False when
    // the folder takes no new file: it cannot be written, or the name would be too long.
    bool open(const std::string& path, mode_t mode);
    // Gives the new file exactly `mode`, as the file it replaces had.
    bool set_mode(mode_t mode);
    int fd() const { return fd_; }
    // Syncs and closes the new file and renames it over `path`. False when any of that
    // fails; the new file is then removed and `path` left as it was.
    bool commit();

  private:
    void discard();

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
};
