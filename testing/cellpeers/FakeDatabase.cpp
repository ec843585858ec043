/*
 * Plays the database task: a thread started by start() waits on both event pairs, lets run()
 * answer each command into the shared block from the table of test models, and signals the reply.
 * Each request is journalled before it is served. The public fields shape the replies: their
 * status, a delayed alive answer, withheld replies, or an answer signalled a second time. stop()
 * or DB_TERMINATE ends the thread.
 */
#include "FakeDatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "CellTask.h"
#include "Handles.h"
#include "PeerKit.h"

namespace cellpeers {

namespace {

// Blanks an entry so that a slot the query does not fill reads as no model: every word NONE_OR_ALL
// and the name INVALID_NAME.
void reset_model(ModelInfo& entry) {
    entry = ModelInfo{};
    entry.number = NONE_OR_ALL;
    std::strcpy(entry.name, INVALID_NAME);
    entry.control_mode = entry.process_type = entry.output = NONE_OR_ALL;
}

// Value-initialising the entry would zero the sensor names as well, so they are copied out and
// back around the reset.
void reset_point(PointInfo& entry) {
    char names[MAX_SENSORS][SENSOR_NAME_SIZE];
    std::memcpy(names, entry.sensor_names, sizeof names);  // a query leaves them
    entry = PointInfo{};
    std::memcpy(entry.sensor_names, names, sizeof names);
    entry.number = NONE_OR_ALL;
    std::strcpy(entry.name, INVALID_NAME);
    entry.acquisition_mode = entry.rate_code = entry.column_step = NONE_OR_ALL;
    entry.sensor_flags[0] = NONE_OR_ALL;
    entry.display_sensor = entry.display_mode = NONE_OR_ALL;
}

void fill_model(ModelInfo& entry, const TestModel& model) {
    entry.number = model.number;
    std::snprintf(entry.name, sizeof entry.name, "Model%d", model.number);
    entry.control_mode = model.control_mode;
    entry.process_type = PROCESS_TYPE_DEFAULT;
    entry.output = OUTPUT_FILE;
    entry.number_of_phases = model.number_of_phases;
    entry.number_of_points = static_cast<std::int32_t>(model.points.size());
}

void fill_point(PointInfo& entry, const TestPoint& point) {
    entry.number = point.number;
    std::snprintf(entry.name, sizeof entry.name, "Point%d", point.number);
    entry.acquisition_mode = point.acquisition_mode;
    entry.rate_code = point.rate_code;
    entry.column_step = 1;
    entry.number_of_matching_sensors = point.matching_sensors;
    entry.sensor_flags[0] = point.matching_sensors > 0 ? 0 : NONE_OR_ALL;
    entry.display_sensor = 0;
    entry.display_mode = DISPLAY_NONE;
}

}  // namespace

FakeDatabase::FakeDatabase(DBShare* block, Journal& journal) : journal_(journal) {
    const char* const events[2][2] = {{DB_RETURN, DB_EVENT}, {DB_TO_MN, MN_TO_DB}};
    for (int r = 0; r < 2; ++r) {
        // Row 0 is the general pair and row 1 the main task's; the row index is the requestor word
        // that serve() journals and uses for extra_pending_.
        requestors_[r] = Peer<DBShare>{block, OpenEvent(EVENT_ALL_ACCESS, FALSE, events[r][0]),
                                       OpenEvent(EVENT_ALL_ACCESS, FALSE, events[r][1]),
                                       &peerkit::report_failure};
    }
    // If an event could not be opened, the handles already opened are closed here, because a
    // constructor that throws never reaches the destructor.
    for (const Peer<DBShare>& requestor : requestors_) {
        if (requestor.request == nullptr || requestor.reply == nullptr) {
            close_events();
            throw std::logic_error("cellpeers: the database task's events do not exist");
        }
    }
}

FakeDatabase::~FakeDatabase() {
    stop();
    close_events();
}

void FakeDatabase::close_events() {
    for (Peer<DBShare>& requestor : requestors_) {
        close_handle(requestor.request);
        close_handle(requestor.reply);
    }
}

void FakeDatabase::start() {
    thread_ = std::thread([this] { serve(); });
}

void FakeDatabase::stop() {
    // The loop checks this flag only between waits, so the join returns once the current wait or
    // request has finished.
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

const TestModel* FakeDatabase::find(std::int32_t number) const {
    for (const TestModel& model : models) {
        if (model.number == number) {
            return &model;
        }
    }
    return nullptr;
}

void FakeDatabase::serve() {
    while (!stopping_) {
        const int requestor = await_any(requestors_, 20);
        // A failed wait ends the thread without setting terminated_, while a wait with no request
        // only loops round to check stopping_ again.
        if (requestor == WAIT_ERROR) {
            return;
        }
        if (requestor == NO_PEER) {
            continue;
        }
        const Peer<DBShare>& peer = requestors_[requestor];
        // AfterNext: the previous reply is signalled once more as soon as the next request
        // arrives, and that request is served only extraGap later.
        if (extra_pending_[requestor]) {
            // The last answer once more, after this request went out.
            extra_pending_[requestor] = false;
            peer.signal("FakeDatabase", "can't set the reply event");
            std::this_thread::sleep_for(extraGap);
        }
        std::int32_t command = 0;
        // The command is read, journalled and answered inside a single write call on the block.
        peer.write([&](DBShare& db) {
            command = db.command;
            journal_.add(Entry{"DB",
                               command,
                               {db.point_query_mode, db.model_number, db.phase_number,
                                db.point_number, requestor}});
            run(command, db);
        });
        // The delay falls after the block has been answered but before the reply is signalled, so
        // only the signal is late.
        if (command == DB_ALIVE && aliveDelay.count() > 0) {
            std::this_thread::sleep_for(aliveDelay);
        }
        // With answers false, the request is still answered in the block, but no reply is
        // signalled and no second answer is arranged.
        if (answers) {
            peer.signal("FakeDatabase", "can't set the reply event");
            const auto extra = answersTwice.find(command);
            if (extra != answersTwice.end()) {
                if (extra->second == Extra::Before) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    peer.signal("FakeDatabase", "can't set the reply event");
                } else {
                    extra_pending_[requestor] = true;
                }
            }
        }
        if (command == DB_TERMINATE) {
            terminated_ = true;
            return;
        }
    }
}

void FakeDatabase::run(std::int32_t command, DBShare& db) {
    // Commands missing from statusOf get status 0. Every command, unknown ones included, stores it
    // in db.status, except the two cases that return early.
    const auto status = statusOf.find(command);
    const std::int32_t result = status == statusOf.end() ? 0 : status->second;
    switch (command) {
        case DB_ALIVE:
            return;  // no status
        case DB_INITIALIZE:
            if (result != 0) {
                db.status = result;  // written on failure only
            }
            return;
        // All model slots are blanked, then filled in table order: NONE_OR_ALL takes every model,
        // and a number takes only its first match. With models 3 and 5 and model_number 5,
        // entry_count is 1 and slot 0 is named Model5.
        case DB_GET_MODELS: {
            db.entry_count = 0;
            for (ModelInfo& entry : db.models) {
                reset_model(entry);
            }
            for (const TestModel& model : models) {
                if (db.model_number == NONE_OR_ALL || db.model_number == model.number) {
                    fill_model(db.models[db.entry_count++], model);
                    if (db.model_number != NONE_OR_ALL) {
                        break;
                    }
                }
            }
            break;
        }
        // At most one phase is answered, and only for a known model that has the asked phase;
        // otherwise entry_count stays 0 with the blanked phase.
        case DB_GET_PHASES: {
            db.entry_count = 0;
            db.phase = PhaseInfo{};
            db.phase.number = NONE_OR_ALL;
            std::strcpy(db.phase.name, INVALID_NAME);
            for (std::int32_t& number : db.phase.point_numbers) {
                number = NONE_OR_ALL;
            }
            const TestModel* model = find(db.model_number);
            const auto has_phase = [&db](const TestModel& m) {
                return db.phase_number == NONE_OR_ALL || db.phase_number == m.phase_number ||
                       std::find(m.other_phases.begin(), m.other_phases.end(),
                                 db.phase_number) != m.other_phases.end();
            };
            if (model != nullptr && has_phase(*model)) {
                // An asked phase keeps its own number, else the model's main phase is used. With
                // phase_number 0, other_phases {2} and phase 2 asked, the answer is Phase2 with
                // the model's phase_points.
                db.phase.number =
                    db.phase_number == NONE_OR_ALL ? model->phase_number : db.phase_number;
                std::snprintf(db.phase.name, sizeof db.phase.name, "Phase%d", db.phase.number);
                db.phase.number_of_points = static_cast<std::int32_t>(model->phase_points.size());
                for (std::size_t k = 0; k < model->phase_points.size() && k < MAX_PHASE_POINTS;
                     ++k) {
                    db.phase.point_numbers[k] = model->phase_points[k];
                }
                db.entry_count = 1;
            }
            break;
        }
        case DB_GET_POINTS: {
            db.entry_count = 0;
            for (PointInfo& entry : db.points) {
                reset_point(entry);
            }
            const TestModel* model = find(db.model_number);
            if (model == nullptr) {
                break;
            }
            // The phase query comes first, then a single point, then all points. phase_points {4,
            // 2} give Point4 before Point2. Numbers with no TestPoint are skipped, and at most
            // MAX_POINTS slots are filled.
            std::vector<std::int32_t> wanted;
            if (db.phase_number != NONE_OR_ALL) {
                wanted = model->phase_points;
            } else if (db.point_number != NONE_OR_ALL) {
                wanted.push_back(db.point_number);
            } else {
                for (const TestPoint& point : model->points) {
                    wanted.push_back(point.number);
                }
            }
            for (std::int32_t number : wanted) {
                for (const TestPoint& point : model->points) {
                    if (point.number == number && db.entry_count < MAX_POINTS) {
                        fill_point(db.points[db.entry_count++], point);
                        break;
                    }
                }
            }
            break;
        }
        default:
            break;
    }
    db.status = result;
}

TestModel one_phase_model(std::int32_t number, std::int32_t controlMode,
                          std::vector<TestPoint> points) {
    TestModel model;
    model.number = number;
    model.control_mode = controlMode;
    // phase_points is taken from `points` before it is moved into the model; `points` is not read
    // after the move.
    for (const TestPoint& point : points) {
        model.phase_points.push_back(point.number);
    }
    model.points = std::move(points);
    return model;
}

}  // namespace cellpeers
