#pragma once

#include <cstdint>

#include "ALShare.h"
#include "Peer.h"
#include "TaskChannel.h"
#include "win32.h"

// The main task's requests to the algorithm task and its waits for the algorithm's
// signals, over the one protocol of the cell (Peer.h), with one rule of their own: the
// instruction word is read after every wake and before every request. An AL_SHUTDOWN
// found there, where an answer or a signal was expected, is kept and served once the
// run has ended; the wake that brought it stands for what was expected (the two sets
// came before the main task woke). Everything runs on the main task's thread.

// True while a shutdown asked during a run waits to be served.
bool shutdown_kept();

// Under the lock: notes what the instruction word holds now, keeping an AL_SHUTDOWN
// that was not seen before; true when it kept one.
bool look_at_algorithm_word(const ALShare& block);

// After a shutdown was kept from a read after the wake of another exchange: its own
// signal may have come after that wake, and is no answer.
void drop_signal_of_shutdown();

// A signal of ALtoMN that nobody took: a shutdown is kept, an extra answer dropped.
// False when the event cannot be waited on.
bool take_left_algorithm_signal();

// The failed wait of a request whose reply event cannot be waited on.
Reply algorithm_wait_failed(const Failures& on, int line);

// A request: `write` under the lock, MNtoAL, the wait for ALtoMN (without limit, or
// `milliseconds`) and the answer, as Peer::exchange; a shutdown found before the request
// or after the wake is kept.
template <class Write>
Reply ask_algorithm(Write&& write, const Failures& on, Answers answers = Answers::Word,
                    DWORD milliseconds = INFINITE, int line = __builtin_LINE()) {
    const Peer<ALShare>& al = task_channel.al;
    if (!take_left_algorithm_signal()) {
        return algorithm_wait_failed(on, line);
    }
    const Reply reply = al.exchange(
        answers, milliseconds,
        [&write](ALShare& block) {
            look_at_algorithm_word(block);
            write(block);
            look_at_algorithm_word(block);
        },
        on, line);
    if (reply && al.read(look_at_algorithm_word)) {
        drop_signal_of_shutdown();
    }
    return reply;
}

// Waits without limit for the algorithm's next signal and gives the instruction word
// read after it; an AL_SHUTDOWN found there is kept. False when the wait failed.
bool await_algorithm(std::int32_t& instruction);
