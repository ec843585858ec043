#include "AlgorithmChannel.h"

#include "CellTask.h"
#include "TaskChannel.h"

namespace {

RunServer run_server = nullptr;

// The codes the main task itself writes into the instruction word (and the database
// side's MODELS_CHANGED): never an instruction of the algorithm's.
bool ours(std::int32_t code) {
    return code == 0 || code == PING ||
           (code >= INITIALIZATION_COMPLETE && code <= PHASE_FINISHED);
}

bool carries_nothing(std::int32_t) {
    return false;
}

bool data_request(std::int32_t code) {
    return code == AL_REQUEST_LOCATOR_DATA || code == AL_REQUEST_SCAN;
}

// What stands for the algorithm's "finished with the point" and waits for the loop.
bool ends_the_point(std::int32_t code) {
    return code == AL_SHUTDOWN || code == AL_ACQUIRE_SINGLE || code == AL_ACQUIRE_CONTINUOUS;
}

// Serves the kept instruction now; false leaves it kept (the shutdown, or no server).
bool serve_kept(const ALShare&) {
    if (algorithm.kept_code() == AL_SHUTDOWN || run_server == nullptr) {
        return false;
    }
    run_server(algorithm.take());
    return true;
}

}  // namespace

Exchange<ALShare> algorithm = [] {
    Exchange<ALShare> exchange(task_channel.al, &ours, &carries_nothing);
    exchange.serve = &serve_kept;
    return exchange;
}();

void set_run_server(RunServer server) {
    run_server = server;
}

bool take_algorithm_instruction(ALShare& instruction) {
    if (!algorithm.kept() && algorithm.woke(Wait::Instruction) != Got::Instruction) {
        return false;
    }
    instruction = algorithm.take();
    return true;
}

ErrorCode answer_algorithm(ErrorCode value, const char* source, const char* setFailure,
                           int line) {
    return algorithm.answer([value](ALShare& al) { al.result = value; }, source, setFailure,
                            line);
}

void serve_found() {
    const std::int32_t code = algorithm.kept_code();
    if (algorithm.kept() && !ends_the_point(code) && !data_request(code)) {
        serve_kept(algorithm.kept_block());
    }
}

bool await_algorithm(std::int32_t& instruction, bool instructionOnly) {
    bool found = false;  // found in a wake of this wait
    for (;;) {
        const std::int32_t code = algorithm.kept_code();
        if (algorithm.kept()) {
            if (code == AL_SHUTDOWN || (!instructionOnly && ends_the_point(code))) {
                if (found) {
                    // It stands for the awaited signal; its own set, when it came apart
                    // and is there already, is taken with it.
                    algorithm.peer.await(0);
                }
                instruction = code;
                return true;
            }
            if (instructionOnly && data_request(code)) {
                instruction = algorithm.take().instruction;
                return true;
            }
            if (!serve_kept(algorithm.kept_block())) {
                algorithm.take();  // nobody serves it yet
            }
        }
        const Got got = algorithm.next(instructionOnly ? Wait::Instruction : Wait::Signal);
        if (got == Got::Failed) {
            return false;
        }
        if (got == Got::Signal) {
            instruction = algorithm.peer.read([](const ALShare& al) { return al.instruction; });
            return true;
        }
        found = !instructionOnly && got == Got::Instruction;
    }
}
