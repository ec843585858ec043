#pragma once

// The entry points of libdatabase.so; everything else in the library stays hidden.
#define DATABASE_API extern "C" __attribute__((visibility("default")))

// The database task, a worker-thread function: the host starts it on a thread of its
// own once it has created DBShare, ALShare and the task's ten events. The parameter is
// not read. It returns the failure's ErrorCode when it cannot start or its wait or a
// reply fails, and 0 after DB_TERMINATE.
DATABASE_API unsigned int DBmain(void* parameter);

// The model configuration: runs the model list dialog modally on the calling thread and
// returns when the user has closed it (ConfigDialog.h).
DATABASE_API void ShowConfig();
