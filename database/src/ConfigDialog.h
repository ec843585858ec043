#pragma once

#include "ErrorCode.h"

// Runs the configuration dialog modally on the calling thread (DB_SHOW_CONFIG) and
// returns when the user has closed it. The dialogs are not part of this build yet:
// until they are, the call reports 3006 and returns it, so a request for them never
// passes for one that was served.
ErrorCode run_config_dialog();
