/*
 * Builds the main task's exchange over the channel's master block and the calls the loop and the
 * runs make on it. Two code filters shape the exchange: the codes the main task writes itself, and
 * the instructions that bring a status. Its serve hook clears a still-kept instruction before a
 * request or notice reuses the block. The ask and answer overloads share two helpers that write
 * the argument word only when given one.
 */
#include "MasterChannel.h"

#include "CellTask.h"
#include "ErrorReporter.h"
#include "TaskChannel.h"

namespace {

// The codes the main task itself writes into the instruction word; a wake that shows one is no
// instruction of the master's.
bool ours(std::int32_t code) {
    return code == 0 || code == PING || code == MS_INITIALIZE || code == SET_MACHINE_STATE ||
           code == SINGLE_ACQUISITION || code == MAIN_DONE || code == MS_TERMINATE;
}

// Instructions whose block also brings a status in the result word.
bool carries_status(std::int32_t code) {
    return code == MS_END || code == MS_RUN_POINT || code == MS_STOP;
}

ErrorCode answer(ErrorCode value, const std::int32_t* argument, const char* source, int line) {
    return master.answer(
        [value, argument](MSShare& ms) {
            ms.result = value;
            if (argument != nullptr) {
                ms.argument = *argument;
            }
        },
        source, "can't set event", line);
}

// Before a request or notice goes over it.
bool answer_first(const MSShare&) {
    // Taking it clears the kept instruction before the answer goes out.
    const std::int32_t code = master.take().instruction;
    if (code == MS_END || code == MS_STOP) {
        answer(0, nullptr, PROCESS_SOURCE, __LINE__);
    } else {
        answer(report_error(MAIN_ERROR, PROCESS_SOURCE, __LINE__,
                            "unknown instruction (%04x) received from Main",
                            static_cast<unsigned>(code)),
               nullptr, PROCESS_SOURCE, __LINE__);
    }
    // True even when the answer could not be sent: the kept instruction has been dealt with.
    return true;
}

// The overload without an argument passes null and its own timeout; the one with an argument
// always waits without limit.
Reply ask(std::int32_t instruction, const std::int32_t* argument, const Failures& on,
          DWORD milliseconds, int line) {
    return master.ask(
        [instruction, argument](MSShare& ms) {
            ms.instruction = instruction;
            if (argument != nullptr) {
                ms.argument = *argument;
            }
        },
        on, milliseconds, line);
}

}  // namespace

Exchange<MSShare> master = [] {
    Exchange<MSShare> exchange(task_channel.ms, &ours, &carries_status);
    exchange.serve = &answer_first;
    return exchange;
}();

bool take_master_instruction(MSShare& instruction) {
    // With nothing kept, the wake the caller already took must turn out to be an instruction.
    if (!master.kept() && master.woke(Wait::Instruction) != Got::Instruction) {
        return false;
    }
    instruction = master.take();
    return true;
}

MasterWait next_master_instruction(MSShare& instruction, DWORD milliseconds) {
    switch (master.next(Wait::Instruction, milliseconds)) {
        case Got::Instruction:
            instruction = master.take();
            return MasterWait::Instruction;
        case Got::Failed:
            return MasterWait::Failed;
        // A signal, or any other wake that is no instruction, also counts as TimedOut.
        default:
            return MasterWait::TimedOut;
    }
}

Reply ask_master(std::int32_t instruction, const Failures& on, DWORD milliseconds, int line) {
    return ask(instruction, nullptr, on, milliseconds, line);
}

Reply ask_master(std::int32_t instruction, std::int32_t argument, const Failures& on, int line) {
    return ask(instruction, &argument, on, INFINITE, line);
}

ErrorCode answer_master(ErrorCode value, const char* source, int line) {
    return answer(value, nullptr, source, line);
}

ErrorCode answer_master(ErrorCode value, std::int32_t argument, const char* source, int line) {
    return answer(value, &argument, source, line);
}

ErrorCode notify_master(std::int32_t instruction, std::int32_t argument, const char* source,
                        int line) {
    return master.notify(
        [instruction, argument](MSShare& ms) {
            ms.instruction = instruction;
            ms.argument = argument;
            ms.result = 0;
        },
        source, "can't set event", line);
}

void take_master_status() {
    master.write([](MSShare& ms) { ms.result = 0; });
}
