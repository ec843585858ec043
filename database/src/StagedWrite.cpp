/*
 * Adds one file's new content to a FolderCommit, with the mode the replacement file gets chosen
 * from the old file's mode and OldMode.
 */
#include "StagedWrite.h"

#include <sys/stat.h>

#include <utility>

#include "ErrorReporter.h"
#include "FolderCommit.h"
#include "ModelPaths.h"

ErrorCode add_file_write(FolderCommit& commit, const std::string& path, std::string content,
                         OldMode old_mode) {
    constexpr mode_t WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;
    struct stat state;
    // Any stat failure, not only a missing file, is treated as a new file.
    if (::stat(path.c_str(), &state) != 0) {
        // A new file: the mode a new file gets, read-only when asked.
        commit.write(file_name_of(path), std::move(content),
                     old_mode == OldMode::MakeReadOnly ? 0444 : 0666, false);
        return no_error();
    }
    // Read-only is judged by the owner's write bit alone.
    const bool read_only = (state.st_mode & S_IWUSR) == 0;
    if (S_ISDIR(state.st_mode) || (read_only && old_mode == OldMode::Keep)) {
        return report_error(FILE_IO_ERROR, DB_RDWR_SOURCE, __LINE__, "can't open %s", path.c_str());
    }
    // Keeps the permission and special bits. MakeReadOnly clears all three write bits, e.g. 0664
    // becomes 0444; MakeWritable sets only the owner's, e.g. 0444 becomes 0644.
    mode_t mode = state.st_mode & 07777;
    if (old_mode == OldMode::MakeWritable) {
        mode |= S_IWUSR;
    } else if (old_mode == OldMode::MakeReadOnly) {
        mode &= ~WRITE_BITS;
    }
    commit.write(file_name_of(path), std::move(content), mode);
    return no_error();
}
