#pragma once

#include <cstdint>

#include "ErrorCode.h"

class FolderCommit;

// <model>.mod of a model folder: the phase and the points of one model.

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
