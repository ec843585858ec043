// The model files at their largest: one model of 512 points, each with one sensor of 20
// acquisition values, 4 filters of 6 values and 8 algorithm values, saved with
// write_model_parameters and read back with read_model_files; and the point query over
// such a model, which DB_GET_POINTS runs under the block's lock.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "CellHost.h"
#include "DBShare.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "db_rdwr.h"
#include "db_read.h"

namespace {

// Setup and Teardown receive only the State, so the host lives at namespace scope between them;
// stop resets it, which destroys the host.
std::unique_ptr<cellhost::CellHost> g_host;

void full_model(const benchmark::State&) {
    g_host = std::make_unique<cellhost::CellHost>();
    g_host->createERShare();
    std::filesystem::create_directory(g_host->path(CONFIG_FOLDER));
    // The buffer starts zeroed and the copy omits the terminator, so this relies on the folder
    // path plus its slash being shorter than ROOT_FOLDER_SIZE, which leaves at least one zero byte
    // to end the string.
    char root[ROOT_FOLDER_SIZE] = {};
    const std::string prefix = g_host->folder() + "/";
    std::memcpy(root, prefix.data(), prefix.size());
    set_root_folder(root);

    // Zeroing the table and then marking every slot's name free and freeing its contents leaves
    // only slot 0, filled below, as a model; model_count is set to 1 to match.
    std::memset(model_table, 0, sizeof model_table);
    for (ModelRecord& slot : model_table) {
        mark_free(slot.name);
        free_model_contents(slot);
    }
    ModelRecord& model = model_table[0];
    model_count = 1;
    // The write and the point query below both address this model by its number, 3, and not by its
    // slot.
    model.number = 3;
    copy_string(model.name, "Bracket");
    model.number_of_phases = 1;
    copy_string(model.phase.name, "Run");
    model.phase.number = 1;
    model.phase.number_of_points = MAX_PHASE_POINTS;
    for (int k = 0; k < MAX_POINTS; ++k) {
        // The phase lists the points in reverse: if MAX_POINTS is 512, entry 0 holds 511 and entry
        // 511 holds 0.
        model.phase.point_numbers[k] = MAX_POINTS - 1 - k;
        PointRecord& point = model.points[k];
        point.number = k;
        // snprintf is bounded by the field size, producing Point000, Point001 and so on.
        std::snprintf(point.name, sizeof point.name, "Point%03d", k);
        point.acquisition_mode = CONT_3D;
        point.number_of_sensors = 1;
        SensorRecord& sensor = point.sensors[0];
        copy_string(sensor.id, "12");
        sensor.process_mode_type = 0x31;
        sensor.number_of_acquisition_values = MAX_ACQUISITION_VALUES;
        sensor.number_of_filters = MAX_FILTERS;
        for (FilterRecord& filter : sensor.filters) {
            filter.number_of_values = MAX_FILTER_VALUES;
            for (float& value : filter.values) {
                // Every filter value of a point scales with its index, so point 4 holds 5.0 in all
                // of them.
                value = 1.25f * static_cast<float>(k);
            }
        }
        sensor.number_of_algorithm_values = MAX_ALGORITHM_VALUES;
    }
    // sensor_info carries the same id, "12", as every point's single sensor.
    copy_string(sensor_info.name, "12");
    sensor_info.flag = 1;
}

void stop(const benchmark::State&) {
    g_host.reset();
}

void BM_write_model_parameters(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration rewrites the model's files; the file size counter is read only after the
        // loop.
        benchmark::DoNotOptimize(write_model_parameters(3, CONFIG_FOLDER));
    }
    state.counters["file_bytes"] = static_cast<double>(
        std::filesystem::file_size(folder_file_path(CONFIG_FOLDER, "Bracket.mod")));
}
BENCHMARK(BM_write_model_parameters)
    ->Setup(full_model)
    ->Teardown(stop)
    ->Unit(benchmark::kMillisecond);

void BM_read_model_files(benchmark::State& state) {
    // The files are written once before timing, so read_model_files has something to read and only
    // the read is timed.
    write_model_parameters(3, CONFIG_FOLDER);
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_model_files(CONFIG_FOLDER));
    }
}
BENCHMARK(BM_read_model_files)->Setup(full_model)->Teardown(stop)->Unit(benchmark::kMillisecond);

void BM_point_query_of_a_phase(benchmark::State& state) {
    auto share = std::make_unique<DBShare>();
    share->model_number = 3;
    share->phase_number = 1;
    share->point_query_mode = ALL_SENSORS_MODE;
    for (auto _ : state) {
        // The read function is called directly on a share that is local to this benchmark, so no
        // task or event is involved; entry_count after the loop is that of the last query.
        benchmark::DoNotOptimize(read_Model_Phase_Point_info(*share));
    }
    state.counters["entries"] = share->entry_count;
}
BENCHMARK(BM_point_query_of_a_phase)
    ->Setup(full_model)
    ->Teardown(stop)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
