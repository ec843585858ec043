#pragma once

// A model of the table as one text: everything of it that a save keeps (name, number,
// control mode, output, process type, phase, points), so that tests can compare the
// table with what the files give back.

#include <sstream>
#include <string>

#include "ModelTable.h"
#include "TableLock.h"

namespace dbtest {

inline std::string model_text(const ModelRecord& model) {
    std::ostringstream out;
    out << model.name << " #" << model.number << std::hex << " mode " << model.control_mode
        << " output " << model.output << " process " << model.process_type << std::dec;
    if (is_used_name(model.phase.name)) {
        out << " | phase " << model.phase.number << " " << model.phase.name << ":";
        for (int k = 0; k < bounded_count(model.phase.number_of_points, MAX_PHASE_POINTS); ++k) {
            out << " " << model.phase.point_numbers[k];
        }
    }
    for (const PointRecord& point : model.points) {
        if (is_free_name(point.name)) {
            continue;
        }
        out << " | point " << point.number << " " << point.name << " " << point.acquisition_mode
            << " " << point.rate_code << " " << point.column_step << " sensors";
        for (int s = 0; s < bounded_count(point.number_of_sensors, MAX_SENSORS); ++s) {
            out << " " << point.sensors[s].id << "/" << point.sensors[s].id_value_1;
        }
    }
    return out.str();
}

// The models of the table in slot order, one line each.
inline std::string table_text() {
    const TableLock lock;
    std::string text;
    for (int slot = 0; slot < model_count; ++slot) {
        text += model_text(model_table[slot]) + "\n";
    }
    return text;
}

}  // namespace dbtest
