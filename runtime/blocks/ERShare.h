#pragma once

#include <cstddef>
#include <cstdint>

#include "Locked.h"
#include "win32.h"

// The shared block of the message and log channel. The host program creates it under
// the name "ERShare", initialises its lock and sets the log path, the size limit and the
// host window; the run-time writes the lines, the counts and the current size. Every
// field is read and written under `lock`.
constexpr const char* ERSHARE_NAME = "ERShare";
constexpr int ERSHARE_RING_SLOTS = 100;
// The ring counts reach at most this value; the slot with this index is overwritten.
constexpr int ERSHARE_MAX_COUNT = 99;
constexpr int ERSHARE_LINE_SIZE = 520;  // an error line with its terminator
constexpr int ERSHARE_PATH_SIZE = 260;
// The messages to the host window: an error line was stored (posted), a status line was
// stored (sent).
constexpr UINT WM_ERSHARE_ERROR = WM_USER + 400;
constexpr UINT WM_ERSHARE_STATUS = WM_USER + 401;

struct ERShare {
    CRITICAL_SECTION lock;
    char log_ring[ERSHARE_RING_SLOTS][ERSHARE_LINE_SIZE];  // lines waiting for the log file
    char last_error[ERSHARE_LINE_SIZE];
    char last_status[ERSHARE_LINE_SIZE];
    char log_path[ERSHARE_PATH_SIZE];  // empty: no log file
    std::int32_t host_window;          // 0: no window to notify
    char error_ring[ERSHARE_RING_SLOTS][ERSHARE_LINE_SIZE];
    std::int32_t log_count;       // lines waiting in the log ring
    std::int32_t error_count;     // lines in the error ring; never lowered by the run-time
    std::int32_t log_size_limit;  // 0 or less: the log file is never written
    std::int32_t log_size;        // running size of the log file in bytes
};

static_assert(offsetof(ERShare, lock) == 0x00000, "ERShare layout");
static_assert(offsetof(ERShare, log_ring) == 0x00018, "ERShare layout");
static_assert(offsetof(ERShare, last_error) == 0x0CB38, "ERShare layout");
static_assert(offsetof(ERShare, last_status) == 0x0CD40, "ERShare layout");
static_assert(offsetof(ERShare, log_path) == 0x0CF48, "ERShare layout");
static_assert(offsetof(ERShare, host_window) == 0x0D04C, "ERShare layout");
static_assert(offsetof(ERShare, error_ring) == 0x0D050, "ERShare layout");
static_assert(offsetof(ERShare, log_count) == 0x19B70, "ERShare layout");
static_assert(offsetof(ERShare, error_count) == 0x19B74, "ERShare layout");
static_assert(offsetof(ERShare, log_size_limit) == 0x19B78, "ERShare layout");
static_assert(offsetof(ERShare, log_size) == 0x19B7C, "ERShare layout");
static_assert(sizeof(ERShare) == 105344, "ERShare layout");
