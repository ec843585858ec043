#include "InstructionLoop.h"

#include <initializer_list>

#include "ErrorReporter.h"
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

class InstructionLoop {
  public:
    ErrorCode run();

  private:
    Outcome serve_master();
    Outcome serve_algorithm();
    Outcome start_model(std::int32_t model);
    Outcome model_finished(std::int32_t model);
    Outcome set_machine_state(std::int32_t state);
    Outcome acquire(std::int32_t origin);
    Outcome shut_down();

    bool model_open_ = false;
    ModelInfo open_model_{};
};

ErrorCode InstructionLoop::run() {
    TaskChannel& c = task_channel;
    for (;;) {
        model_open_ = false;
        Outcome outcome = WAIT;
        while (outcome.kind == Outcome::Wait) {
            const HANDLE events[] = {c.ms_to_mn, c.al_to_mn};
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
    TaskChannel& c = task_channel;
    std::int32_t instruction = 0;
    {
        Locked<MSShare> ms(c.ms);
        instruction = ms->instruction;
    }
    if (instruction != MS_RUN_PHASE) {
        return answered(
            answer_master(report_error(MAIN_ERROR, MAIN_SOURCE, __LINE__,
                                       "unknown instruction (%04x) sent from Master Comm task",
                                       static_cast<unsigned>(instruction)),
                          MAIN_SOURCE));
    }
    if (machine_state != ON_LINE) {
        return answered(
            answer_master(report(__LINE__, "machine state is not ON-LINE"), MAIN_SOURCE));
    }
    std::int32_t model = 0;
    std::int32_t phase = 0;
    std::int32_t parameter = 0;
    {
        Locked<MSShare> ms(c.ms);
        model = ms->model_number;
        phase = ms->phase_number;
        parameter = ms->parameter;
    }
    if (!model_open_) {
        const Outcome started = start_model(model);
        if (started.kind == Outcome::End) {
            return started;
        }
    }
    if (open_model_.number_of_phases == 1) {
        if (phase != 0) {
            answer_master(report_error(MAIN_ERROR, MAIN_SOURCE, __LINE__,
                                       "Did not receive Phase 0 for Model #%d", model),
                          MAIN_SOURCE);
            return end(MAIN_ERROR);
        }
        run_phase(model, 0, open_model_.control_mode, parameter);
        const Outcome finished = model_finished(model);
        return finished.kind == Outcome::End ? finished : RESTART;
    }
    if (phase != 0) {
        run_phase(model, phase, open_model_.control_mode, parameter);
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

Outcome InstructionLoop::start_model(std::int32_t model) {
    TaskChannel& c = task_channel;
    // A failure answers the master-communication task first, then ends the loop.
    const auto refuse = [](int line, const char* answer, const char* then) {
        const ErrorCode sent = answer_master(report(line, answer), MAIN_SOURCE);
        if (sent == 0 && then != nullptr) {
            report(line, then);
        }
        return end(MAIN_ERROR);
    };
    {
        Locked<DBShare> db(c.db);
        db->command = DB_GET_MODELS;
        db->model_number = model;
        db->phase_number = NONE_OR_ALL;
        db->point_number = NONE_OR_ALL;
    }
    switch (exchange(c.mn_to_db, c.db_to_mn)) {
        case Exchange::SetFailed:
            return refuse(__LINE__, "unable to query database", "can't set return event");
        case Exchange::WaitFailed:
            return refuse(__LINE__, "unable to query database", "error waiting on return event");
        case Exchange::Done:
            break;
    }
    std::int32_t status = 0;
    {
        Locked<DBShare> db(c.db);
        status = db->status;
        open_model_ = db->models[0];
    }
    if (status != 0) {
        return refuse(__LINE__, "unable to query database", nullptr);
    }

    {
        Locked<ALShare> al(c.al);
        al->instruction = MODEL_START;
        al->model = open_model_;
    }
    switch (exchange(c.mn_to_al, c.al_to_mn)) {
        case Exchange::SetFailed:
            return refuse(__LINE__, "unable to query database", "can't set hMNtoAL");
        case Exchange::WaitFailed:
            return refuse(__LINE__, "unable to query database", "error waiting on hALtoMN");
        case Exchange::Done:
            break;
    }
    std::int32_t result = 0;
    {
        Locked<ALShare> al(c.al);
        result = al->result;
    }
    if (result != 0) {
        return refuse(__LINE__, "did not successfully send MODEL_START to algorithm", nullptr);
    }
    return WAIT;
}

Outcome InstructionLoop::model_finished(std::int32_t model) {
    TaskChannel& c = task_channel;
    {
        Locked<ALShare> al(c.al);
        al->instruction = MODEL_FINISHED;
        al->model_number = model;
    }
    switch (exchange(c.mn_to_al, c.al_to_mn)) {
        case Exchange::SetFailed:
            return end(report(__LINE__, "can't set return event"));
        case Exchange::WaitFailed:
            return end(report(__LINE__, "error waiting on return event"));
        case Exchange::Done:
            break;
    }
    std::int32_t result = 0;
    {
        Locked<ALShare> al(c.al);
        result = al->result;
    }
    if (result != 0) {
        return end(report_error(GENERAL_ERROR, MAIN_SOURCE, __LINE__,
                                "did not successfully send MODEL_FINISHED to algorithm"));
    }
    return WAIT;
}

Outcome InstructionLoop::serve_algorithm() {
    TaskChannel& c = task_channel;
    std::int32_t instruction = 0;
    std::int32_t state = 0;
    {
        Locked<ALShare> al(c.al);
        instruction = al->instruction;
        state = al->machine_state;
    }
    switch (instruction) {
        case AL_MACHINE_STATE:
            if (state == ON_LINE || state == OFF_LINE) {
                return set_machine_state(state);
            }
            return answered(answer_algorithm(
                report_error(MAIN_ERROR, MAIN_SOURCE, __LINE__,
                             "unknown instruction (%04x) sent from Master Comm task",
                             static_cast<unsigned>(state)),
                MAIN_SOURCE));
        case AL_ACQUIRE_SINGLE:
            return acquire(ORIGIN_ACQUIRE_SINGLE);
        case AL_ACQUIRE_CONTINUOUS:
            return acquire(ORIGIN_ACQUIRE_CONTINUOUS);
        case AL_SHUTDOWN:
            return shut_down();
        default:
            return answered(answer_algorithm(
                report_error(MAIN_ERROR, MAIN_SOURCE, __LINE__,
                             "unknown instruction (%04x) sent from Application task",
                             static_cast<unsigned>(instruction)),
                MAIN_SOURCE));
    }
}

Outcome InstructionLoop::set_machine_state(std::int32_t state) {
    TaskChannel& c = task_channel;
    if (machine_state == state) {
        return answered(acknowledge_algorithm(MAIN_SOURCE));
    }
    {
        Locked<MSShare> ms(c.ms);
        ms->instruction = SET_MACHINE_STATE;
        ms->argument = state;
    }
    switch (exchange(c.mn_to_ms, c.ms_to_mn)) {
        case Exchange::SetFailed:
            return end(report(__LINE__, "can't set event"));
        case Exchange::WaitFailed:
            return end(report(__LINE__, "error waiting on return event"));
        case Exchange::Done:
            break;
    }
    std::int32_t result = 0;
    {
        Locked<MSShare> ms(c.ms);
        result = ms->result;
    }
    ErrorCode answer = 0;
    if (result == 0) {
        machine_state = state;
    } else {
        answer = report(__LINE__, "master communication task did not go ON-LINE");
    }
    return answered(answer_algorithm(answer, MAIN_SOURCE));
}

Outcome InstructionLoop::acquire(std::int32_t origin) {
    TaskChannel& c = task_channel;
    if (acknowledge_algorithm(MAIN_SOURCE) != 0) {
        return end(MAIN_ERROR);
    }
    std::int32_t model = 0;
    std::int32_t point = 0;
    std::int32_t parameter = 0;
    {
        Locked<ALShare> al(c.al);
        model = al->model_number;
        point = al->point_number;
        parameter = al->parameter;
    }
    std::int32_t mode = NONE_OR_ALL;
    if (run_point(origin, model, point, parameter, mode) == 0) {
        // The algorithm task's signal that it has finished with the point.
        if (!await(c.al_to_mn)) {
            return end(report(__LINE__, "error waiting on hALtoMN"));
        }
    }
    return WAIT;
}

Outcome InstructionLoop::shut_down() {
    TaskChannel& c = task_channel;
    stop_tasks();
    if (!signal(c.mn_to_al)) {
        report(__LINE__, "can't set hMNtoAL");
    }
    for (HANDLE* handle : {&c.mn_to_al, &c.al_to_mn, &c.ms_to_mn}) {
        CloseHandle(*handle);
        *handle = nullptr;
    }
    return end(no_error());
}

}  // namespace

ErrorCode instruction_loop() {
    InstructionLoop loop;
    return loop.run();
}
