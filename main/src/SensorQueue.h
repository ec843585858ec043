#pragma once

#include <cstdint>

#include "ErrorCode.h"
#include "SRShare.h"
#include "win32.h"

// Puts an instruction for the sensor task into the queue of `block` and sets `request`.
// Without a `reply` event it returns 0 at once. With one it waits on it, `timeout` ms
// at a time, until the sensor task has marked the entry done, and returns the entry's
// result. 3005 on a full queue ("sensor instruction queue overrun"), indexes out of
// range ("sensor instruction queue index out of range"), a failed set ("unable to set
// sensor instruction"), and, without a report, on a wait that timed out or failed.
// Reports come from `source` at the caller's line, once the block's lock is left.
ErrorCode queue_sensor_instruction(SRShare* block, HANDLE request, std::int32_t instruction,
                                   HANDLE reply, std::int32_t argument1, std::int32_t argument2,
                                   std::int32_t argument3, DWORD timeout, const char* source,
                                   int line = __builtin_LINE());
