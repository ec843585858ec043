#include "database.h"

#include <atomic>
#include <cstring>
#include <optional>

#include "ALShare.h"
#include "ConfigDialog.h"
#include "DBShare.h"
#include "ErrorReporter.h"
#include "FolderCommit.h"
#include "FolderOwner.h"
#include "Handles.h"
#include "ModelPaths.h"
#include "ModelTable.h"
#include "Peer.h"
#include "RequestChecks.h"
#include "TableLock.h"
#include "ThreadName.h"
#include "db_rdwr.h"
#include "db_read.h"
#include "db_write.h"
#include "win32.h"

namespace {

// The ten events, in the order in which the task opens them.
enum EventIndex {
    DB_EVENT,
    DB_RETURN,
    AL_EVENT,
    AL_RETURN,
    MN_TO_DB,
    DB_TO_MN,
    AL_TO_DB,
    DB_TO_AL,
    SR_TO_DB,
    DB_TO_SR,
    EVENT_COUNT
};

static_assert(EVENT_COUNT == DATABASE_EVENT_COUNT, "the task opens every event of its list");
constexpr const char* const* EVENT_NAMES = DATABASE_EVENTS;

// Requestors in the order of the wait: the general client, the main task, the algorithm
// task, the sensor task.
constexpr int REQUESTOR_COUNT = 4;
constexpr EventIndex REQUEST_EVENTS[REQUESTOR_COUNT] = {DB_EVENT, MN_TO_DB, AL_TO_DB, SR_TO_DB};
constexpr EventIndex REPLY_EVENTS[REQUESTOR_COUNT] = {DB_RETURN, DB_TO_MN, DB_TO_AL, DB_TO_SR};

// Task state: the two blocks and the events, opened at the start.
HANDLE g_db_mapping = nullptr;
DBShare* g_db_share = nullptr;
HANDLE g_al_mapping = nullptr;
ALShare* g_al_share = nullptr;
HANDLE g_events[EVENT_COUNT] = {};
int g_running = 0;
// ShowConfig runs on the host's thread: it uses the objects above only once the task
// has opened them all, and no longer once the task begins to close them.
std::atomic<bool> g_objects_open{false};

// Closes whatever of the task's blocks and events is still open.
void close_task_objects() {
    g_objects_open.store(false, std::memory_order_release);
    terminate_database();
    unmap(g_db_share);
    close_handle(g_db_mapping);
    for (HANDLE& event : g_events) {
        close_handle(event);
    }
}

// Opens the blocks and events; reports and returns 3006 on the first failure.
ErrorCode open_task_objects() {
    g_db_mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, DBSHARE_NAME);
    if (g_db_mapping == nullptr) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__, "can't open DBShare");
    }
    // A view of the block's full size: a block that the host made too small is refused
    // here instead of being overrun later.
    g_db_share =
        static_cast<DBShare*>(MapViewOfFile(g_db_mapping, FILE_MAP_WRITE, 0, 0, sizeof(DBShare)));
    if (g_db_share == nullptr) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__, "can't map DBShare");
    }
    {
        Locked<DBShare> lock(g_db_share);
        set_root_folder(g_db_share->root_folder);
    }
    g_al_mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, ALSHARE_BLOCK_NAME);
    if (g_al_mapping == nullptr) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__, "can't open ALShare");
    }
    g_al_share =
        static_cast<ALShare*>(MapViewOfFile(g_al_mapping, FILE_MAP_WRITE, 0, 0, sizeof(ALShare)));
    if (g_al_share == nullptr) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__, "can't map ALShare");
    }
    for (int k = 0; k < EVENT_COUNT; ++k) {
        g_events[k] = OpenEventA(EVENT_ALL_ACCESS, FALSE, EVENT_NAMES[k]);
        if (g_events[k] == nullptr) {
            return report_error(DATABASE_ERROR, __FILE__, __LINE__, "can't open %s",
                                EVENT_NAMES[k]);
        }
    }
    g_objects_open.store(true, std::memory_order_release);
    return no_error();
}

// Runs `operation` on the block with the lock held and stores its result as the status.
template <class Operation>
void run_locked(Operation operation) {
    Locked<DBShare> lock(g_db_share);
    g_db_share->status = operation(*g_db_share);
}

// Every command that answers writes its status, success included, so that a requester
// never takes a word it reset (or an older answer) for this command's.
void run_initialization(ErrorCode (*initialize)(), const char* failure) {
    const ErrorCode code = initialize();
    Locked<DBShare> lock(g_db_share);
    g_db_share->status =
        code == 0 ? no_error() : report_error(DATABASE_ERROR, __FILE__, __LINE__, "%s", failure);
}

// The assignment's result, else the first failed save's, else 0.
void assign_sensor(const char* folder) {
    ErrorCode code = 0;
    int changed = 0;
    {
        Locked<DBShare> lock(g_db_share);
        code = update_sensor_ids(g_db_share->new_number, &changed);
    }
    // A sensor number that SensorInfo does not hold is refused with nothing changed, and
    // nothing is saved. Otherwise every model whose file can be written is saved, in one
    // change of the folder, whatever the assignment or an earlier save gave, so that the
    // files hold the ids that memory now has; one that cannot is reported.
    if (code == 0 || changed > 0) {
        FolderCommit commit(folder);
        const int models = bounded_count(model_count, MAX_MODELS);
        for (int slot = 0; slot < models; ++slot) {
            const ErrorCode prepared =
                prepare_model_parameters(model_table[slot].number, folder, commit);
            if (code == 0) {
                code = prepared;
            }
        }
        const ErrorCode saved = commit.commit();
        if (code == 0) {
            code = saved;
        }
    }
    Locked<DBShare> lock(g_db_share);
    g_db_share->status = code;
}

// The model file and the index in one change of the folder: both or neither. The model
// file's refusal when it is refused, else the index's, else the change's result.
ErrorCode save_model(DBShare& share) {
    FolderCommit commit(CONFIG_FOLDER);
    if (ErrorCode code = prepare_model_parameters(share.model_number, CONFIG_FOLDER, commit)) {
        return code;
    }
    if (ErrorCode code = prepare_model_index(CONFIG_FOLDER, commit)) {
        return code;
    }
    return commit.commit();
}

ErrorCode update_model(DBShare& share) {
    // A number that no model can have is refused before anything is stored or written.
    if (const std::string fault = model_number_fault(share.model_number); !fault.empty()) {
        return report_error(PARAMETER_ERROR, __FILE__, __LINE__, "update_model: %s", fault.c_str());
    }
    if (ModelRecord* model = find_model(share.model_number)) {
        const PointInfo& point = share.points[0];
        if (point.rate_code != NONE_OR_ALL) {
            model->points[0].rate_code = point.rate_code;
        }
        if (point.column_step != NONE_OR_ALL) {
            model->points[0].column_step = point.column_step;
        }
        if (share.models[0].output != NONE_OR_ALL) {
            model->output = share.models[0].output;
        }
    }
    return save_model(share);
}

// Every field of the new point comes from the request or the reset values: nothing of
// what its slot held (a point the dialogs removed, or whose Add was cancelled).
ErrorCode add_requested_point(DBShare& share) {
    if (ModelRecord* model = find_model(share.model_number)) {
        for (PointRecord& slot : model->points) {
            if (is_free_name(slot.name)) {
                reset_point(slot);
                break;
            }
        }
    }
    return add_point(share.model_number, share.points[0]);
}

ErrorCode copy_requested_model(DBShare& share) {
    // Judged as the block holds it: a name without its terminator is refused, never cut
    // to fit.
    if (const std::string fault = terminator_fault("the new name", share.new_name);
        !fault.empty()) {
        return report_error(PARAMETER_ERROR, __FILE__, __LINE__, "copy_model: %s", fault.c_str());
    }
    char name[NAME_SIZE];
    copy_name(name, share.new_name);
    return copy_model(share.model_number, share.new_number, name);
}

void show_config() {
    ModelCounts counts;
    run_config_dialog(&counts);
    if (counts.at_opening == 0 && counts.at_closing > 0) {
        notify_models_changed(true);
    }
}

// One command: what runs it, whether it changes the table or the model files (refused
// while a configuration run is open), and whether it answers with the reply event.
struct Command {
    std::int32_t code;
    void (*run)();
    bool changes;
    bool answers;
};

const Command COMMANDS[] = {
    {DB_ALIVE, [] {}, false, true},
    {DB_INITIALIZE, [] { run_initialization(initialize_database, "error initializing"); }, true,
     true},
    {DB_INITIALIZE_VERSION5,
     [] {
         run_initialization(initialize_version5_database,
                            "error initializing version 5 database files");
     },
     true, true},
    {DB_SHOW_CONFIG, show_config, false, false},
    {DB_GET_MODELS, [] { run_locked(read_model_list); }, false, true},
    {DB_GET_PHASES, [] { run_locked(read_phase_list); }, false, true},
    {DB_GET_POINTS, [] { run_locked(read_Model_Phase_Point_info); }, false, true},
    {DB_ADD_MODEL, [] { run_locked([](DBShare& share) { return add_model(share.models[0]); }); },
     true, true},
    {DB_COPY_MODEL, [] { run_locked(copy_requested_model); }, true, true},
    {DB_ADD_PHASE,
     [] { run_locked([](DBShare& share) { return add_phase(share.model_number, share.phase); }); },
     true, true},
    {DB_ADD_POINT, [] { run_locked(add_requested_point); }, true, true},
    {DB_GET_SENSOR_LIST, [] { run_locked(read_sensor_list); }, false, true},
    {DB_GET_SENSOR_INFO, [] { run_locked(read_Sensor_info); }, false, true},
    {DB_SET_SENSOR_LIST, [] { run_locked(write_sensor_list); }, false, true},
    {DB_SET_SENSOR_INFO, [] { run_locked(write_Sensor_info); }, true, true},
    {DB_ASSIGN_SENSOR, [] { assign_sensor(CONFIG_FOLDER); }, true, true},
    {DB_UPDATE_MODEL, [] { run_locked(update_model); }, true, true},
    {DB_FIND_VERSION5_FILES,
     [] { run_locked([](DBShare&) { return find_model_files(DATA_FOLDER); }); }, false, true},
    {DB_BACKUP_VERSION5_FILES,
     [] { run_locked([](DBShare&) { return backup_model_files(DATA_FOLDER); }); }, true, true},
    {DB_ASSIGN_SENSOR_VERSION5, [] { assign_sensor(DATA_FOLDER); }, true, true},
    {DB_GET_ALGORITHM_INFO, [] { run_locked(read_Algorithm_info); }, false, true},
    {DB_SET_ALGORITHM_INFO, [] { run_locked(write_Algorithm_info); }, true, true},
    {DB_SAVE_MODEL, [] { run_locked(save_model); }, true, true},
    {DB_TERMINATE,
     [] {
         run_locked([](DBShare&) { return terminate_database(); });
         g_running = 0;
     },
     false, true},
};

void unknown_command() {
    run_locked(
        [](DBShare&) { return report_error(DATABASE_ERROR, __FILE__, __LINE__, "unknown"); });
}

// Runs one command; false when the command sets no reply event.
bool run_command(std::int32_t code) {
    const Command* command = nullptr;
    for (const Command& known : COMMANDS) {
        if (known.code == code) {
            command = &known;
        }
    }
    // Every command but the configuration run, whose dialogs take the lock for each of
    // their actions, runs under the table lock. While a run that ShowConfig opened is
    // open, the commands that would change the table or the files are refused.
    std::optional<TableLock> table;
    if (code != DB_SHOW_CONFIG) {
        table.emplace();
        if (command != nullptr && command->changes && configuration_open()) {
            run_locked([](DBShare&) { return report_configuration_open(__FILE__, __LINE__); });
            return true;
        }
    }
    if (command == nullptr) {
        unknown_command();
        return true;
    }
    command->run();
    return command->answers;
}

ErrorCode report_failure(const char* source, int line, const char* message) {
    return report_error(DATABASE_ERROR, source, line, "%s", message);
}

// Serves requests until DB_TERMINATE; returns the code of a failure that ends the task.
ErrorCode serve_requests() {
    static constexpr const char* REPLY_FAILURES[REQUESTOR_COUNT] = {
        "can't set hDBReturn", "can't set hDBtoMN", "can't set hDBtoAL", "can't set hDBtoSR"};
    // Each requestor's channel over the one block: the task answers on the reply
    // event and waits for the request event.
    Peer<DBShare> requestors[REQUESTOR_COUNT];
    for (int r = 0; r < REQUESTOR_COUNT; ++r) {
        requestors[r] = Peer<DBShare>{g_db_share, g_events[REPLY_EVENTS[r]],
                                      g_events[REQUEST_EVENTS[r]], &report_failure};
    }
    while (g_running == 1) {
        const int requestor = await_any(requestors);
        if (requestor == WAIT_ERROR) {
            return report_error(LOCATOR_ERROR, __FILE__, __LINE__, "error waiting on event");
        }
        if (requestor == NO_PEER) {
            report_error(DATABASE_ERROR, __FILE__, __LINE__, "unknown requestor to database");
            continue;
        }
        const Peer<DBShare>& peer = requestors[requestor];
        const std::int32_t command = peer.read([](const DBShare& db) { return db.command; });
        if (!run_command(command)) {
            continue;
        }
        if (const ErrorCode error = peer.signal(__FILE__, REPLY_FAILURES[requestor], __LINE__)) {
            return error;
        }
    }
    return no_error();
}

}  // namespace

ErrorCode notify_models_changed(bool await_reply) {
    if (!g_objects_open.load(std::memory_order_acquire) || g_al_share == nullptr ||
        g_events[AL_EVENT] == nullptr) {
        return report_error(DATABASE_ERROR, __FILE__, __LINE__,
                            "the algorithm task can't be told: ALShare is not open");
    }
    // A notice without an answer word: the results of the set and of the wait are not
    // used. A notice that could not be sent gets no acknowledgement to wait for.
    const Peer<ALShare> algorithm{g_al_share, g_events[AL_EVENT], g_events[AL_RETURN], nullptr};
    const std::int32_t sent =
        algorithm.notify([](ALShare& al) { al.instruction = MODELS_CHANGED; }, __FILE__, nullptr);
    if (await_reply && sent == 0) {
        algorithm.await();
    }
    return no_error();
}

DBShare* database_share() {
    return g_objects_open.load(std::memory_order_acquire) ? g_db_share : nullptr;
}

namespace {

// The index, then the model files of the models it loaded: an index line that did not
// read costs only its line, and the first failure is the answer.
ErrorCode initialize_folder(const char* folder) {
    // The folder is this task's from here to DB_TERMINATE; one that another task or
    // program holds is neither read nor written.
    if (ErrorCode code = own_folder(folder)) {
        return code;
    }
    const ErrorCode index = read_model_index(folder);
    if (index != 0 && model_count == 0) {
        return index;
    }
    const ErrorCode files = read_model_files(folder);
    return index != 0 ? index : files;
}

}  // namespace

ErrorCode initialize_database() {
    return initialize_folder(CONFIG_FOLDER);
}

ErrorCode initialize_version5_database() {
    return initialize_folder(DATA_FOLDER);
}

ErrorCode terminate_database() {
    g_objects_open.store(false, std::memory_order_release);
    release_folders();
    unmap(g_al_share);
    close_handle(g_al_mapping);
    close_handle(g_events[AL_EVENT]);
    close_handle(g_events[AL_RETURN]);
    return no_error();
}

unsigned int DBmain(void* /*parameter*/) {
    name_thread(CALLING_THREAD, "DatabaseThread");
    {
        // Nothing of an earlier run in this process: its models belong to its root.
        const TableLock lock;
        reset_database_state();
    }
    g_running = 1;
    ErrorCode code = open_task_objects();
    if (code == 0) {
        code = serve_requests();
    }
    g_running = 0;
    close_task_objects();
    return static_cast<unsigned int>(code);
}
