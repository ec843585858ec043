#pragma once

#include "DatabaseApi.h"
#include "ErrorCode.h"

// Runs the model list dialog modally on the calling thread, with this library's module
// as the resource source, and returns when the user has closed it. Reports and returns
// 3006 when the module or its templates cannot be found, or when another run is open;
// the table is then untouched. `counts`, when given, receives model_count as the run
// opened and as it closed, each read under the table lock.
struct ModelCounts {
    int at_opening = 0;
    int at_closing = 0;
};
ErrorCode run_config_dialog(ModelCounts* counts = nullptr);

// The host's entry to the configuration: runs the dialog, then tells the algorithm task
// (without waiting for its answer) when the table went from empty to non-empty or ended
// empty.
DATABASE_API void ShowConfig();
