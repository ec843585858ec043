#include "main.h"

#include <initializer_list>

#include "CellTask.h"
#include "ErrorReporter.h"
#include "InstructionLoop.h"
#include "SensorQueue.h"
#include "TaskChannel.h"
#include "ThreadName.h"
#include "VrdSensorApi.h"
#include "vrdutils.h"

namespace {

constexpr DWORD ALIVE_TIMEOUT_MS = 1000;

struct EventToOpen {
    const char* name;
    HANDLE TaskChannel::*handle;
    const char* failure;
};

// In the order of opening; the first that fails ends the start-up.
const EventToOpen startup_events[] = {
    {MN_TO_AL, &TaskChannel::mn_to_al, "can't open MNtoAL"},
    {MN_SENSOR_TO_AL, &TaskChannel::mn_sensor_to_al, "can't open MNSENSORtoAL"},
    {AL_TO_MN, &TaskChannel::al_to_mn, "can't open ALtoMN"},
    {MN_TO_SR, &TaskChannel::mn_to_sr, "can't open MNtoSR"},
    {SR_TO_MN, &TaskChannel::sr_to_mn, "can't open SRtoMN"},
    {MN_TO_LR, &TaskChannel::mn_to_lr, "can't open MNtoLR"},
    {LR_TO_MN, &TaskChannel::lr_to_mn, "can't open LRtoMN"},
    {MN_TO_MS, &TaskChannel::mn_to_ms, "can't open MNtoMS"},
    {MS_TO_MN, &TaskChannel::ms_to_mn, "can't open MStoMN"},
    {MN_TO_DB, &TaskChannel::mn_to_db, "can't open MNtoDB"},
    {DB_TO_MN, &TaskChannel::db_to_mn, "can't open DBtoMN"},
    {FRAME_NOTIFICATION, &TaskChannel::frame_notification, "can't open FrameEvent"},
};

ErrorCode fail(int line, const char* message) {
    return report_error(MAIN_ERROR, MAIN_SOURCE, line, "%s", message);
}

ErrorCode start_database() {
    TaskChannel& c = task_channel;
    if (!open_block(DBSHARE_NAME, c.db_mapping, c.db, MAIN_SOURCE)) {
        return MAIN_ERROR;
    }
    {
        Locked<DBShare> db(c.db);
        db->command = DB_ALIVE;
    }
    if (!signal(c.mn_to_db)) {
        return fail(__LINE__, "can't set hMNtoDB");
    }
    if (!await(c.db_to_mn, ALIVE_TIMEOUT_MS)) {
        return fail(__LINE__, "database thread not responding");
    }
    {
        Locked<DBShare> db(c.db);
        db->command = DB_INITIALIZE;
    }
    if (!signal(c.mn_to_db)) {
        return fail(__LINE__, "can't set hMNtoDB");
    }
    if (!await(c.db_to_mn)) {
        return fail(__LINE__, "error waiting on hDBtoMN");
    }
    std::int32_t status = 0;
    {
        Locked<DBShare> db(c.db);
        status = db->status;
    }
    if (status != 0) {
        return fail(__LINE__, "error initializing database task");
    }
    return no_error();
}

ErrorCode start_sensor() {
    TaskChannel& c = task_channel;
    if (!open_block(SRSHARE_BLOCK_NAME, c.sr_mapping, c.sr, MAIN_SOURCE)) {
        return MAIN_ERROR;
    }
    if (queue_sensor_instruction(c.sr, c.mn_to_sr, PING, c.sr_to_mn, 0, 0, 0, ALIVE_TIMEOUT_MS) !=
        0) {
        return fail(__LINE__, "sensor thread not responding");
    }
    return no_error();
}

ErrorCode start_locator() {
    TaskChannel& c = task_channel;
    if (!open_block(LRSHARE_BLOCK_NAME, c.lr_mapping, c.lr, MAIN_SOURCE)) {
        return MAIN_ERROR;
    }
    {
        Locked<LRShare> lr(c.lr);
        lr->instruction = PING;
    }
    if (!signal(c.mn_to_lr)) {
        return fail(__LINE__, "can't set MNtoLR");
    }
    if (!await(c.lr_to_mn, ALIVE_TIMEOUT_MS)) {
        return fail(__LINE__, "locator thread not responding");
    }
    {
        Locked<LRShare> lr(c.lr);
        lr->instruction = LR_INITIALIZE;
    }
    if (!signal(c.mn_to_lr)) {
        return fail(__LINE__, "can't set MNtoLR");
    }
    if (!await(c.lr_to_mn)) {
        return fail(__LINE__, "error waiting on LRtoMN");
    }
    return no_error();
}

ErrorCode start_master() {
    TaskChannel& c = task_channel;
    if (!open_block(MSSHARE_BLOCK_NAME, c.ms_mapping, c.ms, MAIN_SOURCE)) {
        return MAIN_ERROR;
    }
    {
        Locked<MSShare> ms(c.ms);
        ms->instruction = PING;
    }
    if (!signal(c.mn_to_ms)) {
        return fail(__LINE__, "can't set event");
    }
    if (!await(c.ms_to_mn, ALIVE_TIMEOUT_MS)) {
        return fail(__LINE__, "master thread not responding");
    }
    {
        Locked<MSShare> ms(c.ms);
        ms->instruction = MS_INITIALIZE;
    }
    if (!signal(c.mn_to_ms)) {
        return fail(__LINE__, "can't set event");
    }
    if (!await(c.ms_to_mn)) {
        return fail(__LINE__, "error waiting on return event");
    }
    return no_error();
}

ErrorCode check_algorithm() {
    TaskChannel& c = task_channel;
    if (!open_block(ALSHARE_BLOCK_NAME, c.al_mapping, c.al, MAIN_SOURCE)) {
        return MAIN_ERROR;
    }
    {
        Locked<ALShare> al(c.al);
        al->instruction = PING;
    }
    if (!signal(c.mn_to_al)) {
        return fail(__LINE__, "can't set event");
    }
    if (!await(c.al_to_mn, ALIVE_TIMEOUT_MS)) {
        return fail(__LINE__, "master thread not responding");
    }
    return no_error();
}

// Sends one instruction that is answered in the result word; false when the set or the
// wait failed (reported), else the result in `result`.
template <class Block>
bool request(Block* block, std::int32_t instruction, HANDLE requestEvent, HANDLE replyEvent,
             const char* setFailure, const char* waitFailure, std::int32_t& result) {
    {
        Locked<Block> b(block);
        b->instruction = instruction;
    }
    if (!signal(requestEvent)) {
        fail(__LINE__, setFailure);
        return false;
    }
    if (!await(replyEvent)) {
        fail(__LINE__, waitFailure);
        return false;
    }
    Locked<Block> b(block);
    result = b->result;
    return true;
}

void close_handle(HANDLE& handle) {
    if (handle != nullptr) {
        CloseHandle(handle);
        handle = nullptr;
    }
}

template <class Block>
void unmap(Block*& view) {
    if (view != nullptr) {
        UnmapViewOfFile(view);
        view = nullptr;
    }
}

}  // namespace

ErrorCode start_tasks(bool& fatal) {
    TaskChannel& c = task_channel;
    fatal = true;
    name_thread(CALLING_THREAD, "MainThread");

    for (const EventToOpen& event : startup_events) {
        c.*event.handle = open_event(event.name);
        if (c.*event.handle == nullptr) {
            return fail(__LINE__, event.failure);
        }
    }
    if (const ErrorCode error = start_database()) {
        return error;
    }
    if (const ErrorCode error = start_sensor()) {
        return error;
    }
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
    {
        Locked<ALShare> al(c.al);
        al->instruction = INITIALIZATION_COMPLETE;
    }
    if (!signal(c.mn_to_al)) {
        return fail(__LINE__, "can't set hMNtoAL");
    }
    // A notice: the result word is read at once, without waiting for an answer.
    std::int32_t result = 0;
    {
        Locked<ALShare> al(c.al);
        result = al->result;
    }
    fatal = false;
    if (result != 0) {
        return fail(__LINE__, "could not send Initialization Complete to Algorithm task");
    }
    return sensor_result;
}

void stop_tasks() {
    TaskChannel& c = task_channel;
    std::int32_t result = 0;
    if (!request(c.ms, MS_TERMINATE, c.mn_to_ms, c.ms_to_mn, "can't set event",
                 "error waiting on return event", result)) {
        return;
    }
    if (result != 0) {
        fail(__LINE__, "could not successfully kill the Master comm task");
    }
    if (!request(c.lr, LR_TERMINATE, c.mn_to_lr, c.lr_to_mn, "can't set MNtoLR",
                 "error waiting on LRtoMN", result)) {
        return;
    }
    if (result != 0) {
        fail(__LINE__, "could not successfully kill the Locator task");
    }
    if (queue_sensor_instruction(c.sr, c.mn_to_sr, SR_TERMINATE, c.sr_to_mn, 0, 0, 0, INFINITE) !=
        0) {
        fail(__LINE__, "could not successfully kill the sensor task");
    }
    {
        Locked<DBShare> db(c.db);
        db->command = DB_TERMINATE;
    }
    if (!signal(c.mn_to_db)) {
        fail(__LINE__, "can't set return event");
        return;
    }
    if (!await(c.db_to_mn)) {
        fail(__LINE__, "error waiting on return event");
        return;
    }
    {
        Locked<DBShare> db(c.db);
        result = db->status;
    }
    if (result != 0) {
        fail(__LINE__, "could not successfully kill the Master comm task");
    }

    unmap(c.db);
    unmap(c.sr);
    unmap(c.lr);
    unmap(c.al);
    unmap(c.ms);
    for (HANDLE* handle :
         {&c.db_mapping, &c.sr_mapping, &c.lr_mapping, &c.al_mapping, &c.ms_mapping, &c.mn_to_sr,
          &c.sr_to_mn, &c.mn_to_lr, &c.lr_to_mn, &c.mn_to_ms, &c.mn_to_db, &c.db_to_mn,
          &c.irq_locator, &c.irq_event, &c.frame_notification, &c.mn_sensor_to_al}) {
        close_handle(*handle);
    }
}

extern "C" UINT MNmain(LPVOID hostWindow) {
    task_channel.host_window = static_cast<HWND>(hostWindow);
    bool fatal = false;
    const ErrorCode result = start_tasks(fatal);
    if (result != 0 && fatal) {
        SendMessage(task_channel.host_window, WM_MAIN_START_FAILED, 0, 0);
        return 0;
    }
    instruction_loop();
    return 0;
}
