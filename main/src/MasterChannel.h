#pragma once

#include <cstdint>

#include "ErrorCode.h"
#include "Peer.h"
#include "win32.h"

// The main task's side of its exchanges with the master-communication task, over the
// one protocol of the cell (Peer.h), with two rules of their own:
// - The result word is the master's to read: an answer that the master has not read
//   yet (it has sent no instruction since) is never reset or overwritten. A request or
//   a notice that follows carries it (MAIN_DONE after a refused point carries the
//   refusal), and a later answer does not replace a refusal.
// - The instruction word is read after every wake and before every write of it: an
//   instruction of the master found where an answer was expected (the master answered
//   and sent its next instruction before the main task woke) is kept, with its words,
//   and served next.
// - Notices are not awaited (Peer.h, MNtoMS).
// Everything runs on the main task's thread.

// An instruction of the master-communication task with the words that came with it.
struct MasterInstruction {
    std::int32_t instruction = 0;
    std::int32_t status = 0;  // the result word: the status of MS_END, MS_RUN_POINT, MS_STOP
    std::int32_t model = 0;
    std::int32_t phase = 0;
    std::int32_t point = 0;
    std::int32_t parameter = 0;
};

// How a wait for the master's next instruction ended.
enum class MasterWait { Instruction, TimedOut, Failed };

// True while an instruction kept from an earlier wake waits to be served.
bool master_instruction_kept();

// The kept instruction, else the one in the block (MStoMN has been taken). False when
// the block shows nothing new: the set owed for words already read, or a set once more
// (an acknowledgement; the block still shows the main task's own request or notice),
// which is said from `source`. An instruction the main task answered, shown again by a
// set, is the master's next one, the same in every word.
bool take_master_instruction(MasterInstruction& instruction, const char* source,
                             int line = __builtin_LINE());

// The kept instruction, else the next one that MStoMN brings within `milliseconds`.
MasterWait next_master_instruction(MasterInstruction& instruction, const char* source,
                                   DWORD milliseconds = INFINITE, int line = __builtin_LINE());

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

// A notice: `instruction` and `argument`, the result word 0 (unless it holds an answer
// not read yet), then MNtoMS. Nothing is awaited: a master that reads later finds the
// last word only, and a set it sends anyway is dropped. Gives 0, or 3005 once "can't set
// event" is reported from `source`.
ErrorCode notify_master(std::int32_t instruction, std::int32_t argument, const char* source,
                        int line = __builtin_LINE());

// Takes the status that came with MS_END: 0 into the result word, without an event.
void take_master_status();
