#pragma once

#include <cstdint>

#include "ErrorCode.h"

// The main task's machine state: MACHINE_STATE_UNKNOWN at load time, then ON_LINE or
// OFF_LINE as the algorithm task sets it and the master-communication task accepts it.
extern std::int32_t machine_state;

// Serves the instructions of the master-communication task (runs of a model's phases)
// and of the algorithm task (machine state, acquisitions of one point, shut-down) one
// at a time. After AL_SHUTDOWN it stops the tasks, answers, closes its last events and
// returns 0, which ends the main task's thread. A failure it cannot go on from ends it
// with 3005 (1 after a refused MODEL_FINISHED), and no peer is told.
ErrorCode instruction_loop();
