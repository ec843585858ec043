#pragma once

#include <cstdint>

#include "ALShare.h"
#include "DBShare.h"
#include "ErrorCode.h"
#include "LRShare.h"
#include "MSShare.h"
#include "Peer.h"
#include "SRShare.h"
#include "win32.h"

// The source titles of the main task's error lines.
constexpr const char* MAIN_SOURCE = "main";
constexpr const char* PROCESS_SOURCE = "process";
constexpr const char* VRDUTILS_SOURCE = "vrdutils";
constexpr const char* SENSOR_API_SOURCE = "VrdSensorApi";

// Reports a failure of the main task with 3005 ("Main error") from `source` at `line`;
// the failure report of the main task's peers.
ErrorCode report_failure(const char* source, int line, const char* message);

// The named objects that the main task opens at start-up and keeps until shut-down:
// the channels of the database, algorithm, master-communication and locator tasks
// (block, request event MNtoXX, reply event XXtoMN), the sensor block with its queue
// events, the frame events, the two objects nobody waits on, the five mappings and the
// host window. Everything runs on the main task's thread.
struct TaskChannel {
    HWND host_window = nullptr;

    Peer<DBShare> db{nullptr, nullptr, nullptr, &report_failure};
    Peer<ALShare> al{nullptr, nullptr, nullptr, &report_failure};
    Peer<MSShare> ms{nullptr, nullptr, nullptr, &report_failure};
    Peer<LRShare> lr{nullptr, nullptr, nullptr, &report_failure};

    SRShare* sr = nullptr;
    HANDLE mn_to_sr = nullptr;
    HANDLE sr_to_mn = nullptr;

    HANDLE mn_sensor_to_al = nullptr;
    HANDLE frame_notification = nullptr;
    HANDLE irq_event = nullptr;
    HANDLE irq_locator = nullptr;

    HANDLE db_mapping = nullptr;
    HANDLE sr_mapping = nullptr;
    HANDLE lr_mapping = nullptr;
    HANDLE ms_mapping = nullptr;
    HANDLE al_mapping = nullptr;
};

// The main task's channel, empty at load time.
extern TaskChannel task_channel;

// Opens a named event or the semaphore with full access, without inheritance.
HANDLE open_event(const char* name);
HANDLE open_semaphore(const char* name);

// Opens a mapping for writing and maps a writable view of one whole block; a mapping
// smaller than the block cannot be mapped. Returns false with `source` reporting
// "can't open file mapping" or "can't map view of file" at the caller's line.
template <class Block>
bool open_block(const char* name, HANDLE& mapping, Block*& view, const char* source,
                int line = __builtin_LINE());
