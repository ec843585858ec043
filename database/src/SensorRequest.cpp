/*
 * Finds the model, point and sensor that the block names for a request on one sensor, or sets
 * failure and returns null. A missing model or point is always reported. A sensor that is not
 * found is reported only when the request asks, but failure is set to PARAMETER_ERROR either way.
 */
#include "SensorRequest.h"

#include "ErrorReporter.h"
#include "ModelTable.h"

SensorRecord* requested_sensor(const DBShare& share, const SensorRequest& request,
                               ErrorCode& failure) {
    ModelRecord* model = find_model(share.model_number);
    if (model == nullptr) {
        failure =
            report_error(PARAMETER_ERROR, request.source, request.line,
                         "invalid model (#%d) sent to %s", share.model_number, request.operation);
        return nullptr;
    }
    // A model with no points skips the lookup and is reported as a bad model and point
    // combination.
    PointRecord* point = model->number_of_points < 1
                             ? nullptr
                             : find_point(*model, share.point_number, model->number_of_points);
    if (point == nullptr) {
        failure = report_error(PARAMETER_ERROR, request.source, request.line,
                               "invalid model (#%d) and point (#%d) combo sent to %s",
                               share.model_number, share.point_number, request.operation);
        return nullptr;
    }
    // The sensor is searched for only when logical_sensor is 0 and, for an active_only request,
    // when sensor_info.flag is 1. Every other case falls through to the failure below.
    if (share.logical_sensor == 0 && (!request.active_only || sensor_info.flag == 1)) {
        const int sensors = bounded_count(point->number_of_sensors, MAX_SENSORS);
        for (int s = 0; s < sensors; ++s) {
            // The first sensor slot that matches sensor_info is returned.
            if (sensor_matches(point->sensors[s], sensor_info)) {
                return &point->sensors[s];
            }
        }
    }
    // The failure code is set here; the code that report_error returns is not used.
    failure = PARAMETER_ERROR;
    if (request.report_sensor) {
        report_error(PARAMETER_ERROR, request.source, request.line,
                     "invalid model (#%d), point (#%d), logical_sensor (#%d) combo sent to %s",
                     share.model_number, share.point_number, share.logical_sensor,
                     request.operation);
    }
    return nullptr;
}
