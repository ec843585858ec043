#pragma once

#include <cstdint>

#include "DBShare.h"
#include "ErrorCode.h"

// The edit operations on the in-memory model table. Each returns 0, or 3003 / 3009 after
// reporting the failure; a failure leaves the table unchanged unless said otherwise.
// None writes a file: saving is the caller's business. Entries are taken by value and
// checked whole before anything changes (RequestChecks.h, NameRule.h): a count, index
// or number outside its field's range is refused with 3003, never held to the array.

// Puts the entry into the first free model slot, with a free phase slot and free point
// slots (number -3), and adds 1 to model_count. A number outside 0 to 99, and a name or
// number that another model has (ModelCollision.h), are refused with 3003.
ErrorCode add_model(ModelInfo entry);
// Copies the model into the first free slot under a new number and name; a new number
// outside 0 to 99, and a name or number that another model has (ModelCollision.h), are
// refused with 3003.
ErrorCode copy_model(std::int32_t model_number, std::int32_t new_number, const char* new_name);
// Fills the model's free phase slot from the entry, whose point map names points of the
// model.
ErrorCode add_phase(std::int32_t model_number, PhaseInfo entry);
// Copies a phase of the model into a free phase slot of it; a model has one, so this
// fails once it finds the phase.
ErrorCode copy_phase(std::int32_t model_number, std::int32_t phase_number, std::int32_t new_number,
                     const char* new_name);
// Fills the model's first free point slot from the entry, whose number and name no other
// point of the model has; for the models Duskwell, Tessiv and Calibration the sensor
// flags name the sensor ids.
ErrorCode add_point(std::int32_t model_number, PointInfo entry);
// Copies a point of the model into its first free point slot under a new number and
// name; the phase's point map is not changed.
ErrorCode copy_point(std::int32_t model_number, std::int32_t point_number, std::int32_t new_number,
                     const char* new_name);
// DB_SET_SENSOR_LIST: the block's SensorInfo entry becomes the database's.
ErrorCode write_sensor_list(DBShare& share);
// DB_SET_SENSOR_INFO: the block's sensor parameters into the point's matching sensor.
ErrorCode write_Sensor_info(DBShare& share);
// DB_SET_ALGORITHM_INFO: the block's algorithm parameters into the matching sensor.
ErrorCode write_Algorithm_info(DBShare& share);
// Gives every used sensor slot of the whole table the sensor number n and the
// SensorInfo values; stops at a sensor with a process_mode_type other than 0x30..0x32.
// `changed` (when given) counts the sensors that took the number: 0 after a refusal of
// an unknown sensor number, which changes nothing.
ErrorCode update_sensor_ids(std::int32_t sensor_number, int* changed = nullptr);
