/*
 * Thin wrappers over stat, opendir/readdir and chmod that fill plain results and return 0 or the
 * errno of the call that failed. The functions keep no state between calls and do not depend on
 * one another.
 */
#include "posix/FileSystem.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace win32posix {

int statPath(const std::string& path, FileInfo& info) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        return errno;
    }
    info.directory = S_ISDIR(st.st_mode);
    info.regular = S_ISREG(st.st_mode);
    // Only the owner's bit counts: a mode of 0466 reports not writable even though group and
    // others may write.
    info.ownerWritable = (st.st_mode & S_IWUSR) != 0;
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.accessSeconds = st.st_atim.tv_sec;
    info.accessNanoseconds = st.st_atim.tv_nsec;
    info.changeSeconds = st.st_ctim.tv_sec;
    info.changeNanoseconds = st.st_ctim.tv_nsec;
    info.writeSeconds = st.st_mtim.tv_sec;
    info.writeNanoseconds = st.st_mtim.tv_nsec;
    return 0;
}

int listFolder(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return errno;
    }
    // Cleared only once opendir has succeeded, so on failure the caller's vector keeps what it
    // held.
    names.clear();
    while (const dirent* entry = ::readdir(dir)) {
        // Every directory lists itself and its parent; both are dropped so callers see only real
        // entries.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    return 0;
}

int setWritable(const std::string& path, bool writable) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        return errno;
    }
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, which
    // chmod does not take.
    mode_t mode = st.st_mode & 07777;
    // For example, 0664 made read-only becomes 0444, and 0444 made writable becomes 0644; group
    // and other write bits are not restored.
    mode = writable ? (mode | S_IWUSR) : (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    return ::chmod(path.c_str(), mode) == 0 ? 0 : errno;
}

}  // namespace win32posix
