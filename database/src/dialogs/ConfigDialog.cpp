#include "ConfigDialog.h"

#include "CModelDialog.h"
#include "ConfigTemplates.h"
#include "ErrorReporter.h"
#include "ModelTable.h"
#include "TableLock.h"
#include "database.h"
#include "mfc.h"

ErrorCode run_config_dialog() {
    // One run at a time: a second would share the first one's backup of the table.
    const ConfigurationRun run;
    if (!run.opened()) {
        return report_configuration_open(__FILE__, __LINE__);
    }
    HMODULE module = GetModuleHandle(DATABASE_MODULE);
    if (module == nullptr) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                            "the configuration dialog can't find its module %s", DATABASE_MODULE);
    }
    register_config_templates();
    AfxResourceScope resources(module);
    CModelDialog dialog;
    if (dialog.DoModal() == -1) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                            "the configuration dialog could not be opened");
    }
    return no_error();
}

void ShowConfig() {
    const bool had_no_models = model_count == 0;
    run_config_dialog();
    if (model_count == 0 || had_no_models) {
        notify_models_changed(false);
    }
}
