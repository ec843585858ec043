// The configuration run's fixed costs: the table backup taken at opening and put back
// on Cancel (the whole table, about 42 MB), and a whole run of the model list that
// opens and cancels over a full table of 100 models.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "CellHost.h"
#include "ConfigDialog.h"
#include "ConfigState.h"
#include "ConfigTemplates.h"
#include "FullModelTable.h"
#include "ModelTable.h"
#include "mfc_driver.h"
#include "win32_control.h"

namespace {

void BM_TableBackupAndRestore(benchmark::State& state) {
    fill_full_model_table();
    for (auto _ : state) {
        take_table_backup();
        restore_table_backup();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 *
                            static_cast<std::int64_t>(sizeof model_table));
}
BENCHMARK(BM_TableBackupAndRestore)->Unit(benchmark::kMillisecond);

void BM_ModelListOpenAndCancel(benchmark::State& state) {
    cellhost::CellHost host;
    host.createERShare();
    win32ctl::registerModule(DATABASE_MODULE, {});
    win32ctl::createBlock("DBShare", sizeof(DBShare));
    fill_full_model_table();
    for (auto _ : state) {
        mfctest::reset();
        mfctest::click(ID_CANCEL);
        benchmark::DoNotOptimize(run_config_dialog());
    }
    mfctest::reset();
}
BENCHMARK(BM_ModelListOpenAndCancel)->Unit(benchmark::kMillisecond);

}  // namespace
