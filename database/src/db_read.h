#pragma once

#include "DBShare.h"
#include "ErrorCode.h"

// The read-only requests of the database task. Each reads its arguments from the
// request block, resets its output area, copies what it finds in the model table and
// returns 0, or 3003 (reported, but for a sensor that does not match). The command loop
// holds the block's lock around each call; none changes the model table.

// DB_GET_MODELS: the model at model_number, or every used model for -3.
ErrorCode read_model_list(DBShare& share);
// DB_GET_PHASES: the phase of the model at model_number with phase_number, or its
// phase for -3.
ErrorCode read_phase_list(DBShare& share);
// DB_GET_POINTS: the points of the model (phase -3, point -3), one point of it (phase
// -3), or the points of its phase in running order; sensors matched by the query mode.
ErrorCode read_Model_Phase_Point_info(DBShare& share);
// DB_GET_SENSOR_LIST: the database's SensorInfo name and flag.
ErrorCode read_sensor_list(DBShare& share);
// DB_GET_SENSOR_INFO: acquisition and filter parameters of the point's matching sensor.
ErrorCode read_Sensor_info(DBShare& share);
// DB_GET_ALGORITHM_INFO: algorithm parameters of the point's matching sensor.
ErrorCode read_Algorithm_info(DBShare& share);
