/*
 * Sets up each database unit test on a fresh host: a report block, a zeroed model table and sensor
 * info, and a root folder holding "config" and "data". The static helpers then write the shared
 * model table directly. freeTable empties it, useModel claims a model slot, usePoint fills a point
 * of that model with one fully populated sensor, and knowSensor sets the sensor info. Call
 * useModel before usePoint on the same model, because usePoint counts its point into the model
 * that useModel reset.
 */
#pragma once

// A model table, a root folder with its "config" and "data" folders and an ERShare
// block for the reports: the setting of the database's unit tests.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "CellHost.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "ReportLines.h"

namespace dbtest {

class TableTest : public ::testing::Test {
  protected:
    TableTest() {
        host.createERShare();
        // The table, its count, the held-out lists and the sensor info outlive a single test in
        // the process, so each is reset before the test body runs.
        std::memset(model_table, 0, sizeof model_table);
        model_count = 0;
        held_out_models.clear();
        held_out_folder.clear();
        std::memset(&sensor_info, 0, sizeof sensor_info);
        sensor_info_count = 0;
        // The buffer starts zeroed, so the copied prefix, which is shorter than the buffer, ends
        // in a NUL.
        char root[ROOT_FOLDER_SIZE] = {};
        const std::string prefix = host.folder() + "/";
        std::memcpy(root, prefix.data(), prefix.size());
        set_root_folder(root);
        std::filesystem::create_directory(host.path(CONFIG_FOLDER));
        std::filesystem::create_directory(host.path(DATA_FOLDER));
    }

    std::string path(const char* folder, const std::string& file) const {
        return host.path(std::string(folder) + "/" + file);
    }

    std::vector<std::string> texts() const { return report_texts(host); }

    // A free table: every model slot and everything in it free.
    static void freeTable() {
        for (ModelRecord& model : model_table) {
            mark_free(model.name);
            // The name is marked free first, then the model's phases and points are cleared, so no
            // slot keeps a model from an earlier test.
            free_model_contents(model);
        }
        model_count = 0;
    }

    // A used model in `slot` with free phase and point slots; model_count covers it.
    static ModelRecord& useModel(int slot, std::int32_t number, const char* name) {
        ModelRecord& model = model_table[slot];
        model.number = number;
        copy_string(model.name, name);
        model.control_mode = FMS;
        model.process_type = PROCESS_TYPE_DEFAULT;
        model.output = OUTPUT_INTERNAL;
        model.number_of_phases = 0;
        model.number_of_points = 0;
        // The contents are cleared after the counts are set to 0, so the model starts with no
        // phase or point in use.
        free_model_contents(model);
        // model_count only grows. For example, slot 3 with a count of 1 gives 4, which also counts
        // slots 1 and 2 even if they are free.
        if (model_count < slot + 1) {
            model_count = slot + 1;
        }
        return model;
    }

    // A used point in `slot` of the model with one sensor of id `sensor_id`.
    static PointRecord& usePoint(ModelRecord& model, int slot, std::int32_t number,
                                 const char* name, const char* sensor_id = "12") {
        PointRecord& point = model.points[slot];
        // The whole point is zeroed first, so sensors other than sensors[0], and fields not set
        // below, hold no data from earlier use.
        std::memset(&point, 0, sizeof point);
        point.number = number;
        copy_string(point.name, name);
        point.acquisition_mode = CONT_3D;
        point.rate_code = 2;
        point.column_step = 4;
        point.number_of_sensors = 1;
        point.display_sensor = 0;
        point.display_mode = DISPLAY_PROC;
        SensorRecord& sensor = point.sensors[0];
        copy_string(sensor.id, sensor_id);
        sensor.id_value_1 = 7;
        sensor.id_value_2 = 8;
        sensor.process_mode_type = 0x31;
        sensor.number_of_acquisition_values = 3;
        sensor.acquisition_values[0] = 10;
        sensor.acquisition_values[1] = -20;
        sensor.acquisition_values[2] = 30;
        sensor.number_of_filters = 1;
        sensor.filters[0].type = 5;
        sensor.filters[0].number_of_values = 2;
        sensor.filters[0].values[0] = 1.5f;
        sensor.filters[0].values[1] = -0.25f;
        sensor.algorithm_type = 0x1000;
        sensor.number_of_algorithm_values = 2;
        sensor.algorithm_values[0] = 3.75f;
        sensor.algorithm_values[1] = 100.0f;
        // The count goes up once per call, whatever the slot: usePoint on slot 5 of a fresh model
        // gives number_of_points 1.
        ++model.number_of_points;
        return point;
    }

    // Only the one sensor_info record is filled, with id values 111 and 222; sensor_info_count
    // keeps the value the constructor gave it.
    static void knowSensor(const char* name, std::int32_t flag = 1) {
        copy_string(sensor_info.name, name);
        sensor_info.flag = flag;
        sensor_info.id_value_1 = 111;
        sensor_info.id_value_2 = 222;
    }

    cellhost::CellHost host;
};

}  // namespace dbtest
