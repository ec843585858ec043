#pragma once

#include "DatabaseApi.h"
#include "ErrorCode.h"

// The database task's own operations besides its entry point DBmain.

// read_model_index and then read_model_files of "config" (respectively "data").
ErrorCode initialize_database();
ErrorCode initialize_version5_database();
// Unmaps and closes ALShare and closes ALEvent and ALReturn; returns 0.
ErrorCode terminate_database();

// Writes MODELS_CHANGED into ALShare's instruction word under its lock and sets ALEvent;
// with `await_reply` it then waits for ALReturn. Reports 3006 and sends nothing while the
// task has not opened ALShare and its events.
ErrorCode notify_models_changed(bool await_reply);

// The task's view of DBShare; null while the task is not running.
struct DBShare;
DBShare* database_share();
