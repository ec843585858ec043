#include "AlgorithmChannel.h"

#include "CellTask.h"

namespace {

// What the main task knows of the algorithm's block beyond the block itself.
struct AlgorithmState {
    std::int32_t seen = 0;  // the instruction word as the main task last wrote or read it
    bool shutdown = false;  // an AL_SHUTDOWN waits to be served
    bool kept = false;      // another instruction waits to be served
    AlgorithmRequest kept_request;
    // An instruction was kept from another wake before its own signal came: that
    // signal may still come, and brings nothing new while the word still holds it.
    bool late_signal = false;
    std::int32_t late_code = 0;
    // That instruction was answered before its set came: the set comes before the
    // algorithm can read the answer, so the next request takes it (a set left before
    // it, or its first wake that finds the answer word as the request left it).
    bool owed = false;
    std::int32_t left_answer = 0;  // the answer word as the last request left it
    bool found_in_wake = false;  // the last wake of a request brought an instruction too
    // The result word holds an answer to the algorithm it may not have read yet.
    bool unread = false;
    std::int32_t unread_answer = 0;
    RunServer server = nullptr;
};

AlgorithmState state;

// The codes the main task itself writes into the instruction word (and the database
// side's MODELS_CHANGED): never an instruction of the algorithm's.
bool main_code(std::int32_t code) {
    return code == PING || (code >= INITIALIZATION_COMPLETE && code <= PHASE_FINISHED);
}

bool data_request(std::int32_t code) {
    return code == AL_REQUEST_LOCATOR_DATA || code == AL_REQUEST_SCAN;
}

bool asks_for_point(std::int32_t code) {
    return code == AL_ACQUIRE_SINGLE || code == AL_ACQUIRE_CONTINUOUS;
}

AlgorithmRequest words_of(const ALShare& block) {
    return AlgorithmRequest{block.instruction, block.machine_state, block.model_number,
                            block.point_number, block.parameter};
}

// Under the lock: an instruction word that changed since the main task last wrote or
// read it, to a code of the algorithm's, is an instruction nobody served yet; it is
// kept (the algorithm waits for its answer before it sends another). It has read
// everything before it.
bool keep_new_instruction(const ALShare& block) {
    if (block.instruction == state.seen) {
        return false;
    }
    state.seen = block.instruction;
    if (main_code(block.instruction)) {
        return false;
    }
    state.unread = false;
    if (block.instruction == AL_SHUTDOWN) {
        state.shutdown = true;
    } else if (!state.kept) {
        state.kept = true;
        state.kept_request = words_of(block);
    }
    return true;
}

// A wake that brought only the late signal of the instruction kept before it.
bool late_signal_of(std::int32_t instruction) {
    return state.late_signal && instruction == state.late_code;
}

// An instruction kept from a read after the wake of another exchange: its own signal
// may come after that wake, and is no new instruction.
void drop_signal_of_kept() {
    state.late_signal = !task_channel.al.await(0);
    state.late_code = state.seen;
}

// A kept instruction other than the shutdown is about to be answered: its own set, if
// it comes after the wake that brought the instruction, is taken here when it has come;
// else it is owed to the next request (it comes before the algorithm can read this
// answer), and the next instruction is a new one.
void take_late_signal() {
    if (state.late_signal && !state.shutdown) {
        state.owed = !task_channel.al.await(0);
        state.late_signal = false;
    }
}

// A set that brought nothing new: true when it was the set owed, which is taken.
bool take_owed() {
    const bool owed = state.owed;
    state.owed = false;
    return owed;
}

// Serves a kept instruction other than a data request now, during a run.
void serve_kept() {
    if (state.kept && state.server != nullptr && !data_request(state.kept_request.instruction)) {
        state.kept = false;
        take_late_signal();
        state.server(state.kept_request);
    }
}

}  // namespace

void set_run_server(RunServer server) {
    state.server = server;
}

bool shutdown_kept() {
    return state.shutdown;
}

bool algorithm_instruction_kept() {
    return state.kept;
}

bool take_algorithm_instruction(AlgorithmRequest& request) {
    if (state.kept) {
        state.kept = false;
        take_late_signal();
        request = state.kept_request;
        return true;
    }
    const AlgorithmRequest read = task_channel.al.read(words_of);
    const bool late = late_signal_of(read.instruction);
    state.late_signal = false;
    state.owed = false;  // the wake was the set owed, or it came before: settled
    if (late || main_code(read.instruction)) {
        return false;
    }
    state.seen = read.instruction;
    state.unread = false;
    request = read;
    return true;
}

ErrorCode answer_algorithm(ErrorCode value, const char* source, const char* setFailure,
                           int line) {
    const ErrorCode sent = task_channel.al.answer(value, source, setFailure, line);
    state.unread = true;
    state.unread_answer = value;
    return sent;
}

namespace algorithm_channel {

bool before_request(const Failures& on, int line) {
    const Peer<ALShare>& al = task_channel.al;
    bool extra = false;
    const bool polled = al.take_left_reply([&extra](const ALShare& block) {
        const bool late = late_signal_of(block.instruction);
        extra = !keep_new_instruction(block) && !late && !take_owed();
    });
    state.late_signal = false;
    if (!polled) {
        return false;
    }
    if (extra) {
        al.report(on.source, line, EXTRA_ANSWER);
    }
    serve_kept();
    return true;
}

Answers answers_of(Answers asked) {
    return state.unread ? Answers::Signal : asked;
}

void look_before_write(ALShare& block) {
    state.found_in_wake = false;
    keep_new_instruction(block);
}

void carry_after_write(ALShare& block) {
    // The algorithm's unread answer stays; a request that writes the word itself wins.
    if (state.unread && block.result == 0) {
        block.result = state.unread_answer;
    }
    state.seen = block.instruction;
    state.left_answer = block.result;
}

Woke see(const ALShare& block, bool changed) {
    if (state.owed && block.instruction == state.seen && block.result == state.left_answer) {
        // The set owed by an instruction answered before it came: it comes before the
        // algorithm can read this request, so before its answer.
        state.owed = false;
        return Woke::Late;
    }
    const bool late = late_signal_of(block.instruction);
    if (late && !changed) {
        state.late_signal = false;
        return Woke::Nothing;
    }
    const bool found = keep_new_instruction(block);
    if (found && !changed && !state.shutdown) {
        // The algorithm's instruction took the request's place before it read it.
        return Woke::Replaced;
    }
    state.found_in_wake = found;
    // A shutdown in place of the answer stands for it (the word left as the request left
    // it refuses the request); the run ends and the shutdown is served.
    return changed || found ? Woke::Answered : Woke::Nothing;
}

void after_reply(const Reply& reply) {
    if (state.owed) {
        // The set owed woke the wait and the answer came before the block was read: the
        // answer's own set is taken here when it is there. The request settles what it
        // owes: anything later is new (or said as an extra answer).
        task_channel.al.await(0);
        state.owed = false;
    }
    if (!reply) {
        return;
    }
    state.unread = false;  // the algorithm wrote its answer: it read what came before
    if (state.found_in_wake) {
        state.found_in_wake = false;
        drop_signal_of_kept();
    }
    // A point asked for after the answer waits for what the main task does next: a
    // further request of the run refuses it first, the loop serves it once the run is
    // over (the answer may have been the run's last, MODEL_FINISHED).
    if (!(state.kept && asks_for_point(state.kept_request.instruction))) {
        serve_kept();
    }
}

Reply wait_failed(const Failures& on, int line) {
    Reply failed;
    failed.status = Reply::Status::WaitFailed;
    if (on.wait != nullptr) {
        failed.error = task_channel.al.report(on.source, line, on.wait);
    }
    return failed;
}

}  // namespace algorithm_channel

bool await_algorithm(std::int32_t& instruction, bool instructionOnly) {
    const Peer<ALShare>& al = task_channel.al;
    for (;;) {
        if (state.kept && data_request(state.kept_request.instruction)) {
            state.kept = false;
            take_late_signal();
            instruction = state.kept_request.instruction;
            return true;
        }
        serve_kept();
        if (!al.await()) {
            return false;
        }
        struct Found {
            std::int32_t instruction;
            bool kept;
            bool late;
        };
        const Found found = al.read([](const ALShare& block) {
            const bool late = late_signal_of(block.instruction) && block.instruction == state.seen;
            return Found{block.instruction, late ? false : keep_new_instruction(block), late};
        });
        state.late_signal = false;
        if (found.late) {
            continue;
        }
        if (found.kept && (found.instruction == AL_SHUTDOWN ||
                           (!instructionOnly && asks_for_point(found.instruction)))) {
            // It may have come with the awaited signal, whose set came first: the
            // algorithm asks for its next point only once it has finished with the last.
            // It is kept for the loop.
            drop_signal_of_kept();
            instruction = found.instruction;
            return true;
        }
        if (found.kept && !data_request(found.instruction)) {
            continue;  // served at the top; the awaited signal is still to come
        }
        if (found.kept) {
            state.kept = false;
        } else if (instructionOnly) {
            al.report(PROCESS_SOURCE, __LINE__, EXTRA_ANSWER);
            continue;
        }
        instruction = found.instruction;
        return true;
    }
}
