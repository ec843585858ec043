/*
 * Answers the three start-up queries by one routine: run_query opens the database task's request
 * and reply events and a view of DBShare, writes the command and its filters into the block
 * through Peer::ask, then reads back the number of the first model, phase or point entry.
 * QueryObjects holds every object a query opens, so each return closes them.
 */
#include "vrdutils.h"

#include "CellTask.h"
#include "ErrorReporter.h"
#include "Handles.h"
#include "TaskChannel.h"

namespace {

// The objects one query opens, closed again when it ends.
class QueryObjects {
  public:
    QueryObjects() = default;
    // Runs on every return of run_query, so its early error returns need no cleanup of their own.
    ~QueryObjects() {
        unmap(peer.block);
        close_handle(mapping);
        close_handle(peer.reply);
        close_handle(peer.request);
    }
    // Not copyable, so each handle has a single owner and is closed once.
    QueryObjects(const QueryObjects&) = delete;
    QueryObjects& operator=(const QueryObjects&) = delete;

    Peer<DBShare> peer{nullptr, nullptr, nullptr, &report_failure};  // DBEvent / DBReturn
    HANDLE mapping = nullptr;
};

enum class Entry { Model, Phase, Point };

// `number` is written only when the reply succeeds; on any error the caller's value stays.
ErrorCode run_query(std::int32_t command, std::int32_t model, std::int32_t phase, Entry entry,
                    std::int32_t& number) {
    QueryObjects objects;
    Peer<DBShare>& db = objects.peer;
    db.request = open_event(DB_EVENT);
    if (db.request == nullptr) {
        return report_error(MAIN_ERROR, VRDUTILS_SOURCE, __LINE__, "can't open DBevent");
    }
    db.reply = open_event(DB_RETURN);
    if (db.reply == nullptr) {
        return report_error(MAIN_ERROR, VRDUTILS_SOURCE, __LINE__, "can't open DBReturnEvent");
    }
    // open_block reports its own failure, so only the code is returned here.
    if (!open_block(DBSHARE_NAME, objects.mapping, db.block, VRDUTILS_SOURCE)) {
        return MAIN_ERROR;
    }
    const Reply reply = db.ask(
        [&](DBShare& block) {
            // NONE_OR_ALL in a filter means all: query_phase(21, p) sends DB_GET_PHASES with model
            // 21 and phase NONE_OR_ALL.
            block.command = command;
            block.point_query_mode = ALL_SENSORS_MODE;
            block.model_number = model;
            block.phase_number = phase;
            block.point_number = NONE_OR_ALL;
        },
        {VRDUTILS_SOURCE, "can't set event", "error waiting on hDBReturn"});
    if (!reply) {
        return reply.error;
    }
    // The status is not read: a query that found nothing leaves the reset entry (-3).
    number = db.read([entry](const DBShare& block) {
        switch (entry) {
            case Entry::Model:
                return block.models[0].number;
            case Entry::Phase:
                return block.phase.number;
            // Point breaks out so the lambda returns on every path after the switch.
            case Entry::Point:
                break;
        }
        return block.points[0].number;
    });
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
