// The database task as its requestors meet it: a DBShare query round trip through the
// request and reply events beside the platform's bare request/reply round trip (the
// same events and block lock, a peer that does nothing), and DB_INITIALIZE of a full
// table, 100 models of 512 points with their sensors, from the model files.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ALShare.h"
#include "CellHost.h"
#include "DBShare.h"
#include "DatabaseApi.h"
#include "ModelFileText.h"
#include "PeerKit.h"
#include "win32_control.h"

namespace {

constexpr const auto& EVENTS = DATABASE_EVENTS;  // the task's ten events

// The host of the task: blocks, events, a "config" folder of `models` model files (the
// three built-ins among them) of `points` points, the task on its thread.
class Cell {
  public:
    Cell(int models, int points) {
        host_.createERShare();
        std::filesystem::create_directory(host_.path("config"));
        const std::string text = dbtest::full_model(points);
        const char* built_ins[] = {"defaultscan.mod", "calibration.mod", "shinyblack.mod"};
        for (int k = 0; k < models; ++k) {
            const std::string name = k < 3 ? built_ins[k] : "Model" + std::to_string(k) + ".mod";
            cellhost::writeFile(host_.path("config/" + name), text);
        }
        share_ = static_cast<DBShare*>(win32ctl::createBlock(DBSHARE_NAME, sizeof(DBShare)));
        const std::string root = host_.folder() + "/";
        std::memcpy(share_->root_folder, root.data(), root.size());
        win32ctl::createBlock(ALSHARE_BLOCK_NAME, sizeof(ALShare));
        for (const char* name : EVENTS) {
            win32ctl::createEvent(name);
        }
        requestor_ = std::make_unique<peerkit::Requestor<DBShare>>(share_, "MNtoDB", "DBtoMN");
        task_ = std::make_unique<peerkit::TaskThread>(DBmain);
    }

    ~Cell() {
        send(DB_TERMINATE);
        task_.reset();
        requestor_.reset();
        win32ctl::reset();
    }

    // One request: the arguments under the lock, the events, the status under the lock.
    std::int32_t send(std::int32_t command, std::int32_t model = NONE_OR_ALL) {
        requestor_->request([&] {
            share_->command = command;
            share_->model_number = model;
            share_->phase_number = 1;
            share_->point_number = NONE_OR_ALL;
            share_->point_query_mode = ALL_SENSORS_MODE;
            share_->status = 0;
        });
        std::int32_t status = 0;
        requestor_->read([&] { status = share_->status; });
        return status;
    }

    std::int32_t entries() const {
        std::int32_t count = 0;
        requestor_->read([&] { count = share_->entry_count; });
        return count;
    }

  private:
    cellhost::CellHost host_;
    DBShare* share_ = nullptr;
    std::unique_ptr<peerkit::Requestor<DBShare>> requestor_;
    std::unique_ptr<peerkit::TaskThread> task_;
};

// The platform's round trip alone: request event, reply event and the block's lock,
// with a peer that answers at once.
void BM_BareRequestReply(benchmark::State& state) {
    win32ctl::reset();
    auto* block = static_cast<DBShare*>(win32ctl::createBlock("BenchShare", sizeof(DBShare)));
    win32ctl::createEvent("BenchRequest");
    win32ctl::createEvent("BenchReply");
    {
        peerkit::Responder<DBShare> peer(block, "BenchRequest", "BenchReply");
        peerkit::Requestor<DBShare> requestor(block, "BenchRequest", "BenchReply");
        for (auto _ : state) {
            requestor.request([] {});
        }
    }
    win32ctl::reset();
}
BENCHMARK(BM_BareRequestReply)->UseRealTime();

// DB_ALIVE: the task's own share of a round trip, the command read and dispatched.
void BM_DBShareAliveRoundTrip(benchmark::State& state) {
    win32ctl::reset();
    Cell cell(4, 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cell.send(DB_ALIVE));
    }
}
BENCHMARK(BM_DBShareAliveRoundTrip)->UseRealTime();

// DB_GET_MODELS of one model, as the main task asks before a run.
void BM_DBShareModelQueryRoundTrip(benchmark::State& state) {
    win32ctl::reset();
    Cell cell(4, 2);
    cell.send(DB_INITIALIZE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cell.send(DB_GET_MODELS, 3));
    }
    state.counters["entries"] = cell.entries();
}
BENCHMARK(BM_DBShareModelQueryRoundTrip)->UseRealTime();

// DB_INITIALIZE of a full table from its files.
void BM_DBInitializeFullTable(benchmark::State& state) {
    win32ctl::reset();
    Cell cell(MAX_MODELS, MAX_POINTS);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cell.send(DB_INITIALIZE));
    }
    cell.send(DB_GET_MODELS);
    state.counters["models"] = cell.entries();
    cell.send(DB_GET_POINTS, MAX_MODELS - 1);
    state.counters["points_of_the_last"] = cell.entries();
}
BENCHMARK(BM_DBInitializeFullTable)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
