// The sample model folder as the tests see it.
#pragma once

#include <ostream>
#include <vector>

#include "ConfigHost.h"

// The models of the sample folder as shipped, as the model list shows them.
inline const std::vector<ModelSummary> SAMPLE_MODELS_LISTED = {
    {0, "DefaultScan", 0, 0},
    {1, "Calibration", 0, 0},
    {2, "ShinyBlack", 0, 0},
    {3, "Bracket", 1, 3},
};

// Failures name the models, not their bytes.
inline void PrintTo(const ModelSummary& model, std::ostream* out) {
    *out << model.number << " " << model.name << " (" << model.phases << " phases, " << model.points
         << " points)";
}
