#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DBShare.h"
#include "Journal.h"
#include "Peer.h"
#include "win32.h"

namespace cellpeers {

struct TestPoint {
    std::int32_t number = 0;
    std::int32_t acquisition_mode = SNGL_2D;
    std::int32_t rate_code = 0;
    std::int32_t matching_sensors = 1;
};

// A model with its phase; the phase runs `phase_points` in that order. A multiphase
// model has its further phases in `other_phases`, each with the same points.
struct TestModel {
    std::int32_t number = 0;
    std::int32_t control_mode = CYCLE;
    std::int32_t number_of_phases = 1;
    std::int32_t phase_number = 0;
    std::vector<std::int32_t> other_phases;
    std::vector<std::int32_t> phase_points;
    std::vector<TestPoint> points;
};

// A model of one phase that runs `points` in their order.
TestModel one_phase_model(std::int32_t number, std::int32_t controlMode,
                          std::vector<TestPoint> points);

// The database task as the main task sees it: it serves the general pair DBEvent /
// DBReturn and the main task's pair MNtoDB / DBtoMN from a table of test models, for
// the commands the main task sends (alive check, initialisation, the model, phase and
// point queries, termination). Each request is journalled as "DB" with the words
// {point query mode, model, phase, point, requestor (0 general, 1 main task)}.
class FakeDatabase {
  public:
    FakeDatabase(DBShare* block, Journal& journal);
    ~FakeDatabase();
    FakeDatabase(const FakeDatabase&) = delete;
    FakeDatabase& operator=(const FakeDatabase&) = delete;

    // Set before start().
    std::vector<TestModel> models;
    std::chrono::milliseconds aliveDelay{0};        // before the alive check is answered
    bool answers = true;                            // false: takes requests, never replies
    std::map<std::int32_t, std::int32_t> statusOf;  // command -> status; default 0
    // Commands whose answer is signalled once more: right after it (Before), or when the
    // requestor's next request has come, before that one is served (AfterNext; it is
    // served `extraGap` later).
    enum class Extra { Before, AfterNext };
    std::map<std::int32_t, Extra> answersTwice;
    std::chrono::milliseconds extraGap{20};

    void start();
    // Ends the task if DB_TERMINATE has not; waits for its thread.
    void stop();
    bool terminated() const { return terminated_; }

  private:
    void close_events();
    void serve();
    void run(std::int32_t command, DBShare& db);
    const TestModel* find(std::int32_t number) const;

    Journal& journal_;
    // The general requestor and the main task, served through the cell's protocol:
    // each its own event pair over the one block.
    Peer<DBShare> requestors_[2];
    std::thread thread_;
    bool extra_pending_[2] = {false, false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> terminated_{false};
};

}  // namespace cellpeers
