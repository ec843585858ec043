#include "MasterChannel.h"

#include "CellTask.h"
#include "TaskChannel.h"

namespace {

// What the main task knows of the master's block beyond the block itself.
struct MasterState {
    std::int32_t seen = 0;  // the instruction word as the main task last wrote or read it
    enum class Shows { Instruction, Request, Notice };
    Shows shows = Shows::Instruction;  // whose word `seen` is
    // `seen` is an instruction of the master's that the main task answered: a set that
    // shows it again is the master's next instruction, the same in every word.
    bool answered = false;
    bool unread = false;    // the result word holds an answer the master has not read
    std::int32_t unread_answer = 0;
    bool kept = false;
    MasterInstruction kept_instruction;
    // A set of the master's may still come for words the main task has read already (an
    // instruction read in the wake of another set, or before a write went over it): the
    // next wake or left set that brings nothing is that set, and is dropped without a
    // report. Where two sets were one wake it never comes; then the next extra answer
    // goes unreported.
    bool owed = false;
};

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

// Under the lock: an instruction of the master's that nobody served yet is kept (the
// first of them: the master waits for its answer before it sends another); it has read
// everything before it. It is one when the instruction word changed since the main
// task last wrote or read it, or, where a set of the master's brought the read
// (`woke`), when the word shows again an instruction the main task answered.
bool keep_new_instruction(const MSShare& ms, bool woke) {
    const bool again = woke && state.shows == MasterState::Shows::Instruction &&
                       state.answered && ms.instruction == state.seen;
    if (ms.instruction == state.seen && !again) {
        return false;
    }
    if (!state.kept) {
        state.kept = true;
        state.kept_instruction = words_of(ms);
    }
    state.seen = ms.instruction;
    state.shows = MasterState::Shows::Instruction;
    state.answered = false;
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

// A set that brought nothing new, the block as it was: true when it is dropped unsaid
// (the set owed, or the acknowledgement of the notice the block still shows, which a
// master may send though none is asked); false when it is said as an extra answer.
bool drop_unsaid() {
    return state.shows == MasterState::Shows::Notice || take_owed();
}

// A signal of MStoMN that nobody took: an instruction is kept; a set owed is taken; an
// extra answer is dropped and said. False when the event cannot be waited on.
bool take_left_signal(const char* source, int line) {
    bool extra = false;
    const bool polled = task_channel.ms.take_left_reply([&extra](const MSShare& block) {
        extra = !keep_new_instruction(block, true) && !drop_unsaid();
    });
    if (extra && source != nullptr) {
        task_channel.ms.report(source, line, EXTRA_ANSWER);
    }
    return polled;
}

// An instruction read without its own set (in the wake of another set): when that set
// is not there yet, it is owed.
void await_own_signal() {
    state.owed = !task_channel.ms.await(0);
}

// The words of a request or a notice, written over the block under its lock.
struct Request {
    std::int32_t instruction;
    const std::int32_t* argument;
    bool notice;
};

void write_request(MSShare& ms, const Request& request) {
    // An instruction the master wrote and has not signalled yet is kept before the
    // request goes over it; its set is owed.
    if (keep_new_instruction(ms, false)) {
        state.owed = true;
    }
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
    state.shows = request.notice ? MasterState::Shows::Notice : MasterState::Shows::Request;
    state.answered = false;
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
    const Answers answers =
        request.instruction == PING || request.instruction == MS_INITIALIZE || state.unread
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
        const bool kept = keep_new_instruction(block, false);
        return Found{kept, kept && brings_status(block.instruction)};
    });
    if (found.kept) {
        await_own_signal();
    }
    if (found.status) {
        // The master went on to its next instruction, whose status took the place of
        // the answer.
        reply.answer = 0;
    }
    return reply;
}

ErrorCode answer(ErrorCode value, const std::int32_t* argument, const char* source, int line) {
    // The instruction answered here may have been read without its own set. That set
    // comes right after the master wrote it, before the master can read this answer:
    // when it is set now it is taken. Once this answer is out, a set that shows the
    // instruction again is the master's next one, word for word.
    if (state.owed && task_channel.ms.await(0)) {
        state.owed = false;
    }
    if (state.shows == MasterState::Shows::Instruction) {
        state.answered = true;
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
    if (!state.kept) {
        const bool fresh =
            task_channel.ms.read([](const MSShare& block) { return keep_new_instruction(block, true); });
        if (!fresh) {
            // The block shows what the main task read or wrote already.
            if (!drop_unsaid()) {
                task_channel.ms.report(source, line, EXTRA_ANSWER);
            }
            return false;
        }
        if (take_owed()) {
            // The wake may have been the set owed, and this instruction's own set still
            // to come.
            await_own_signal();
        }
    }
    state.kept = false;
    instruction = state.kept_instruction;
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
    const Request notice{instruction, &argument, true};
    return task_channel.ms.notify([&notice](MSShare& block) { write_request(block, notice); },
                                  source, "can't set event", line);
}

void take_master_status() {
    task_channel.ms.write([](MSShare& ms) { ms.result = 0; });
    state.unread = false;
}
