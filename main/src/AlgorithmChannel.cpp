#include "AlgorithmChannel.h"

namespace {

// What the main task knows of the algorithm's block beyond the block itself.
struct AlgorithmState {
    std::int32_t seen = 0;  // the instruction word as the main task last wrote or read it
    bool shutdown = false;  // an AL_SHUTDOWN waits to be served
    // A shutdown was kept from another wake before its own signal came: that signal
    // may still come, and brings nothing new while the word still holds it.
    bool late_signal = false;
};

AlgorithmState state;

}  // namespace

bool shutdown_kept() {
    return state.shutdown;
}

bool look_at_algorithm_word(const ALShare& block) {
    const bool kept = block.instruction == AL_SHUTDOWN && state.seen != AL_SHUTDOWN;
    if (kept) {
        state.shutdown = true;
    }
    state.seen = block.instruction;
    return kept;
}

void drop_signal_of_shutdown() {
    state.late_signal = !task_channel.al.await(0);
}

bool take_left_algorithm_signal() {
    return task_channel.al.take_left_reply(look_at_algorithm_word);
}

Reply algorithm_wait_failed(const Failures& on, int line) {
    Reply failed;
    failed.status = Reply::Status::WaitFailed;
    if (on.wait != nullptr) {
        failed.error = task_channel.al.report(on.source, line, on.wait);
    }
    return failed;
}

bool await_algorithm(std::int32_t& instruction) {
    const Peer<ALShare>& al = task_channel.al;
    struct Found {
        std::int32_t instruction;
        bool kept;
        bool late;
    };
    Found found{};
    do {
        if (!al.await()) {
            return false;
        }
        found = al.read([](const ALShare& block) {
            const bool late = state.late_signal && block.instruction == AL_SHUTDOWN &&
                              state.seen == AL_SHUTDOWN;
            return Found{block.instruction, look_at_algorithm_word(block), late};
        });
        state.late_signal = false;
    } while (found.late);
    if (found.kept) {
        drop_signal_of_shutdown();
    }
    instruction = found.instruction;
    return true;
}
