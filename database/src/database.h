#pragma once

#include "DatabaseApi.h"
#include "ErrorCode.h"

// The database task's own operations besides its entry point DBmain.

// read_model_index and then read_model_files of "config" (respectively "data").
ErrorCode initialize_database();
ErrorCode initialize_version5_database();
// Unmaps and closes ALShare and closes ALEvent and ALReturn; returns 0.
ErrorCode terminate_database();
