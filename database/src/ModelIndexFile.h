#pragma once

#include "ErrorCode.h"
#include "ModelRecords.h"
#include "ModelTable.h"

class FolderCommit;

// models.dat of a model folder: the index of its models (number, name and codes), and
// the three built-in models that every folder holds.

// DefaultScan, Calibration or ShinyBlack, in any letter case: the built-in models.
bool is_built_in_model(const char (&model_name)[NAME_SIZE]);

// The line of the index that a model of the table has.
IndexEntry index_entry(const ModelRecord& model);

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
