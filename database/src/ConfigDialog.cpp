/*
 * Reports and returns DATABASE_ERROR for each configuration dialog request, showing nothing.
 */
#include "ConfigDialog.h"

#include "ErrorReporter.h"

ErrorCode run_config_dialog() {
    return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                        "the configuration dialogs are not available in this build");
}
