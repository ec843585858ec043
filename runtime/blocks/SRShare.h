#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

// The sensor task's block, a file mapping that the host creates under the name
// "SRShare" with its lock initialised. Instructions to the sensor task go through the
// instruction queue at its end: the main task fills the slot at the write index, the
// sensor task completes the entries from the read index on. Every field is read and
// written under `lock`.
constexpr const char* SRSHARE_BLOCK_NAME = "SRShare";

constexpr const char* MN_TO_SR = "MNtoSR";
constexpr const char* SR_TO_MN = "SRtoMN";
constexpr const char* FRAME_NOTIFICATION = "FrameNotification";  // one set per frame

constexpr std::int32_t SR_CONTINUOUS_START = 0x640;
constexpr std::int32_t SR_SINGLE_SCAN = 0x680;
constexpr std::int32_t SR_TERMINATE = 0x6FF;

// The largest interrupt delay that a CONT_3D acquisition accepts from the sensor side.
constexpr std::int32_t MAX_INTERRUPT_DELAY = 4;

constexpr int SENSOR_QUEUE_SLOTS = 8;  // holds at most seven pending entries

struct SensorInstruction {
    std::int32_t instruction;
    std::int32_t result;  // written by the sensor task
    std::uint8_t done;    // non-zero once the sensor task completed the entry
    std::uint8_t reserved_09[3];
    std::int32_t argument_1;
    std::int32_t argument_2;
    std::int32_t argument_3;
};

struct SensorInstructionQueue {
    SensorInstruction slots[SENSOR_QUEUE_SLOTS];
};

struct SRShare {
    CRITICAL_SECTION lock;
    std::int32_t status;     // 0 after SR_CONTINUOUS_START; read when a continuous run stops
    std::int32_t stop_word;  // NO_MORE_DATA when a continuous acquisition stops
    std::uint8_t reserved_20[0x24 - 0x20];
    std::int32_t start_word;  // second argument of SR_CONTINUOUS_START
    std::uint8_t reserved_28[0x3c - 0x28];
    std::uint8_t locator_byte_1;  // passed on to the locator unchanged
    std::uint8_t locator_byte_2;
    std::uint8_t reserved_3e[2];
    std::int32_t interrupt_delay;  // at most MAX_INTERRUPT_DELAY for CONT_3D
    std::int32_t locator_word;     // passed on to the locator unchanged
    std::uint8_t reserved_48[0x1391458 - 0x48];
    std::int32_t read_index;   // next slot the sensor task takes, 0 to 7
    std::int32_t write_index;  // next slot the main task fills, 0 to 7
    SensorInstructionQueue queue;
};

static_assert(sizeof(SensorInstruction) == 24, "SensorInstruction layout");
static_assert(offsetof(SensorInstruction, result) == 0x04, "SensorInstruction layout");
static_assert(offsetof(SensorInstruction, done) == 0x08, "SensorInstruction layout");
static_assert(offsetof(SensorInstruction, argument_1) == 0x0c, "SensorInstruction layout");
static_assert(offsetof(SensorInstruction, argument_3) == 0x14, "SensorInstruction layout");
static_assert(offsetof(SRShare, status) == 0x018, "SRShare layout");
static_assert(offsetof(SRShare, stop_word) == 0x01c, "SRShare layout");
static_assert(offsetof(SRShare, start_word) == 0x024, "SRShare layout");
static_assert(offsetof(SRShare, locator_byte_1) == 0x03c, "SRShare layout");
static_assert(offsetof(SRShare, locator_byte_2) == 0x03d, "SRShare layout");
static_assert(offsetof(SRShare, interrupt_delay) == 0x040, "SRShare layout");
static_assert(offsetof(SRShare, locator_word) == 0x044, "SRShare layout");
static_assert(offsetof(SRShare, read_index) == 0x1391458, "SRShare layout");
static_assert(offsetof(SRShare, write_index) == 0x139145c, "SRShare layout");
static_assert(offsetof(SRShare, queue) == 0x1391460, "SRShare layout");
static_assert(sizeof(SRShare) == 0x1391520, "SRShare layout");

// The word that answers an instruction (Peer.h): the sensor's status, which every
// request resets, so that a status left by an earlier refusal is never read as the
// answer to a start.
inline std::int32_t& answer_word(SRShare& block) {
    return block.status;
}
