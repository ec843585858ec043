/*
 * Holds the process-wide recursive table lock and, under it, the flag that marks an open
 * configuration run.
 */
#include "TableLock.h"

#include <mutex>

#include "ErrorReporter.h"

namespace {

std::recursive_mutex& table_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// configuration_open reads this flag without taking the lock, so the caller must already hold the
// lock.
bool g_configuration_open = false;  // guarded by the table lock

}  // namespace

TableLock::TableLock() {
    table_mutex().lock();
}

TableLock::~TableLock() {
    table_mutex().unlock();
}

ConfigurationRun::ConfigurationRun() {
    const TableLock lock;
    // A second run finds the flag set and keeps opened_ false, so its destructor leaves the flag
    // alone and only the run that set the flag clears it.
    if (!g_configuration_open) {
        g_configuration_open = true;
        opened_ = true;
    }
}

ConfigurationRun::~ConfigurationRun() {
    if (opened_) {
        const TableLock lock;
        g_configuration_open = false;
    }
}

bool configuration_open() {
    return g_configuration_open;
}

ErrorCode report_configuration_open(const char* source_file, int line) {
    return report_error(DATABASE_ERROR, source_file, line, "the model configuration is open");
}
