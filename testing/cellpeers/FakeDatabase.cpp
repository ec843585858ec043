#include "FakeDatabase.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "CellTask.h"
#include "Locked.h"

namespace cellpeers {

namespace {

void reset_model(ModelInfo& entry) {
    entry = ModelInfo{};
    entry.number = NONE_OR_ALL;
    std::strcpy(entry.name, INVALID_NAME);
    entry.control_mode = entry.process_type = entry.output = NONE_OR_ALL;
}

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

FakeDatabase::FakeDatabase(DBShare* block, Journal& journal) : block_(block), journal_(journal) {
    requests_[0] = OpenEvent(EVENT_ALL_ACCESS, FALSE, DB_EVENT);
    requests_[1] = OpenEvent(EVENT_ALL_ACCESS, FALSE, MN_TO_DB);
    replies_[0] = OpenEvent(EVENT_ALL_ACCESS, FALSE, DB_RETURN);
    replies_[1] = OpenEvent(EVENT_ALL_ACCESS, FALSE, DB_TO_MN);
    for (HANDLE handle : {requests_[0], requests_[1], replies_[0], replies_[1]}) {
        if (handle == nullptr) {
            throw std::logic_error("cellpeers: the database task's events do not exist");
        }
    }
}

FakeDatabase::~FakeDatabase() {
    stop();
    for (HANDLE handle : {requests_[0], requests_[1], replies_[0], replies_[1]}) {
        CloseHandle(handle);
    }
}

void FakeDatabase::start() {
    thread_ = std::thread([this] { serve(); });
}

void FakeDatabase::stop() {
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
        const DWORD signalled = WaitForMultipleObjects(2, requests_, FALSE, 20);
        if (signalled != WAIT_OBJECT_0 && signalled != WAIT_OBJECT_0 + 1) {
            if (signalled == WAIT_FAILED) {
                return;
            }
            continue;
        }
        const int requestor = static_cast<int>(signalled - WAIT_OBJECT_0);
        std::int32_t command = 0;
        {
            Locked<DBShare> db(block_);
            command = db->command;
            journal_.add(Entry{"DB",
                               command,
                               {db->point_query_mode, db->model_number, db->phase_number,
                                db->point_number, requestor}});
            run(command, *db);
        }
        if (command == DB_ALIVE && aliveDelay.count() > 0) {
            std::this_thread::sleep_for(aliveDelay);
        }
        if (answers) {
            SetEvent(replies_[requestor]);
        }
        if (command == DB_TERMINATE) {
            terminated_ = true;
            return;
        }
    }
}

void FakeDatabase::run(std::int32_t command, DBShare& db) {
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
        case DB_GET_PHASES: {
            db.entry_count = 0;
            db.phase = PhaseInfo{};
            db.phase.number = NONE_OR_ALL;
            std::strcpy(db.phase.name, INVALID_NAME);
            for (std::int32_t& number : db.phase.point_numbers) {
                number = NONE_OR_ALL;
            }
            const TestModel* model = find(db.model_number);
            if (model != nullptr &&
                (db.phase_number == NONE_OR_ALL || db.phase_number == model->phase_number)) {
                db.phase.number = model->phase_number;
                std::snprintf(db.phase.name, sizeof db.phase.name, "Phase%d", model->phase_number);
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

}  // namespace cellpeers
