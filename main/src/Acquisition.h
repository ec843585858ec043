#pragma once

#include <cstdint>

#include "ErrorCode.h"

// Takes one frame of a point that the algorithm task has received: the driver's
// AcquireSingleImage, LR_SINGLE_FRAME for SNGL_3D, one SR_SINGLE_SCAN (left out when
// the driver failed), then serves the algorithm task's requests for the locator data
// (SNGL_3D) and the scan. A point may have at most one matching sensor. Returns 0, or
// 3005 when the requests come out of sequence or an event fails.
ErrorCode single_frame_acquisition(std::int32_t acquisitionMode, std::int32_t model,
                                   std::int32_t point, std::int32_t parameter,
                                   std::int32_t matchingSensors);

// Runs a continuous acquisition: starts the sensor's streaming (and for CONT_3D the
// locator's continuous mode), forwards every frame to the algorithm task until it or,
// when `masterLeads`, the master-communication task ends it, then stops. Returns the
// sensor status, the master-communication task's status, or 3005.
ErrorCode continuous_acquisition(bool masterLeads, std::int32_t acquisitionMode, std::int32_t model,
                                 std::int32_t point, std::int32_t parameter,
                                 std::int32_t matchingSensors);

// Makes ready for a stream, before the algorithm task is handed its point: clears the
// frame signal the last stream left behind (its last MNSENSORtoAL, which a late reader
// may not have taken) and marks the stream as running (continuous-done flag 0), so the
// algorithm never takes what the last stream left for the new one's.
void prepare_stream();
