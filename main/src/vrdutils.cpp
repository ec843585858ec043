#include "vrdutils.h"

#include <initializer_list>

#include "CellTask.h"
#include "ErrorReporter.h"
#include "TaskChannel.h"

namespace {

// The objects one query opens, closed again when it ends.
class QueryObjects {
  public:
    QueryObjects() = default;
    ~QueryObjects() {
        if (view != nullptr) {
            UnmapViewOfFile(view);
        }
        for (HANDLE handle : {mapping, reply, request}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
    }
    QueryObjects(const QueryObjects&) = delete;
    QueryObjects& operator=(const QueryObjects&) = delete;

    HANDLE request = nullptr;
    HANDLE reply = nullptr;
    HANDLE mapping = nullptr;
    DBShare* view = nullptr;
};

enum class Entry { Model, Phase, Point };

ErrorCode run_query(std::int32_t command, std::int32_t model, std::int32_t phase, Entry entry,
                    std::int32_t& number) {
    QueryObjects objects;
    objects.request = open_event(DB_EVENT);
    if (objects.request == nullptr) {
        return report_error(MAIN_ERROR, VRDUTILS_SOURCE, __LINE__, "can't open DBevent");
    }
    objects.reply = open_event(DB_RETURN);
    if (objects.reply == nullptr) {
        return report_error(MAIN_ERROR, VRDUTILS_SOURCE, __LINE__, "can't open DBReturnEvent");
    }
    if (!open_block(DBSHARE_NAME, objects.mapping, objects.view, VRDUTILS_SOURCE)) {
        return MAIN_ERROR;
    }
    {
        Locked<DBShare> db(objects.view);
        db->command = command;
        db->point_query_mode = ALL_SENSORS_MODE;
        db->model_number = model;
        db->phase_number = phase;
        db->point_number = NONE_OR_ALL;
    }
    if (!signal(objects.request)) {
        return report_error(MAIN_ERROR, VRDUTILS_SOURCE, __LINE__, "can't set event");
    }
    if (!await(objects.reply)) {
        return report_error(MAIN_ERROR, VRDUTILS_SOURCE, __LINE__, "error waiting on hDBReturn");
    }
    {
        Locked<DBShare> db(objects.view);
        switch (entry) {
            case Entry::Model:
                number = db->models[0].number;
                break;
            case Entry::Phase:
                number = db->phase.number;
                break;
            case Entry::Point:
                number = db->points[0].number;
                break;
        }
    }
    return no_error();
}

}  // namespace

ErrorCode query_model(std::int32_t& model) {
    return run_query(DB_GET_MODELS, NONE_OR_ALL, NONE_OR_ALL, Entry::Model, model);
}

ErrorCode query_phase(std::int32_t model, std::int32_t& phase) {
    return run_query(DB_GET_PHASES, model, NONE_OR_ALL, Entry::Phase, phase);
}

ErrorCode query_point(std::int32_t model, std::int32_t phase, std::int32_t& point) {
    return run_query(DB_GET_POINTS, model, phase, Entry::Point, point);
}
