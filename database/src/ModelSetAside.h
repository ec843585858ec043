#pragma once

#include "ErrorCode.h"

class FolderCommit;

// The set-aside of model files: "<name>.mod" of a model folder becomes "<name>.mod.bak",
// replacing an older backup, one model's file or all of them; and the search for them.

// Sets the file of the model aside as backup_model_files does: "<name>.mod" (found in
// any letter case) becomes "<name>.mod.bak". 0 when it had no file; 3003 for a name that
// breaks the name rule; 3000 when the rename failed.
ErrorCode set_aside_model_file(const char* folder, const char* model_name);
// The same as one part of a change of the folder.
ErrorCode prepare_set_aside(const char* folder, const char* model_name, FolderCommit& commit);

// 0 when the folder holds at least one model file, else 3006; reports nothing.
ErrorCode find_model_files(const char* folder);
// Renames every model file X.mod of the folder to X.mod.bak, replacing an older backup.
// Returns 3006 when there is no model file, 3000 when a rename failed, else 0.
ErrorCode backup_model_files(const char* folder);
