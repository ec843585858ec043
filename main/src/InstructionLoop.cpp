#include "InstructionLoop.h"

#include <initializer_list>

#include "AlgorithmChannel.h"
#include "ErrorReporter.h"
#include "Handles.h"
#include "MasterChannel.h"
#include "TaskChannel.h"
#include "main.h"
#include "process.h"

std::int32_t machine_state = MACHINE_STATE_UNKNOWN;

namespace {

ErrorCode report(int line, const char* message) {
    return report_error(MAIN_ERROR, MAIN_SOURCE, line, "%s", message);
}

// What the loop does after an instruction.
struct Outcome {
    enum Kind { Wait, Restart, End } kind;
    ErrorCode code = 0;
};

constexpr Outcome WAIT{Outcome::Wait};
constexpr Outcome RESTART{Outcome::Restart};

Outcome end(ErrorCode code) {
    return Outcome{Outcome::End, code};
}

// The answer went out: the loop waits again; it did not: the loop ends.
Outcome answered(ErrorCode answer) {
    return answer == 0 ? WAIT : end(MAIN_ERROR);
}

// The machine state that `state` asks for: the master-communication task is told when
// it changes. Gives the answer for the algorithm task in `answer`; false when the
// exchange with the master failed (reported).
bool change_machine_state(std::int32_t state, ErrorCode& answer) {
    answer = 0;
    const Reply reply = ask_master(SET_MACHINE_STATE, state,
                                   {MAIN_SOURCE, "can't set event", "error waiting on return event"});
    if (!reply) {
        return false;
    }
    if (reply.answer == 0) {
        machine_state = state;
    } else {
        answer = report(__LINE__, "master communication task did not go ON-LINE");
    }
    return true;
}

ErrorCode refuse_algorithm(int line, const char* format, std::int32_t code) {
    return answer_algorithm(
        report_error(MAIN_ERROR, MAIN_SOURCE, line, format, static_cast<unsigned>(code)),
        MAIN_SOURCE, "can't set hMNtoAL");
}

// An instruction of the algorithm task that came while a run was going: the machine
// state is served as in the loop; a data request outside its frame is out of sequence;
// any other is refused. Failures are reported and the run goes on.
void serve_during_run(const ALShare& request) {
    switch (request.instruction) {
        case AL_MACHINE_STATE:
            if (request.machine_state != ON_LINE && request.machine_state != OFF_LINE) {
                refuse_algorithm(__LINE__, "unknown instruction (%04x) sent from Master Comm task",
                                 request.machine_state);
            } else if (machine_state == request.machine_state) {
                algorithm.signal(MAIN_SOURCE, "can't set hMNtoAL");
            } else {
                ErrorCode answer = 0;
                if (change_machine_state(request.machine_state, answer)) {
                    answer_algorithm(answer, MAIN_SOURCE, "can't set hMNtoAL");
                }
            }
            return;
        case AL_REQUEST_LOCATOR_DATA:
        case AL_REQUEST_SCAN:
            if (algorithm.signal(PROCESS_SOURCE, "can't set hMNtoAL") == 0) {
                report_error(MAIN_ERROR, PROCESS_SOURCE, __LINE__,
                             "algorithm data request out of sequence");
            }
            return;
        default:
            refuse_algorithm(__LINE__, "unknown instruction (%04x) sent from Application task",
                             request.instruction);
            return;
    }
}

class InstructionLoop {
  public:
    ErrorCode run();

  private:
    Outcome serve_master();
    Outcome serve_algorithm();
    // `started` tells whether the model was started; if not, the outcome says how the
    // loop goes on.
    Outcome start_model(std::int32_t model, bool& started);
    Outcome model_finished(std::int32_t model);
    Outcome set_machine_state(std::int32_t state);
    Outcome acquire(std::int32_t origin, const ALShare& request);
    Outcome shut_down();

    bool model_open_ = false;
    ModelInfo open_model_{};
};

ErrorCode InstructionLoop::run() {
    TaskChannel& c = task_channel;
    set_run_server(&serve_during_run);
    for (;;) {
        model_open_ = false;
        Outcome outcome = WAIT;
        while (outcome.kind == Outcome::Wait) {
            // What a run found where it expected an answer is served first: the master's
            // instruction, then the algorithm's shutdown.
            if (master.kept()) {
                outcome = serve_master();
                continue;
            }
            if (algorithm.kept()) {
                outcome = serve_algorithm();
                continue;
            }
            const HANDLE events[] = {c.ms.reply, c.al.reply};
            const DWORD signalled = WaitForMultipleObjects(2, events, FALSE, INFINITE);
            if (signalled == WAIT_OBJECT_0) {
                outcome = serve_master();
            } else if (signalled == WAIT_OBJECT_0 + 1) {
                outcome = serve_algorithm();
            } else if (signalled == WAIT_FAILED) {
                // The events are gone: nothing can arrive any more.
                outcome = end(report(__LINE__, "error waiting on instruction events"));
            }
        }
        if (outcome.kind == Outcome::End) {
            return outcome.code;
        }
    }
}

Outcome InstructionLoop::serve_master() {
    MSShare request;
    if (!take_master_instruction(request)) {
        return WAIT;  // a set owed, or one that shows the main task's own words
    }
    if (request.instruction != MS_RUN_PHASE) {
        return answered(
            answer_master(report_error(MAIN_ERROR, MAIN_SOURCE, __LINE__,
                                       "unknown instruction (%04x) sent from Master Comm task",
                                       static_cast<unsigned>(request.instruction)),
                          MAIN_SOURCE));
    }
    if (machine_state != ON_LINE) {
        return answered(answer_master(report(__LINE__, "machine state is not ON-LINE"), MAIN_SOURCE));
    }
    const std::int32_t model = request.model_number;
    const std::int32_t phase = request.phase_number;
    if (!model_open_) {
        bool started = false;
        const Outcome outcome = start_model(model, started);
        if (!started) {
            return outcome;
        }
    }
    if (open_model_.number_of_phases == 1) {
        if (phase != 0) {
            answer_master(report_error(MAIN_ERROR, MAIN_SOURCE, __LINE__,
                                       "Did not receive Phase 0 for Model #%d", model),
                          MAIN_SOURCE);
            return end(MAIN_ERROR);
        }
        run_phase(model, 0, open_model_.control_mode, request.parameter);
        const Outcome finished = model_finished(model);
        return finished.kind == Outcome::End ? finished : RESTART;
    }
    if (phase != 0) {
        run_phase(model, phase, open_model_.control_mode, request.parameter);
        model_open_ = true;
        return WAIT;
    }
    const Outcome finished = model_finished(model);
    if (finished.kind == Outcome::End) {
        return finished;
    }
    if (answer_master(0, MODEL_DONE, MAIN_SOURCE) != 0) {
        return end(MAIN_ERROR);
    }
    return RESTART;
}

Outcome InstructionLoop::start_model(std::int32_t model, bool& started) {
    started = false;
    TaskChannel& c = task_channel;
    // A failure answers the master-communication task first, then ends the loop.
    const auto refuse = [&c](int line, const char* answer, const char* then) {
        const ErrorCode sent =
            answer_master(report(line, answer), MAIN_SOURCE, line);
        if (sent == 0 && then != nullptr) {
            report(line, then);
        }
        return end(MAIN_ERROR);
    };
    // A model the database refuses, or does not have, is refused to the master and the
    // loop goes on serving: one wrong number must not leave the cell unable to shut down.
    const auto refuse_model = [](int line) {
        return answered(answer_master(report(line, "unable to query database"), MAIN_SOURCE, line));
    };
    // "Every model" names no model to run.
    if (model == NONE_OR_ALL) {
        return refuse_model(__LINE__);
    }
    // The failures of the exchanges are reported here, after the answer.
    const Failures unreported{MAIN_SOURCE, nullptr, nullptr};
    const Reply query = c.db.ask_until(
        INFINITE,
        [model](DBShare& db) {
            db.command = DB_GET_MODELS;
            db.model_number = model;
            db.phase_number = NONE_OR_ALL;
            db.point_number = NONE_OR_ALL;
        },
        [model](const DBShare& db) { return database_answers(db, db.models[0].number == model); },
        unreported);
    if (query.status == Reply::Status::SetFailed) {
        return refuse(__LINE__, "unable to query database", "can't set return event");
    }
    if (query.status == Reply::Status::WaitFailed) {
        return refuse(__LINE__, "unable to query database", "error waiting on return event");
    }
    // The answer must hold the one model asked for: a model the database does not have
    // fills no entry, and is never run with the reset entry or another model's.
    const bool found = c.db.read([this, model](const DBShare& db) {
        open_model_ = db.models[0];
        return db.entry_count >= 1 && db.models[0].number == model;
    });
    if (query.answer != 0 || !found) {
        return refuse_model(__LINE__);
    }

    const Reply algorithm = ask_algorithm(
        [this](ALShare& al) {
            al.instruction = MODEL_START;
            al.model = open_model_;
        },
        unreported);
    if (algorithm.status == Reply::Status::SetFailed) {
        return refuse(__LINE__, "unable to query database", "can't set hMNtoAL");
    }
    if (algorithm.status == Reply::Status::WaitFailed) {
        return refuse(__LINE__, "unable to query database", "error waiting on hALtoMN");
    }
    if (algorithm.answer != 0) {
        return refuse(__LINE__, "did not successfully send MODEL_START to algorithm", nullptr);
    }
    started = true;
    return WAIT;
}

Outcome InstructionLoop::model_finished(std::int32_t model) {
    const Reply finished = ask_algorithm(
        [model](ALShare& al) {
            al.instruction = MODEL_FINISHED;
            al.model_number = model;
        },
        {MAIN_SOURCE, "can't set return event", "error waiting on return event"});
    if (!finished) {
        return end(finished.error);
    }
    if (finished.answer != 0) {
        return end(report_error(GENERAL_ERROR, MAIN_SOURCE, __LINE__,
                                "did not successfully send MODEL_FINISHED to algorithm"));
    }
    return WAIT;
}

Outcome InstructionLoop::serve_algorithm() {
    // The instruction and all its arguments are read under one lock, before any answer
    // lets the algorithm task write its block again.
    ALShare request;
    if (!take_algorithm_instruction(request)) {
        return WAIT;  // a set owed, or one that shows the main task's own words
    }
    switch (request.instruction) {
        case AL_MACHINE_STATE:
            if (request.machine_state == ON_LINE || request.machine_state == OFF_LINE) {
                return set_machine_state(request.machine_state);
            }
            return answered(refuse_algorithm(__LINE__,
                                             "unknown instruction (%04x) sent from Master Comm task",
                                             request.machine_state));
        case AL_ACQUIRE_SINGLE:
            return acquire(ORIGIN_ACQUIRE_SINGLE, request);
        case AL_ACQUIRE_CONTINUOUS:
            return acquire(ORIGIN_ACQUIRE_CONTINUOUS, request);
        case AL_SHUTDOWN:
            return shut_down();
        default:
            return answered(refuse_algorithm(
                __LINE__, "unknown instruction (%04x) sent from Application task",
                request.instruction));
    }
}

Outcome InstructionLoop::set_machine_state(std::int32_t state) {
    if (machine_state == state) {
        return answered(algorithm.signal(MAIN_SOURCE, "can't set hMNtoAL"));
    }
    ErrorCode answer = 0;
    if (!change_machine_state(state, answer)) {
        return end(MAIN_ERROR);
    }
    return answered(answer_algorithm(answer, MAIN_SOURCE, "can't set hMNtoAL"));
}

Outcome InstructionLoop::acquire(std::int32_t origin, const ALShare& request) {
    if (algorithm.signal(MAIN_SOURCE, "can't set hMNtoAL") != 0) {
        return end(MAIN_ERROR);
    }
    PointRun run;
    if (run_point(origin, request.model_number, request.point_number, request.parameter, run) ==
        0) {
        // The algorithm task's signal that it has finished with the point.
        std::int32_t instruction = 0;
        if (!await_algorithm(instruction)) {
            return end(report(__LINE__, "error waiting on hALtoMN"));
        }
    }
    return WAIT;
}

Outcome InstructionLoop::shut_down() {
    TaskChannel& c = task_channel;
    stop_tasks();
    algorithm.signal(MAIN_SOURCE, "can't set hMNtoAL");
    for (HANDLE* handle : {&c.al.request, &c.al.reply, &c.ms.reply}) {
        close_handle(*handle);
    }
    return end(no_error());
}

}  // namespace

ErrorCode instruction_loop() {
    InstructionLoop loop;
    return loop.run();
}
