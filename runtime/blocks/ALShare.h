#pragma once

#include <cstddef>
#include <cstdint>

#include "DBShare.h"
#include "win32.h"

// The algorithm task's block, a file mapping that the host creates under the name
// "ALShare" with its lock initialised. The main task writes its instructions and their
// arguments here and reads the answers; the algorithm task writes its own instructions
// and the results. Every field is read and written under `lock`.
constexpr const char* ALSHARE_BLOCK_NAME = "ALShare";

// Events of the algorithm task's channel.
constexpr const char* MN_TO_AL = "MNtoAL";
constexpr const char* AL_TO_MN = "ALtoMN";
constexpr const char* MN_SENSOR_TO_AL = "MNSENSORtoAL";  // a continuous frame is ready

// Values the main task leaves in the result word.
constexpr std::int32_t NO_MORE_DATA = -4;  // also the algorithm task's end of the frames
constexpr std::int32_t START_FAILED = -5;

// Main task to algorithm task.
constexpr std::int32_t INITIALIZATION_COMPLETE = 0xC00;
constexpr std::int32_t MODEL_START = 0xC20;
constexpr std::int32_t PHASE_START = 0xC28;
constexpr std::int32_t RECEIVE_DATA = 0xC30;
constexpr std::int32_t MODEL_FINISHED = 0xC80;
constexpr std::int32_t PHASE_FINISHED = 0xC88;

// The database task (after its configuration run) and the configuration entry to the
// algorithm task: the model table gained its first model or lost its last.
constexpr std::int32_t MODELS_CHANGED = 0xC70;

// Algorithm task to main task.
constexpr std::int32_t AL_MACHINE_STATE = 0x110;
constexpr std::int32_t AL_ACQUIRE_SINGLE = 0x1A0;
constexpr std::int32_t AL_ACQUIRE_CONTINUOUS = 0x1B0;
constexpr std::int32_t AL_SHUTDOWN = 0x1FF;
constexpr std::int32_t AL_REQUEST_LOCATOR_DATA = 0xA31;  // during a single SNGL_3D frame
constexpr std::int32_t AL_REQUEST_SCAN = 0x680;          // during a single frame

// Machine states.
constexpr std::int32_t MACHINE_STATE_UNKNOWN = -3;
constexpr std::int32_t ON_LINE = 1000;
constexpr std::int32_t OFF_LINE = 1001;

struct ALShare {
    CRITICAL_SECTION lock;
    std::int32_t result;           // answer to the last instruction, 0 success
    std::int32_t instruction;      // also MODELS_CHANGED from the database side
    std::uint8_t continuous_done;  // 0 while a continuous acquisition runs, 1 after it
    std::uint8_t reserved_21[3];
    std::int32_t machine_state;  // argument of AL_MACHINE_STATE
    std::int32_t model_number;   // AL_ACQUIRE_*, MODEL_FINISHED
    std::int32_t point_number;   // AL_ACQUIRE_*
    std::int32_t parameter;      // AL_ACQUIRE_*, PHASE_START, RECEIVE_DATA
    ModelInfo model;             // MODEL_START; its number alone for PHASE_FINISHED
    PhaseInfo phase;             // PHASE_START; its number alone for PHASE_FINISHED
    PointInfo point;             // RECEIVE_DATA
};

static_assert(offsetof(ALShare, lock) == 0x000, "ALShare layout");
static_assert(offsetof(ALShare, result) == 0x018, "ALShare layout");
static_assert(offsetof(ALShare, instruction) == 0x01c, "ALShare layout");
static_assert(offsetof(ALShare, continuous_done) == 0x020, "ALShare layout");
static_assert(offsetof(ALShare, machine_state) == 0x024, "ALShare layout");
static_assert(offsetof(ALShare, model_number) == 0x028, "ALShare layout");
static_assert(offsetof(ALShare, point_number) == 0x02c, "ALShare layout");
static_assert(offsetof(ALShare, parameter) == 0x030, "ALShare layout");
static_assert(offsetof(ALShare, model) == 0x034, "ALShare layout");
static_assert(offsetof(ALShare, phase) == 0x150, "ALShare layout");
static_assert(offsetof(ALShare, point) == 0xa5c, "ALShare layout");
static_assert(sizeof(ALShare) == 0xc84, "ALShare layout");

// The word that answers an instruction (Peer.h).
inline std::int32_t& answer_word(ALShare& block) {
    return block.result;
}
