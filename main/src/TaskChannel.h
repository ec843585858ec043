#pragma once

#include <cstdint>

#include "ALShare.h"
#include "DBShare.h"
#include "ErrorCode.h"
#include "LRShare.h"
#include "MSShare.h"
#include "SRShare.h"
#include "win32.h"

// The source titles of the main task's error lines.
constexpr const char* MAIN_SOURCE = "main";
constexpr const char* PROCESS_SOURCE = "process";
constexpr const char* VRDUTILS_SOURCE = "vrdutils";
constexpr const char* SENSOR_API_SOURCE = "VrdSensorApi";

// The named objects that the main task opens at start-up and keeps until shut-down:
// the events of every peer, the two objects nobody waits on, the five mappings and
// their views, and the host window. Everything runs on the main task's thread.
struct TaskChannel {
    HWND host_window = nullptr;

    HANDLE mn_to_al = nullptr;
    HANDLE mn_sensor_to_al = nullptr;
    HANDLE al_to_mn = nullptr;
    HANDLE mn_to_sr = nullptr;
    HANDLE sr_to_mn = nullptr;
    HANDLE mn_to_lr = nullptr;
    HANDLE lr_to_mn = nullptr;
    HANDLE mn_to_ms = nullptr;
    HANDLE ms_to_mn = nullptr;
    HANDLE mn_to_db = nullptr;
    HANDLE db_to_mn = nullptr;
    HANDLE frame_notification = nullptr;
    HANDLE irq_event = nullptr;
    HANDLE irq_locator = nullptr;

    HANDLE db_mapping = nullptr;
    HANDLE sr_mapping = nullptr;
    HANDLE lr_mapping = nullptr;
    HANDLE ms_mapping = nullptr;
    HANDLE al_mapping = nullptr;
    DBShare* db = nullptr;
    SRShare* sr = nullptr;
    LRShare* lr = nullptr;
    MSShare* ms = nullptr;
    ALShare* al = nullptr;
};

// The main task's channel, empty at load time.
extern TaskChannel task_channel;

// Holds the lock at the start of a block for a scope and gives access to the block.
template <class Block>
class Locked {
  public:
    explicit Locked(Block* block) : block_(block) { EnterCriticalSection(&block_->lock); }
    ~Locked() { LeaveCriticalSection(&block_->lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    Block* operator->() const { return block_; }

  private:
    Block* block_;
};

// Opens a named event or the semaphore with full access, without inheritance.
HANDLE open_event(const char* name);
HANDLE open_semaphore(const char* name);

// Opens a mapping for writing and maps a writable view of one whole block; a mapping
// smaller than the block cannot be mapped. Returns false with `source` reporting
// "can't open file mapping" or "can't map view of file".
template <class Block>
bool open_block(const char* name, HANDLE& mapping, Block*& view, const char* source);

// Sets an event; false when the set failed.
bool signal(HANDLE event);
// Waits for an event; true only when the event was signalled.
bool await(HANDLE event, DWORD milliseconds = INFINITE);

// Answers the master-communication task: `value` into the result word (and, for the
// second form, `argument` into the argument word) under the lock, then MNtoMS. A failed
// set reports "can't set event" from `source` and gives 3005; else 0.
ErrorCode answer_master(std::int32_t value, const char* source);
ErrorCode answer_master(std::int32_t value, std::int32_t argument, const char* source);

// Answers the algorithm task: `value` into the result word, then MNtoAL. A failed set
// reports "can't set hMNtoAL" from `source` and gives 3005; else 0.
ErrorCode answer_algorithm(std::int32_t value, const char* source);
// Sets MNtoAL without writing the result word; the same failure.
ErrorCode acknowledge_algorithm(const char* source);

// One request to a peer: set its request event, then wait without limit for its reply.
enum class Exchange { Done, SetFailed, WaitFailed };
Exchange exchange(HANDLE request, HANDLE reply);
