#pragma once

#include <cstdint>

#include "DBShare.h"
#include "ErrorCode.h"
#include "ModelRecords.h"

// Where a point run comes from.
constexpr std::int32_t ORIGIN_PHASE = 1;                // a point of a phase run
constexpr std::int32_t ORIGIN_ACQUIRE_SINGLE = -1;      // AL_ACQUIRE_SINGLE
constexpr std::int32_t ORIGIN_ACQUIRE_CONTINUOUS = -2;  // AL_ACQUIRE_CONTINUOUS

// The rate code that a point gets when a single-frame point is acquired continuously.
constexpr std::int32_t RATE_10_HZ = 2;

// Runs one phase of a model: fetches it, sends PHASE_START, runs its points (CYCLE: all
// in the phase's order; FMS: as the master-communication task names them), sends
// MAIN_DONE and then PHASE_FINISHED. Returns 0, 1 after a refused PHASE_FINISHED, or
// 3005; a failure before the points returns 3005 without PHASE_FINISHED.
ErrorCode run_phase(std::int32_t model, std::int32_t phase, std::int32_t controlMode,
                    std::int32_t parameter);

// Serves a phase in FMS mode: runs each point that the master-communication task names
// with MS_RUN_POINT, followed by MAIN_DONE, until MS_END. Returns the status that came
// with MS_END, a non-zero MAIN_DONE result, or 3005.
ErrorCode run_FMS_mode(std::int32_t model);

// What a point run tells besides its result.
struct PointRun {
    std::int32_t acquisition_mode = NONE_OR_ALL;  // the effective mode, once known
    bool received = false;  // the algorithm task took the point (RECEIVE_DATA answered 0)
};

// Runs one point: fetches it, applies the acquisition-mode override of `origin`, sends
// RECEIVE_DATA and acquires. `run` gets the effective mode as soon as it is known, and
// whether the algorithm task took the point. A single-frame acquisition's failure is
// logged and gives 0; a continuous one's result is returned.
ErrorCode run_point(std::int32_t origin, std::int32_t model, std::int32_t point,
                    std::int32_t parameter, PointRun& run);

// Whether a database answer is the one to the query: a refusal, no entry, or the entry
// asked for (`asked`); another entry is an earlier answer, and the wait goes on.
bool database_answers(const DBShare& db, bool asked);

// Sends MAIN_DONE to the master-communication task and gives its result in `result`
// (a non-zero one is logged with code 1). 3005 when the set or the wait failed.
ErrorCode send_main_done(std::int32_t& result);
