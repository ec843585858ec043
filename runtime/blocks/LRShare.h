#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

// The locator task's block, a file mapping that the host creates under the name
// "LRShare" with its lock initialised. The main task writes instructions and the
// sensor settings the locator needs; the locator task writes the result. Every field
// is read and written under `lock`, but for the LR_CONTINUOUS_RUNNING mark.
constexpr const char* LRSHARE_BLOCK_NAME = "LRShare";

constexpr const char* MN_TO_LR = "MNtoLR";
constexpr const char* LR_TO_MN = "LRtoMN";

constexpr std::int32_t LR_INITIALIZE = 0xA00;
constexpr std::int32_t LR_SINGLE_FRAME = 0xA20;
constexpr std::int32_t LR_CONTINUOUS_START = 0xA30;
constexpr std::int32_t LR_CONTINUOUS_RUNNING = 0xA31;  // written without lock or event
constexpr std::int32_t LR_CONTINUOUS_STOP = 0xA3F;
constexpr std::int32_t LR_TERMINATE = 0xAFF;

struct LRShare {
    CRITICAL_SECTION lock;
    std::int32_t result;
    std::uint8_t reserved_1c[0x24 - 0x1c];
    std::int32_t instruction;
    std::uint8_t sensor_byte_1;  // copies of the sensor side's settings for
    std::uint8_t sensor_byte_2;  // LR_CONTINUOUS_START
    std::uint8_t reserved_2a[2];
    std::int32_t interrupt_delay;  // 0 for LR_SINGLE_FRAME
    std::int32_t sensor_word;
};

static_assert(offsetof(LRShare, result) == 0x018, "LRShare layout");
static_assert(offsetof(LRShare, instruction) == 0x024, "LRShare layout");
static_assert(offsetof(LRShare, sensor_byte_1) == 0x028, "LRShare layout");
static_assert(offsetof(LRShare, sensor_byte_2) == 0x029, "LRShare layout");
static_assert(offsetof(LRShare, interrupt_delay) == 0x02c, "LRShare layout");
static_assert(offsetof(LRShare, sensor_word) == 0x030, "LRShare layout");
static_assert(sizeof(LRShare) == 0x34, "LRShare layout");

// The word that answers an instruction (Peer.h).
inline std::int32_t& answer_word(LRShare& block) {
    return block.result;
}
