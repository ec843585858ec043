#pragma once

#include <cstdint>

#include "ErrorCode.h"
#include "ModelRecords.h"

class FolderCommit;

// The model files of a database folder ("config" or "data" below the root folder): the
// index models.dat, one <name>.mod per model, and their backups. Failures are reported
// and their codes returned.

// DefaultScan, Calibration or ShinyBlack, in any letter case: the built-in models.
bool is_built_in_model(const char (&model_name)[NAME_SIZE]);

// Rebuilds models.dat of the folder from the model files found there and from what the
// old models.dat saved, and loads it into the model table, replacing the whole table. A
// model that the old index lists and whose file is still there keeps its number and
// codes; the three built-in models keep 0, 1, 2; a model file new to the folder gets the
// lowest free number and the default codes. A save that a stop interrupted is ended
// first (recover_folder). A line of the old index that does not read is reported by file
// and line and costs only itself; the old index is then kept as models.dat.bak. The
// index is written only when its contents change. Returns 0; 3000 when nothing could be
// loaded; 3006 when a line of the old index did not read (the table is loaded).
ErrorCode read_model_index(const char* folder);
// Writes the used models of the table, and the models of the folder whose files did not
// read, into models.dat of the folder. Returns 0, 3003 (a name that would not read back:
// nothing written) or 3000.
ErrorCode write_model_index(const char* folder);
// The same as one part of a change of the folder: checked whole, nothing written yet.
ErrorCode prepare_model_index(const char* folder, FolderCommit& commit);

// Reads the model file of every model in slots 0 to model_count - 1 into its phase and
// point slots. A model whose file does not read is reported by name and left out of the
// table (held_out_models); the others close up in their order. Returns 0, or the first
// failure's 3000, 3006 or 3008.
ErrorCode read_model_files(const char* folder);
// Writes the model file of the first used model with the number; the built-in models'
// files are kept read-only, and the file of a model that did not read is never written.
// Returns 0, 3000 or 3003.
ErrorCode write_model_parameters(std::int32_t model_number, const char* folder);
// The same as one part of a change of the folder: checked whole, nothing written yet.
// With `file_model_name`, the model is written into the file of that name (a model whose
// rename is not saved yet is known to the files by its old name).
ErrorCode prepare_model_parameters(std::int32_t model_number, const char* folder,
                                   FolderCommit& commit, const char* file_model_name = nullptr);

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
