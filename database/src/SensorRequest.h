#pragma once

#include "DBShare.h"
#include "ErrorCode.h"

// The sensor that a request on one sensor of a point names (DBShare's model, point and
// logical sensor), for the query and the edits of its parameters: the model; the point
// among its first N point slots (N its number of points); the first sensor of the point
// that matches the SensorInfo entry of the logical sensor (only entry 0 exists), that
// entry's flag being 1 when `active_only`. Null when one is missing, with `failure` set
// to 3003: the model and the point reported as missing ("invalid model (#%d) sent to
// <operation>", "invalid model (#%d) and point (#%d) combo sent to <operation>"), the
// sensor only when `report_sensor`; from the caller's `source` and `line`.
struct SensorRequest {
    const char* operation;
    bool active_only;
    bool report_sensor;
    const char* source;
    int line;
};
SensorRecord* requested_sensor(const DBShare& share, const SensorRequest& request,
                               ErrorCode& failure);
