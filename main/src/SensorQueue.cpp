/*
 * Builds a Peer over the caller's sensor block and events for this one request. The write puts an
 * entry into the queue and keeps its slot; each wake of the shared reply event then checks only
 * that slot's result.
 */
#include "SensorQueue.h"

#include "InstructionQueue.h"
#include "TaskChannel.h"

ErrorCode queue_sensor_instruction(SRShare* block, HANDLE request, std::int32_t instruction,
                                   HANDLE reply, std::int32_t argument1, std::int32_t argument2,
                                   std::int32_t argument3, DWORD timeout, const char* source,
                                   int line) {
    const Peer<SRShare> sensor{block, request, reply, &report_failure};
    int slot = -1;
    // The reply event is shared by every entry: after each signal, look at our own slot.
    const Reply reply_ = sensor.ask_shared(
        timeout,
        [&](SRShare& sr) {
            const QueuedEntry queued = put_entry(sr, instruction, argument1, argument2, argument3);
            slot = queued.slot;
            return queued.refusal;
        },
        [&slot](const SRShare& sr) { return entry_result(sr, slot); },
        Failures{source, "unable to set sensor instruction", nullptr}, line);
    // An unreported failure, such as a timeout, gives 3005 instead of 0.
    if (!reply_) {
        return reply_.error != 0 ? reply_.error : MAIN_ERROR;
    }
    return reply_.answer;
}
