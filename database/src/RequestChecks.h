#pragma once

#include <cstdint>
#include <string>

#include "DBShare.h"
#include "ModelRecords.h"

// The ranges of the fields that the edits take, checked whole before anything changes.
// Each check gives what in its entry is out of range ("the number of points 513 is
// outside 0 to 512"), empty when nothing is; the caller reports it and refuses the whole
// entry, so a count is never held to its array and stored. Codes that the database only
// stores and passes on (control modes, outputs, process types, acquisition and display
// modes, rate codes, column steps, filter and algorithm types and their values) are
// not checked here.

// Numbers that a model may be given: those the dialogs take. -3 stands for every model
// in the requests, and the cell's tasks select models by number.
constexpr std::int32_t MAX_MODEL_NUMBER = MAX_MODELS - 1;
// The same for points: -3 stands for every point of a model.
constexpr std::int32_t MAX_POINT_NUMBER = MAX_POINTS - 1;

// "<what> <value> is outside <low> to <high>", or empty.
std::string range_fault(const char* what, std::int32_t value, std::int32_t low,
                        std::int32_t high);

// A model number outside 0 to 99.
std::string model_number_fault(std::int32_t number);

// A new model: its number and its counts of phases (0 to 1) and points (0 to 512).
std::string model_entry_fault(const ModelInfo& entry);

// A phase for `model`: its count of point numbers (0 to 512), each of which must name a
// point of the model.
std::string phase_entry_fault(ModelRecord& model, const PhaseInfo& entry);

// A new point of `model`: its number (0 to 511) and name, neither another point's of the
// model (names compared exactly, as the point dialogs do); its count of sensors (0 to 1);
// its display sensor, -3 or the index of one of those sensors.
std::string point_entry_fault(ModelRecord& model, const PointInfo& entry);

// Sensor parameters: the counts of acquisition values (0 to 20), of filters (0 to 4) and
// of the values of each filter counted (0 to 6).
std::string sensor_params_fault(const SensorParamInfo& params);

// Algorithm parameters: the count of values (0 to 8).
std::string algorithm_params_fault(const AlgorithmParamInfo& params);

// A text field of the block that holds no terminating zero.
template <std::size_t N>
std::string terminator_fault(const char* what, const char (&field)[N]) {
    for (std::size_t k = 0; k < N; ++k) {
        if (field[k] == '\0') {
            return {};
        }
    }
    return std::string(what) + " has no terminating zero within its " + std::to_string(N) +
           " bytes";
}
