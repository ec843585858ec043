#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

// The master-communication task's block, a file mapping that the host creates under
// the name "MSShare" with its lock initialised. Both sides write instructions and
// answers here; every field is read and written under `lock`.
constexpr const char* MSSHARE_BLOCK_NAME = "MSShare";

constexpr const char* MN_TO_MS = "MNtoMS";
constexpr const char* MS_TO_MN = "MStoMN";

// Main task to master-communication task.
constexpr std::int32_t MS_INITIALIZE = 0x400;
constexpr std::int32_t SET_MACHINE_STATE = 0x420;
constexpr std::int32_t SINGLE_ACQUISITION = 0x430;  // a notice: not awaited
constexpr std::int32_t MAIN_DONE = 0x450;
constexpr std::int32_t MS_TERMINATE = 0x4FF;

// Master-communication task to main task.
constexpr std::int32_t MS_RUN_PHASE = 0x140;
constexpr std::int32_t MS_END = 0x141;
constexpr std::int32_t MS_RUN_POINT = 0x160;
constexpr std::int32_t MS_STOP = 0x161;

// Argument words of the main task's answers.
constexpr std::int32_t FMS_PHASE_ACCEPTED = 0xB000;
constexpr std::int32_t MODEL_DONE = 0xC000;

struct MSShare {
    CRITICAL_SECTION lock;
    std::int32_t result;  // answer, or the status the master side sends with its instruction
    std::uint8_t reserved_1c[0x19c - 0x1c];
    std::int32_t instruction;
    std::int32_t argument;      // machine state, acquisition mode, 0xB000 or 0xC000
    std::int32_t model_number;  // MS_RUN_PHASE
    std::int32_t phase_number;  // MS_RUN_PHASE
    std::int32_t point_number;  // MS_RUN_POINT
    std::int32_t parameter;     // MS_RUN_PHASE, MS_RUN_POINT
};

static_assert(offsetof(MSShare, result) == 0x018, "MSShare layout");
static_assert(offsetof(MSShare, instruction) == 0x19c, "MSShare layout");
static_assert(offsetof(MSShare, argument) == 0x1a0, "MSShare layout");
static_assert(offsetof(MSShare, model_number) == 0x1a4, "MSShare layout");
static_assert(offsetof(MSShare, phase_number) == 0x1a8, "MSShare layout");
static_assert(offsetof(MSShare, point_number) == 0x1ac, "MSShare layout");
static_assert(offsetof(MSShare, parameter) == 0x1b0, "MSShare layout");
static_assert(sizeof(MSShare) == 0x1b4, "MSShare layout");

// The word that answers an instruction (Peer.h).
inline std::int32_t& answer_word(MSShare& block) {
    return block.result;
}
