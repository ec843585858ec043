#include "SensorQueue.h"

#include "ErrorReporter.h"
#include "TaskChannel.h"

namespace {

bool valid_index(std::int32_t index) {
    return index >= 0 && index < SENSOR_QUEUE_SLOTS;
}

}  // namespace

ErrorCode queue_sensor_instruction(SRShare* block, HANDLE request, std::int32_t instruction,
                                   HANDLE reply, std::int32_t argument1, std::int32_t argument2,
                                   std::int32_t argument3, DWORD timeout) {
    std::int32_t slot = 0;
    {
        Locked<SRShare> sr(block);
        slot = sr->write_index;
        // Both indexes live in the shared block; the sensor side may have left anything
        // there, so neither indexes the queue unchecked.
        if (!valid_index(slot) || !valid_index(sr->read_index)) {
            return report_error(MAIN_ERROR, MAIN_SOURCE, __LINE__,
                                "sensor instruction queue index out of range");
        }
        const std::int32_t next = (slot + 1) % SENSOR_QUEUE_SLOTS;
        if (next == sr->read_index) {
            return report_error(MAIN_ERROR, MAIN_SOURCE, __LINE__,
                                "sensor instruction queue overrun");
        }
        SensorInstruction& entry = sr->queue.slots[slot];
        entry.instruction = instruction;
        entry.result = 0;
        entry.done = 0;
        entry.argument_1 = argument1;
        entry.argument_2 = argument2;
        entry.argument_3 = argument3;
        sr->write_index = next;
    }
    if (SetEvent(request) == FALSE) {
        return report_error(MAIN_ERROR, MAIN_SOURCE, __LINE__, "unable to set sensor instruction");
    }
    if (reply == nullptr) {
        return no_error();
    }
    // The reply event is shared by every entry: after each signal, look at our own slot.
    for (;;) {
        if (WaitForSingleObject(reply, timeout) != WAIT_OBJECT_0) {
            return MAIN_ERROR;
        }
        Locked<SRShare> sr(block);
        const SensorInstruction& entry = sr->queue.slots[slot];
        if (entry.done != 0) {
            return entry.result;
        }
    }
}
