/*
 * Starts the main task's side of the cell and shuts it down again, keeping the events, mappings
 * and blocks in the shared task_channel. start_tasks opens the named events, then brings up the
 * database, sensor, locator and master-communication tasks in that order, with an alive check
 * bounded by ALIVE_TIMEOUT_MS for each. It opens the IRQ event and semaphore between them, runs
 * the start-up queries, and finally pings and notifies the algorithm task. Every step except the
 * driver's initialisation returns at its first failure. stop_tasks sends terminate requests to
 * master, locator, sensor and database, in that order, before unmapping the blocks and closing
 * handles.
 */
#include "main.h"

#include <initializer_list>

#include "AlgorithmChannel.h"
#include "CellTask.h"
#include "ErrorReporter.h"
#include "Handles.h"
#include "MasterChannel.h"
#include "SensorQueue.h"
#include "TaskChannel.h"
#include "ThreadName.h"
#include "VrdSensorApi.h"
#include "vrdutils.h"

namespace {

// Bound on each alive check at start-up; a task silent for a second counts as not responding.
constexpr DWORD ALIVE_TIMEOUT_MS = 1000;

// One row of the start-up table: `handle` points at the task_channel member that receives the
// opened event, and `failure` is the message reported when it stays null.
struct EventToOpen {
    const char* name;
    HANDLE* handle;
    const char* failure;
};

// The message goes through "%s", so a '%' in it is printed rather than read as a format.
ErrorCode fail(int line, const char* message) {
    return report_error(MAIN_ERROR, MAIN_SOURCE, line, "%s", message);
}

// Writes only the instruction word of a block.
template <class Block>
auto instruction(std::int32_t code) {
    return [code](Block& block) { block.instruction = code; };
}

ErrorCode start_database() {
    TaskChannel& c = task_channel;
    if (!open_block(DBSHARE_NAME, c.db_mapping, c.db.block, MAIN_SOURCE)) {
        return MAIN_ERROR;
    }
    const auto command = [](std::int32_t code) {
        return [code](DBShare& db) { db.command = code; };
    };
    if (const Reply alive =
            c.db.ask_within(ALIVE_TIMEOUT_MS, command(DB_ALIVE),
                            {MAIN_SOURCE, "can't set hMNtoDB", "database thread not responding"});
        !alive) {
        return alive.error;
    }
    // The status is written on failure only: it is 0 before the request, so that a
    // status left by an earlier failure never reads as a failed start.
    const Reply initialised = c.db.ask(
        [](DBShare& db) {
            db.command = DB_INITIALIZE;
            db.status = 0;
        },
        {MAIN_SOURCE, "can't set hMNtoDB", "error waiting on hDBtoMN"});
    if (!initialised) {
        return initialised.error;
    }
    // The database answered but refused, which is reported as a failed initialisation.
    if (initialised.answer != 0) {
        return fail(__LINE__, "error initializing database task");
    }
    return no_error();
}

ErrorCode start_sensor() {
    TaskChannel& c = task_channel;
    if (!open_block(SRSHARE_BLOCK_NAME, c.sr_mapping, c.sr, MAIN_SOURCE)) {
        return MAIN_ERROR;
    }
    // The sensor block is driven through queue_sensor_instruction with the raw MNtoSR and SRtoMN
    // events rather than a channel object; any non-zero result within the bound is reported as the
    // task not responding.
    if (queue_sensor_instruction(c.sr, c.mn_to_sr, PING, c.sr_to_mn, 0, 0, 0, ALIVE_TIMEOUT_MS,
                                 MAIN_SOURCE) != 0) {
        return fail(__LINE__, "sensor thread not responding");
    }
    return no_error();
}

ErrorCode start_locator() {
    TaskChannel& c = task_channel;
    if (!open_block(LRSHARE_BLOCK_NAME, c.lr_mapping, c.lr.block, MAIN_SOURCE)) {
        return MAIN_ERROR;
    }
    if (const Reply alive =
            c.lr.ask_within(ALIVE_TIMEOUT_MS, instruction<LRShare>(PING),
                            {MAIN_SOURCE, "can't set MNtoLR", "locator thread not responding"});
        !alive) {
        return alive.error;
    }
    if (const Reply initialised =
            c.lr.ask(instruction<LRShare>(LR_INITIALIZE),
                     {MAIN_SOURCE, "can't set MNtoLR", "error waiting on LRtoMN"});
        !initialised) {
        return initialised.error;
    }
    return no_error();
}

ErrorCode start_master() {
    TaskChannel& c = task_channel;
    if (!open_block(MSSHARE_BLOCK_NAME, c.ms_mapping, c.ms.block, MAIN_SOURCE)) {
        return MAIN_ERROR;
    }
    if (const Reply alive = ask_master(
            PING, {MAIN_SOURCE, "can't set event", "master thread not responding"}, ALIVE_TIMEOUT_MS);
        !alive) {
        return alive.error;
    }
    if (const Reply initialised =
            ask_master(MS_INITIALIZE, {MAIN_SOURCE, "can't set event", "error waiting on return event"});
        !initialised) {
        return initialised.error;
    }
    return no_error();
}

ErrorCode check_algorithm() {
    TaskChannel& c = task_channel;
    if (!open_block(ALSHARE_BLOCK_NAME, c.al_mapping, c.al.block, MAIN_SOURCE)) {
        return MAIN_ERROR;
    }
    // The algorithm task gets only an alive check here; its start-up ends with the
    // INITIALIZATION_COMPLETE notice at the end of start_tasks.
    if (const Reply alive =
            ask_algorithm(instruction<ALShare>(PING),
                          {MAIN_SOURCE, "can't set event", "master thread not responding"},
                          ALIVE_TIMEOUT_MS);
        !alive) {
        return alive.error;
    }
    return no_error();
}

}  // namespace

ErrorCode start_tasks(bool& fatal) {
    TaskChannel& c = task_channel;
    // Set before anything else so that every early return is fatal. It is cleared once the notice
    // has been sent and its result word read, even when that result refuses the notice.
    fatal = true;
    name_thread(CALLING_THREAD, "MainThread");

    // In the order of opening; the first that fails ends the start-up.
    const EventToOpen events[] = {
        {MN_TO_AL, &c.al.request, "can't open MNtoAL"},
        {MN_SENSOR_TO_AL, &c.mn_sensor_to_al, "can't open MNSENSORtoAL"},
        {AL_TO_MN, &c.al.reply, "can't open ALtoMN"},
        {MN_TO_SR, &c.mn_to_sr, "can't open MNtoSR"},
        {SR_TO_MN, &c.sr_to_mn, "can't open SRtoMN"},
        {MN_TO_LR, &c.lr.request, "can't open MNtoLR"},
        {LR_TO_MN, &c.lr.reply, "can't open LRtoMN"},
        {MN_TO_MS, &c.ms.request, "can't open MNtoMS"},
        {MS_TO_MN, &c.ms.reply, "can't open MStoMN"},
        {MN_TO_DB, &c.db.request, "can't open MNtoDB"},
        {DB_TO_MN, &c.db.reply, "can't open DBtoMN"},
        {FRAME_NOTIFICATION, &c.frame_notification, "can't open FrameEvent"},
    };
    // Opened in table order; a failure returns at once and leaves the events already opened in
    // task_channel.
    for (const EventToOpen& event : events) {
        *event.handle = open_event(event.name);
        if (*event.handle == nullptr) {
            return fail(__LINE__, event.failure);
        }
    }
    if (const ErrorCode error = start_database()) {
        return error;
    }
    if (const ErrorCode error = start_sensor()) {
        return error;
    }
    // The driver is initialised only after the sensor task has answered its ping. A failure is
    // logged but start-up goes on, and the code becomes start_tasks's result if everything else
    // succeeds.
    const ErrorCode sensor_result = init_sensor();
    if (sensor_result != 0) {
        fail(__LINE__, "error initializing sensor task");
    }
    c.irq_event = open_event(IRQ_EVENT);
    if (c.irq_event == nullptr) {
        return fail(__LINE__, "can't open IRQEvent");
    }
    if (const ErrorCode error = start_locator()) {
        return error;
    }
    c.irq_locator = open_semaphore(IRQ_LOCATOR_SEMAPHORE);
    if (c.irq_locator == nullptr) {
        return fail(__LINE__, "can't open IRQLocatorEvent");
    }
    if (const ErrorCode error = start_master()) {
        return error;
    }

    // Each query narrows the one before: the phase needs the model and the point needs both, so
    // the order is fixed.
    std::int32_t model = NONE_OR_ALL;
    std::int32_t phase = NONE_OR_ALL;
    std::int32_t point = NONE_OR_ALL;
    if (const ErrorCode error = query_model(model)) {
        return error;
    }
    if (const ErrorCode error = query_phase(model, phase)) {
        return error;
    }
    if (const ErrorCode error = query_point(model, phase, point)) {
        return error;
    }

    if (const ErrorCode error = check_algorithm()) {
        return error;
    }
    // A notice: the result word, 0 with the instruction, is read at once without
    // waiting for an answer.
    if (const ErrorCode error = algorithm.notify(
            [](ALShare& al) {
                al.instruction = INITIALIZATION_COMPLETE;
                al.result = 0;
            },
            MAIN_SOURCE, "can't set hMNtoAL")) {
        return error;
    }
    const std::int32_t result = c.al.read([](const ALShare& al) { return al.result; });
    fatal = false;
    if (result != 0) {
        return fail(__LINE__, "could not send Initialization Complete to Algorithm task");
    }
    return sensor_result;
}

void stop_tasks() {
    TaskChannel& c = task_channel;
    const Reply terminated =
        ask_master(MS_TERMINATE, {MAIN_SOURCE, "can't set event", "error waiting on return event"});
    // A failed set or wait returns at once: nothing is unmapped or closed, and the later tasks get
    // no terminate.
    if (!terminated) {
        return;
    }
    if (terminated.answer != 0) {
        fail(__LINE__, "could not successfully kill the Master comm task");
    }
    const Reply locator = c.lr.ask(instruction<LRShare>(LR_TERMINATE),
                                   {MAIN_SOURCE, "can't set MNtoLR", "error waiting on LRtoMN"});
    if (!locator) {
        return;
    }
    if (locator.answer != 0) {
        fail(__LINE__, "could not successfully kill the Locator task");
    }
    // The sensor's terminate waits without a bound; a non-zero result is only logged and the
    // shutdown goes on.
    if (queue_sensor_instruction(c.sr, c.mn_to_sr, SR_TERMINATE, c.sr_to_mn, 0, 0, 0, INFINITE,
                                 MAIN_SOURCE) != 0) {
        fail(__LINE__, "could not successfully kill the sensor task");
    }
    const Reply database =
        c.db.ask([](DBShare& db) { db.command = DB_TERMINATE; },
                 {MAIN_SOURCE, "can't set return event", "error waiting on return event"});
    if (!database) {
        return;
    }
    if (database.answer != 0) {
        fail(__LINE__, "could not successfully kill the Master comm task");
    }

    // The blocks are unmapped only once all four terminate requests have been answered.
    unmap(c.db.block);
    unmap(c.sr);
    unmap(c.lr.block);
    unmap(c.al.block);
    unmap(c.ms.block);
    for (HANDLE* handle :
         {&c.db_mapping, &c.sr_mapping, &c.lr_mapping, &c.al_mapping, &c.ms_mapping, &c.mn_to_sr,
          &c.sr_to_mn, &c.lr.request, &c.lr.reply, &c.ms.request, &c.db.request, &c.db.reply,
          &c.irq_locator, &c.irq_event, &c.frame_notification, &c.mn_sensor_to_al}) {
        close_handle(*handle);
    }
}
