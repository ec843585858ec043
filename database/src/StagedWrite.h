#pragma once

#include <string>

#include "ErrorCode.h"

class FolderCommit;

// The new content of a file of a model folder as one part of a change of the folder, and
// what becomes of the mode of the file it replaces.

// What becomes of the mode of a file that a save replaces.
enum class OldMode {
    Keep,          // kept; a read-only file is not replaced
    MakeWritable,  // its read-only attribute cleared first
    MakeReadOnly,  // the new file read-only, whatever the old one was
};

// Adds the new content of the file at `path` to the change. A folder in its place, or a
// read-only file that `old_mode` keeps, cannot be replaced: reported (3000), nothing
// added.
ErrorCode add_file_write(FolderCommit& commit, const std::string& path, std::string content,
                         OldMode old_mode);
