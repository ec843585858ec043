#pragma once

#include "ErrorCode.h"

// Opens the cell's objects, checks and initialises the database, sensor, locator and
// master-communication tasks, runs the start-up queries, initialises the sensor driver
// and tells the algorithm task that the start-up is complete. `fatal` is set at the
// start and cleared once the algorithm task was told. Returns 0, the driver's
// initialisation result, or the failure's code.
ErrorCode start_tasks(bool& fatal);

// Tells the master-communication, locator, sensor and database tasks to terminate, then
// closes what the start-up opened but MNtoAL, ALtoMN and MStoMN. A failed set or wait
// ends it at once and closes nothing; a peer's non-zero answer is logged and it goes on.
void stop_tasks();
