#include "MasterChannel.h"

#include "CellTask.h"
#include "TaskChannel.h"

namespace {

// What the main task knows of the master's block beyond the block itself.
struct MasterState {
    std::int32_t seen = 0;  // the instruction word as the main task last wrote or read it
    bool own = false;       // `seen` is the main task's own request or notice
    bool unread = false;    // the result word holds an answer the master has not read
    std::int32_t unread_answer = 0;
    bool kept = false;
    MasterInstruction kept_instruction;
    // An instruction was kept from another exchange's wake before its own signal came:
    // that signal may still come, and brings nothing new while the block still shows
    // that instruction with the same words of the master (the result word is the main
    // task's once it answered).
    bool late_signal = false;
    MasterInstruction late_instruction;
    // A set of the master's may still come for words the main task has read already
    // (they were read in the wake of another set): the next wake or left set that
    // brings nothing is that set, and is dropped without a report. Where the two sets
    // were one wake it never comes; then the next extra answer goes unreported.
    bool owed = false;
};

bool same_words(const MasterInstruction& a, const MasterInstruction& b) {
    return a.instruction == b.instruction && a.model == b.model && a.phase == b.phase &&
           a.point == b.point && a.parameter == b.parameter;
}

MasterState state;

// The instructions that bring a status in the result word instead of leaving the
// answer there.
bool brings_status(std::int32_t instruction) {
    return instruction == MS_END || instruction == MS_RUN_POINT || instruction == MS_STOP;
}

MasterInstruction words_of(const MSShare& ms) {
    return MasterInstruction{ms.instruction,  ms.result,       ms.model_number,
                             ms.phase_number, ms.point_number, ms.parameter};
}

// Under the lock: an instruction word that changed since the main task last wrote or
// read it is an instruction of the master that nobody served yet; it is kept (the
// first of them: the master waits for its answer before it sends another). It has
// read everything before it.
bool keep_new_instruction(const MSShare& ms) {
    if (ms.instruction == state.seen) {
        return false;
    }
    if (!state.kept) {
        state.kept = true;
        state.kept_instruction = words_of(ms);
    }
    state.seen = ms.instruction;
    state.own = false;
    state.unread = false;
    return true;
}

// A wake or a set that brought nothing new: true when it was the set owed, which is
// taken; false when it is an extra answer.
bool take_owed() {
    const bool owed = state.owed;
    state.owed = false;
    return owed;
}

// A signal of MStoMN that nobody took: an instruction is kept; a set owed (the late
// signal of an instruction kept before) is taken; an extra answer is dropped and said.
// False when the event cannot be waited on.
bool take_left_signal(const char* source, int line) {
    bool extra = false;
    const bool polled = task_channel.ms.take_left_reply([&extra](const MSShare& block) {
        extra = !keep_new_instruction(block) && !take_owed();
        state.late_signal = false;
    });
    if (extra && source != nullptr) {
        task_channel.ms.report(source, line, EXTRA_ANSWER);
    }
    return polled;
}

// An instruction read in the wake of another set: its own signal may come after that
// wake, and is no new instruction (the master sends none before this one is answered).
// When it has not come yet, it is owed: the next wake that shows the same words, or
// that brings nothing, is taken as that signal.
void await_own_signal(const MasterInstruction& instruction) {
    state.late_signal = !task_channel.ms.await(0);
    state.late_instruction = instruction;
    state.owed = state.late_signal;
}

// The words of a request or a notice, written over the block under its lock.
struct Request {
    std::int32_t instruction;
    const std::int32_t* argument;
    bool notice;
};

// Gives true when an instruction was kept from the block before the request went over it.
bool write_request(MSShare& ms, const Request& request) {
    const bool kept = keep_new_instruction(ms);
    state.late_signal = false;
    if (state.unread) {
        ms.result = state.unread_answer;
    } else if (request.notice) {
        ms.result = 0;
    }
    ms.instruction = request.instruction;
    if (request.argument != nullptr) {
        ms.argument = *request.argument;
    }
    state.seen = request.instruction;
    state.own = true;
    return kept;
}

Reply ask(const Request& request, const Failures& on, DWORD milliseconds, int line) {
    const Peer<MSShare>& ms = task_channel.ms;
    if (!take_left_signal(on.source, line)) {
        // The reply event cannot be waited on: the wait for the answer fails.
        Reply failed;
        failed.status = Reply::Status::WaitFailed;
        if (on.wait != nullptr) {
            failed.error = ms.report(on.source, line, on.wait);
        }
        return failed;
    }
    // The alive check and the initialisation are answered by the event alone, and a
    // request that carries an answer the master has not read cannot tell its own.
    // A notice is acknowledged by the event alone, once the master has read it.
    const Answers answers = request.notice || request.instruction == PING ||
                                    request.instruction == MS_INITIALIZE || state.unread
                                ? Answers::Signal
                                : Answers::Word;
    // A set owed comes before the master can read this request (it sets it right after
    // the words the main task read early): it is the first wake or left set that
    // changed nothing.
    const auto see = [](const MSShare&, bool changed) {
        if (changed) {
            return Woke::Answered;
        }
        return take_owed() ? Woke::Late : Woke::Nothing;
    };
    Reply reply = ms.exchange_seeing(
        answers, milliseconds, [&request](MSShare& block) { write_request(block, request); }, see,
        on, line);
    if (state.owed && ms.await(0)) {
        // The set owed and the answer came in one wake, or the owed set woke the wait
        // and the answer's own set is taken here. When neither is set yet, the answer's
        // own set may still come.
        state.owed = false;
    }
    if (!reply) {
        return reply;
    }
    // The master answered: the result word is its own again.
    state.unread = false;
    struct Found {
        bool kept;
        bool status;
    };
    const Found found = ms.read([](const MSShare& block) {
        const bool kept = keep_new_instruction(block);
        return Found{kept, kept && brings_status(block.instruction)};
    });
    if (found.kept) {
        await_own_signal(state.kept_instruction);
    }
    if (found.status) {
        // The master went on to its next instruction, whose status took the place of
        // the answer.
        reply.answer = 0;
    }
    return reply;
}

ErrorCode answer(ErrorCode value, const std::int32_t* argument, const char* source, int line) {
    // The instruction answered here may have been kept from another exchange's wake. Its
    // own signal comes right after the master wrote it, before the master can read this
    // answer: when it is set now it is taken; once this answer is out, the master may send
    // the same instruction again, word for word, and that is a new one.
    if (state.late_signal) {
        if (task_channel.ms.await(0)) {
            state.owed = false;
        }
        state.late_signal = false;
    }
    const std::int32_t written = state.unread && state.unread_answer != 0 ? state.unread_answer
                                                                          : value;
    const ErrorCode sent = task_channel.ms.notify(
        [written, argument](MSShare& ms) {
            ms.result = written;
            if (argument != nullptr) {
                ms.argument = *argument;
            }
        },
        source, "can't set event", line);
    state.unread = true;
    state.unread_answer = written;
    return sent;
}

}  // namespace

bool master_instruction_kept() {
    return state.kept;
}

bool take_master_instruction(MasterInstruction& instruction, const char* source, int line) {
    if (state.kept) {
        state.kept = false;
        instruction = state.kept_instruction;
        return true;
    }
    const MasterInstruction read = task_channel.ms.read(words_of);
    const bool late = state.late_signal && same_words(read, state.late_instruction);
    state.late_signal = false;
    if (late) {
        state.owed = false;
        return false;
    }
    if (state.own && read.instruction == state.seen) {
        // The block still shows the main task's own request or notice: the set owed, or
        // the master acknowledged it once more.
        if (!take_owed()) {
            task_channel.ms.report(source, line, EXTRA_ANSWER);
        }
        return false;
    }
    instruction = read;
    state.seen = instruction.instruction;
    state.own = false;
    state.unread = false;
    if (take_owed()) {
        // The wake may have been the set owed, and this instruction's own set still to come.
        await_own_signal(instruction);
    }
    return true;
}

MasterWait next_master_instruction(MasterInstruction& instruction, const char* source,
                                   DWORD milliseconds, int line) {
    for (;;) {
        if (!state.kept) {
            const DWORD waited = WaitForSingleObject(task_channel.ms.reply, milliseconds);
            if (waited == WAIT_TIMEOUT) {
                return MasterWait::TimedOut;
            }
            if (waited != WAIT_OBJECT_0) {
                return MasterWait::Failed;
            }
        }
        if (take_master_instruction(instruction, source, line)) {
            return MasterWait::Instruction;
        }
        if (milliseconds == 0) {
            return MasterWait::TimedOut;
        }
    }
}

Reply ask_master(std::int32_t instruction, const Failures& on, DWORD milliseconds, int line) {
    return ask(Request{instruction, nullptr, false}, on, milliseconds, line);
}

Reply ask_master(std::int32_t instruction, std::int32_t argument, const Failures& on, int line) {
    return ask(Request{instruction, &argument, false}, on, INFINITE, line);
}

ErrorCode answer_master(ErrorCode value, const char* source, int line) {
    return answer(value, nullptr, source, line);
}

ErrorCode answer_master(ErrorCode value, std::int32_t argument, const char* source, int line) {
    return answer(value, &argument, source, line);
}

ErrorCode notify_master(std::int32_t instruction, std::int32_t argument, const char* source,
                        int line) {
    const Reply taken = ask(Request{instruction, &argument, true},
                            {source, "can't set event", "error waiting on return event"}, INFINITE,
                            line);
    return taken ? 0 : taken.error;
}

void take_master_status() {
    task_channel.ms.write([](MSShare& ms) { ms.result = 0; });
    state.unread = false;
}
