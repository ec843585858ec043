/*
 * Opens the configuration dialogs from outside the dialog code. run_config_dialog holds a
 * ConfigurationRun for the whole call, records the model count before and after, and runs the
 * model list only when the run opened. run_model_list finds the database module, registers the
 * templates and shows CModelDialog modally with that module in a resource scope. ShowConfig calls
 * notify_models_changed(false) when either count was zero.
 */
#include "ConfigDialog.h"

#include "CModelDialog.h"
#include "ConfigTemplates.h"
#include "ErrorReporter.h"
#include "ModelTable.h"
#include "TableLock.h"
#include "database.h"
#include "mfc.h"

namespace {

// The count is read under the lock because the task can change the table.
int model_count_now() {
    const TableLock lock;
    return model_count;
}

ErrorCode run_model_list() {
    HMODULE module = GetModuleHandle(DATABASE_MODULE);
    if (module == nullptr) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                            "the configuration dialog can't find its module %s", DATABASE_MODULE);
    }
    register_config_templates();
    AfxResourceScope resources(module);
    CModelDialog dialog;
    // DoModal returns -1 when the dialog window could not be created.
    if (dialog.DoModal() == -1) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                            "the configuration dialog could not be opened");
    }
    return no_error();
}

}  // namespace

ErrorCode run_config_dialog(ModelCounts* counts) {
    // One run at a time: a second would share the first one's backup of the table.
    const ConfigurationRun run;
    // counts may be null; it is then neither read nor written.
    if (counts != nullptr) {
        counts->at_opening = model_count_now();
    }
    // When the run is not opened, report_configuration_open returns the error and no dialog is
    // shown.
    const ErrorCode result =
        run.opened() ? run_model_list() : report_configuration_open(__FILE__, __LINE__);
    if (counts != nullptr) {
        counts->at_closing = model_count_now();
    }
    return result;
}

void ShowConfig() {
    ModelCounts counts;
    run_config_dialog(&counts);
    // For example, a run that opened with 0 models and closed with 3 notifies, and so does one
    // that closed with 0.
    if (counts.at_closing == 0 || counts.at_opening == 0) {
        notify_models_changed(false);
    }
}
