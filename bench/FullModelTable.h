// A full table of 100 pointless models, the worst case of the model list.
#pragma once

#include <string>

#include "ModelTable.h"

inline void fill_full_model_table() {
    for (int k = 0; k < MAX_MODELS; ++k) {
        ModelRecord& model = model_table[k];
        model.number = k;
        copy_string(model.name, ("Model" + std::to_string(k)).c_str());
        model.control_mode = FMS;
        model.output = OUTPUT_INTERNAL;
        model.number_of_points = 0;
    }
    model_count = MAX_MODELS;
}
