// Throughput of the error reporter and of status lines with the log file enabled: every
// line opens and maps ERShare, stores itself under the block's lock and is appended to
// the log file, which is trimmed whenever it grows past its limit of 4 MB.

#include <benchmark/benchmark.h>

#include <memory>

#include "CellHost.h"
#include "ErrorReporter.h"
#include "MessageChannel.h"

namespace {

constexpr std::int32_t kSizeLimit = 4 * 1024 * 1024;

std::unique_ptr<cellhost::CellHost> g_host;

void start_host(bool window) {
    g_host = std::make_unique<cellhost::CellHost>();
    g_host->createERShare({g_host->path("run.log"), kSizeLimit, window});
}

void host_without_window(const benchmark::State&) {
    start_host(false);
}
void host_with_window(const benchmark::State&) {
    start_host(true);
}
void stop_host(const benchmark::State&) {
    g_host.reset();
}

void count_bytes(benchmark::State& state) {
    const std::int32_t size = g_host->snapshot().logSize;
    state.counters["log_bytes"] = static_cast<double>(size);
}

// Error lines without a host window: error ring, log ring, log file.
void BM_report_error(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            report_error(3006, __FILE__, __LINE__, "model %d not found in %s", ++n, "models.dat"));
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        count_bytes(state);
    }
}
BENCHMARK(BM_report_error)->Setup(host_without_window)->Teardown(stop_host);
BENCHMARK(BM_report_error)->Setup(host_without_window)->Teardown(stop_host)->Threads(4);

// Status lines with a host window: last status, a sent message, log ring, log file.
void BM_status_line(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        write_message("process", "Model #%d, Phase #%d being run in Cycle Mode", ++n, 0);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        count_bytes(state);
    }
}
BENCHMARK(BM_status_line)->Setup(host_with_window)->Teardown(stop_host);
BENCHMARK(BM_status_line)->Setup(host_with_window)->Teardown(stop_host)->Threads(4);

// For scale: success, the common result of every task function.
void BM_no_error(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(no_error());
    }
}
BENCHMARK(BM_no_error);

}  // namespace
