#pragma once

#include <cstdint>

#include "ErrorCode.h"
#include "MSShare.h"
#include "Peer.h"
#include "win32.h"

// The main task's side of its exchanges with the master-communication task: the one
// exchange of the cell (Peer.h, Exchange). An instruction the block shows when a request
// or a notice is about to go over it is answered first: MS_END and MS_STOP with 0, any
// other as unknown (3005). An instruction comes as the master's block (its status in the
// result word). Everything runs on the main task's thread.
extern Exchange<MSShare> master;

// How a wait for the master's next instruction ended.
enum class MasterWait { Instruction, TimedOut, Failed };

// The kept instruction, else what the MStoMN the caller took brought: false when that
// was no instruction (a set owed, or one that shows the main task's own words).
bool take_master_instruction(MSShare& instruction);

// The kept instruction, else the next one that MStoMN brings within `milliseconds`.
MasterWait next_master_instruction(MSShare& instruction, DWORD milliseconds = INFINITE);

// A request: `instruction` (with `argument` in the argument word) under the lock,
// MNtoMS, then the wait for MStoMN (without limit, or `milliseconds`).
Reply ask_master(std::int32_t instruction, const Failures& on, DWORD milliseconds = INFINITE,
                 int line = __builtin_LINE());
Reply ask_master(std::int32_t instruction, std::int32_t argument, const Failures& on,
                 int line = __builtin_LINE());

// Answers the master's instruction: `value` into the result word (with `argument` in the
// argument word) under the lock, then MNtoMS. Gives 0, or 3005 once "can't set event"
// is reported from `source`.
ErrorCode answer_master(ErrorCode value, const char* source, int line = __builtin_LINE());
ErrorCode answer_master(ErrorCode value, std::int32_t argument, const char* source,
                        int line = __builtin_LINE());

// A notice: `instruction`, `argument` and the result word 0, then MNtoMS; not awaited.
// Gives 0, or 3005 once "can't set event" is reported from `source`.
ErrorCode notify_master(std::int32_t instruction, std::int32_t argument, const char* source,
                        int line = __builtin_LINE());

// Takes the status that came with MS_END: 0 into the result word, without an event.
void take_master_status();
