#pragma once

#include <cstdint>

#include "ALShare.h"
#include "ErrorCode.h"
#include "Peer.h"
#include "win32.h"

// The main task's side of its exchanges with the algorithm task: the one exchange of the
// cell (Peer.h, Exchange). What an instruction found during a run becomes: AL_SHUTDOWN
// stays kept until the run has ended; AL_ACQUIRE_* found where the algorithm's
// "finished" was awaited stands for it and is kept for the loop; a data request is kept
// for the single frame that waits for it; any other, and any of these but the shutdown
// when a request is about to go over it, is served by the run server the loop sets.
// Everything runs on the main task's thread.
extern Exchange<ALShare> algorithm;

// Serves an instruction of the algorithm task that came while a run was going.
using RunServer = void (*)(const ALShare& instruction);
void set_run_server(RunServer server);

// The kept instruction, else what the ALtoMN the caller took brought: false when that
// was no instruction.
bool take_algorithm_instruction(ALShare& instruction);

// Answers an instruction of the algorithm: `value` into the result word, then MNtoAL.
// Gives 0, or 3005 once `setFailure` is reported from `source`.
ErrorCode answer_algorithm(ErrorCode value, const char* source, const char* setFailure,
                           int line = __builtin_LINE());

// Serves a kept instruction other than the shutdown, a point asked for and a data request.
void serve_found();

// A request: `write` under the lock, MNtoAL, the wait for ALtoMN (without limit, or
// `milliseconds`) and the result word; an instruction found with it is served or kept.
template <class Write>
Reply ask_algorithm(Write&& write, const Failures& on, DWORD milliseconds = INFINITE,
                    int line = __builtin_LINE()) {
    const Reply reply = algorithm.ask(write, on, milliseconds, line);
    serve_found();
    return reply;
}

// Waits without limit for the algorithm's next signal and gives the instruction word
// read after it. With `instructionOnly` (a data request is awaited) only an instruction
// ends the wait: a data request, or AL_SHUTDOWN (kept). Otherwise any signal does, and
// so does AL_SHUTDOWN or AL_ACQUIRE_* found (kept). Any other instruction is served and
// the wait goes on. False when the wait failed.
bool await_algorithm(std::int32_t& instruction, bool instructionOnly = false);
