#pragma once

#include <cstdint>
#include <optional>

#include "SRShare.h"

// Both sides of the sensor instruction queue in SRShare, each run under the block's
// lock: the main task puts an entry at the write index, the sensor task completes the
// entries from the read index on. Both indexes live in the shared block, where the
// other side may have left anything, so neither indexes the queue unchecked.

constexpr const char* QUEUE_INDEX_OUT_OF_RANGE = "sensor instruction queue index out of range";
constexpr const char* QUEUE_OVERRUN = "sensor instruction queue overrun";

inline bool queue_index_valid(std::int32_t index) {
    return index >= 0 && index < SENSOR_QUEUE_SLOTS;
}

// Where an entry went: its slot, or the refusal (indexes out of range, a full queue)
// that left the queue unchanged.
struct QueuedEntry {
    int slot = -1;
    const char* refusal = nullptr;
};

// Fills the slot at the write index (result 0, not done) and advances the index.
inline QueuedEntry put_entry(SRShare& block, std::int32_t instruction, std::int32_t argument1,
                             std::int32_t argument2, std::int32_t argument3) {
    const std::int32_t slot = block.write_index;
    if (!queue_index_valid(slot) || !queue_index_valid(block.read_index)) {
        return QueuedEntry{-1, QUEUE_INDEX_OUT_OF_RANGE};
    }
    // Eight slots hold at most seven pending entries.
    const std::int32_t next = (slot + 1) % SENSOR_QUEUE_SLOTS;
    if (next == block.read_index) {
        return QueuedEntry{-1, QUEUE_OVERRUN};
    }
    SensorInstruction& entry = block.queue.slots[slot];
    entry.instruction = instruction;
    entry.result = 0;
    entry.done = 0;
    entry.argument_1 = argument1;
    entry.argument_2 = argument2;
    entry.argument_3 = argument3;
    block.write_index = next;
    return QueuedEntry{slot, nullptr};
}

// The result of the entry in `slot` once the sensor task has completed it.
inline std::optional<std::int32_t> entry_result(const SRShare& block, int slot) {
    if (!queue_index_valid(slot) || block.queue.slots[slot].done == 0) {
        return std::nullopt;
    }
    return block.queue.slots[slot].result;
}

// The sensor task's side: completes the pending entries in their order, each with the
// result `serve(entry)` gives, marks it done and advances the read index. Indexes out
// of range are left alone. Gives the number of entries completed.
template <class Serve>
int complete_entries(SRShare& block, Serve&& serve) {
    int completed = 0;
    while (queue_index_valid(block.read_index) && queue_index_valid(block.write_index) &&
           block.read_index != block.write_index) {
        SensorInstruction& entry = block.queue.slots[block.read_index];
        entry.result = serve(static_cast<const SensorInstruction&>(entry));
        entry.done = 1;
        block.read_index = (block.read_index + 1) % SENSOR_QUEUE_SLOTS;
        ++completed;
    }
    return completed;
}
