#pragma once

#include "ErrorCode.h"

// The one lock of the model table and the model files, library-wide. Each command of the
// task runs under it, and so does each action of the configuration dialogs on the table
// or the files (an edit, a save, the table backup), so that neither side sees a change of
// the other half done. It is taken where the path begins (the command loop, the dialog's
// handler); the operations it calls (the edits, the model files' units, the dialogs'
// shared state) take it never again. The thread that holds it may still take it again,
// for the dialogs' saves that are called both inside and outside an action.
class TableLock {
  public:
    TableLock();
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
};

// A configuration run (ShowConfig or DB_SHOW_CONFIG) while it lives; at most one is open
// at a time. While one is open, the task refuses every command that would change the
// table or the model files, so that the run's Cancel, which puts its backup of the table
// back, never discards what the task confirmed.
class ConfigurationRun {
  public:
    ConfigurationRun();
    ~ConfigurationRun();
    ConfigurationRun(const ConfigurationRun&) = delete;
    ConfigurationRun& operator=(const ConfigurationRun&) = delete;

    // False when another run was open already: this one must not run.
    bool opened() const { return opened_; }

  private:
    bool opened_ = false;
};

// Whether a configuration run is open; ask under the table lock.
bool configuration_open();

// Reports 3006 "the model configuration is open" from the caller's file and line and
// returns 3006.
ErrorCode report_configuration_open(const char* source_file, int line);
