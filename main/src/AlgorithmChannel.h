#pragma once

#include <cstdint>

#include "ALShare.h"
#include "Peer.h"
#include "TaskChannel.h"
#include "win32.h"

// The main task's requests to the algorithm task and its waits for the algorithm's
// signals, over the one protocol of the cell (Peer.h), with rules of their own:
// - The instruction word is read after every wake and before every request. A code of
//   the algorithm's own found there is an instruction, whatever the wake was awaited
//   for: AL_SHUTDOWN is kept and served once the run has ended (the wake that brought
//   it stands for what was expected); a data request is kept for the single frame that
//   waits for it; any other is served at once, during the run (AL_MACHINE_STATE reaches
//   the master), by the server the instruction loop sets.
// - An instruction that took the place of a request before the algorithm read it is
//   served, and the request sent again.
// - An answer to the algorithm's instruction is its to read: a request that follows
//   before the algorithm wrote its block again carries that answer in the result word
//   (and then takes any wake as its reply).
// Everything runs on the main task's thread.

// An instruction of the algorithm task with its arguments, as read under one lock.
struct AlgorithmRequest {
    std::int32_t instruction = 0;
    std::int32_t state = 0;
    std::int32_t model = 0;
    std::int32_t point = 0;
    std::int32_t parameter = 0;
};

// Serves an instruction of the algorithm task that came while a run was going.
using RunServer = void (*)(const AlgorithmRequest& request);
void set_run_server(RunServer server);

// True while a shutdown asked during a run waits to be served.
bool shutdown_kept();

// True while an instruction other than the shutdown waits to be served.
bool algorithm_instruction_kept();

// The kept instruction, else the one in the block (ALtoMN has been taken). False when
// the block holds no instruction of the algorithm's (an extra signal, or the late one
// of an instruction already taken from another wake).
bool take_algorithm_instruction(AlgorithmRequest& request);

// Answers an instruction of the algorithm: `value` into the result word, then MNtoAL.
// Gives 0, or 3005 once `setFailure` is reported from `source`.
ErrorCode answer_algorithm(ErrorCode value, const char* source, const char* setFailure,
                           int line = __builtin_LINE());

// The parts of a request (below), each under the lock or after it is left.
namespace algorithm_channel {
// A signal of ALtoMN that nobody took: an instruction is kept, an extra answer dropped
// and said. Then what is kept is served, when a run server is set. False when the
// event cannot be waited on.
bool before_request(const Failures& on, int line);
// How the request is answered: as asked, or by any wake when it carries an answer.
Answers answers_of(Answers asked);
// Under the lock, around the request's own words.
void look_before_write(ALShare& block);
void carry_after_write(ALShare& block);
// Under the lock, after each wake.
Woke see(const ALShare& block, bool changed);
// After the reply.
void after_reply(const Reply& reply);
Reply wait_failed(const Failures& on, int line);
}  // namespace algorithm_channel

// A request: `write` under the lock, MNtoAL, the wait for ALtoMN (without limit, or
// `milliseconds`) and the answer, as Peer::exchange.
template <class Write>
Reply ask_algorithm(Write&& write, const Failures& on, Answers answers = Answers::Word,
                    DWORD milliseconds = INFINITE, int line = __builtin_LINE()) {
    namespace ch = algorithm_channel;
    for (;;) {
        if (!ch::before_request(on, line)) {
            return ch::wait_failed(on, line);
        }
        const Reply reply = task_channel.al.exchange_seeing(
            ch::answers_of(answers), milliseconds,
            [&write](ALShare& block) {
                ch::look_before_write(block);
                write(block);
                ch::carry_after_write(block);
            },
            ch::see, on, line);
        if (reply.status == Reply::Status::Replaced) {
            continue;  // the instruction is served before the request goes out again
        }
        ch::after_reply(reply);
        return reply;
    }
}

// Waits without limit for the algorithm's next signal and gives the instruction word
// read after it. A data request kept from another wake is given at once; AL_SHUTDOWN
// is kept and given, and so is AL_ACQUIRE_* when a data request is not awaited (it
// stands for the "finished" that came with it); any other instruction is served and
// the wait goes on. With
// `instructionOnly` (a data request is awaited), a wake that brings no instruction of
// the algorithm's is an extra answer: it is dropped and said, and the wait goes on.
// False when the wait failed.
bool await_algorithm(std::int32_t& instruction, bool instructionOnly = false);
