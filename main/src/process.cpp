#include "process.h"

#include <algorithm>

#include "Acquisition.h"
#include "AlgorithmChannel.h"
#include "ErrorReporter.h"
#include "MasterChannel.h"
#include "MessageChannel.h"
#include "TaskChannel.h"

namespace {

ErrorCode fail(int line, const char* message) {
    return report_error(MAIN_ERROR, PROCESS_SOURCE, line, "%s", message);
}

// Reports `message`, answers the master-communication task with the report's result and
// returns 3005 (also when the answer could not be sent).
ErrorCode refuse_to_master(int line, const char* message) {
    answer_master(fail(line, message), PROCESS_SOURCE, line);
    return MAIN_ERROR;
}

// The algorithm task's signal that it has finished with a point; only the instruction
// word is looked at (a shutdown may have come with it).
ErrorCode await_point_finished(const char* waitFailure) {
    std::int32_t instruction = 0;
    if (!await_algorithm(instruction)) {
        return fail(__LINE__, waitFailure);
    }
    return no_error();
}

std::int32_t override_mode(std::int32_t origin, PointInfo& point) {
    if (origin == ORIGIN_ACQUIRE_CONTINUOUS) {
        if (point.acquisition_mode == SNGL_2D || point.acquisition_mode == SNGL_3D) {
            point.acquisition_mode = point.acquisition_mode == SNGL_2D ? CONT_2D : CONT_3D;
            point.rate_code = RATE_10_HZ;
        }
    } else if (origin == ORIGIN_ACQUIRE_SINGLE) {
        if (point.acquisition_mode == CONT_2D) {
            point.acquisition_mode = SNGL_2D;
        } else if (point.acquisition_mode == CONT_3D) {
            point.acquisition_mode = SNGL_3D;
        }
    }
    return point.acquisition_mode;
}

bool continuous(std::int32_t mode) {
    return mode == CONT_2D || mode == CONT_3D;
}

// The points of a cycle phase in order. Returns 3005 for a failure that ends the phase
// at once, else 0 with `pointFailed` telling whether MAIN_DONE is to be skipped.
ErrorCode run_cycle_points(std::int32_t model, const PhaseInfo& phase, std::int32_t parameter,
                           bool& pointFailed) {
    pointFailed = false;
    // The count comes from the database task's entry: never past the point map.
    const std::int32_t count =
        std::clamp<std::int32_t>(phase.number_of_points, 0, MAX_PHASE_POINTS);
    for (std::int32_t k = 0; k < count; ++k) {
        PointRun run;
        if (run_point(ORIGIN_PHASE, model, phase.point_numbers[k], parameter, run) != 0) {
            pointFailed = true;
            return no_error();
        }
        if (count > 1 && continuous(run.acquisition_mode)) {
            write_message(PROCESS_SOURCE,
                          "Model #%d, Phase #%d has illegal mix of acquisition_modes", model,
                          phase.number);
            return no_error();
        }
        if (const ErrorCode error = await_point_finished("error waiting on hALtoMN")) {
            return error;
        }
    }
    return no_error();
}

}  // namespace

bool database_answers(const DBShare& db, bool asked) {
    return db.status != 0 || db.entry_count < 1 || asked;
}

ErrorCode send_main_done(std::int32_t& result) {
    // An answer the master has not read yet goes with it (a refused point's 3005).
    const Reply reply =
        ask_master(MAIN_DONE, {PROCESS_SOURCE, "can't set event", "error waiting on return event"});
    if (!reply) {
        return reply.error;
    }
    result = reply.answer;
    if (result != 0) {
        report_error(GENERAL_ERROR, PROCESS_SOURCE, __LINE__,
                     "did not successfully send MAIN_DONE to Master Comm task");
    }
    return no_error();
}

ErrorCode run_phase(std::int32_t model, std::int32_t phase, std::int32_t controlMode,
                    std::int32_t parameter) {
    TaskChannel& c = task_channel;
    // "Every phase" names no phase to run.
    if (phase == NONE_OR_ALL) {
        return refuse_to_master(__LINE__, "did not receive valid phase information");
    }
    const Reply query = c.db.ask_until(
        INFINITE,
        [=](DBShare& db) {
            db.command = DB_GET_PHASES;
            db.model_number = model;
            db.phase_number = phase;
            db.point_number = NONE_OR_ALL;
        },
        [phase](const DBShare& db) { return database_answers(db, db.phase.number == phase); },
        {PROCESS_SOURCE, "can't set return event", "error waiting on return event"});
    if (!query) {
        return query.error;
    }
    // The answer must hold the one phase asked for: a phase the model does not have
    // fills no entry, and is never started with the reset entry or another phase's.
    PhaseInfo entry{};
    const bool found = c.db.read([&entry, phase](const DBShare& db) {
        entry = db.phase;
        return db.entry_count >= 1 && db.phase.number == phase;
    });
    if (query.answer != 0 || !found) {
        return refuse_to_master(__LINE__, "did not receive valid phase information");
    }

    const Reply started = ask_algorithm(
        [&](ALShare& al) {
            al.instruction = PHASE_START;
            al.parameter = parameter;
            al.phase = entry;
        },
        {PROCESS_SOURCE, "can't set hMNtoAL", "error waiting on hALtoMN"});
    if (!started) {
        return started.error;
    }
    if (started.answer != 0) {
        return refuse_to_master(__LINE__, "did not successfully send PHASE_START to algorithm");
    }

    if (controlMode == CYCLE) {
        write_message(PROCESS_SOURCE, "Model #%d, Phase #%d being run in Cycle Mode", model, phase);
        bool pointFailed = false;
        if (const ErrorCode error = run_cycle_points(model, entry, parameter, pointFailed)) {
            return error;
        }
        if (!pointFailed) {
            std::int32_t done = 0;
            if (const ErrorCode error = send_main_done(done)) {
                return error;
            }
        }
    } else if (controlMode == FMS) {
        if (const ErrorCode error = answer_master(0, FMS_PHASE_ACCEPTED, PROCESS_SOURCE)) {
            return error;
        }
        if (run_FMS_mode(model) != 0) {
            report_error(MAIN_ERROR, PROCESS_SOURCE, __LINE__,
                         "error in run_FMS_mode processing Model #%d, Phase #%d", model, phase);
        }
        std::int32_t done = 0;
        if (const ErrorCode error = send_main_done(done)) {
            return error;
        }
    } else {
        const ErrorCode refused = report_error(MAIN_ERROR, PROCESS_SOURCE, __LINE__,
                                               "unknown control mode (%04x) for model #%d",
                                               static_cast<unsigned>(controlMode), model);
        if (const ErrorCode error = answer_master(refused, PROCESS_SOURCE)) {
            return error;
        }
    }

    const Reply finished = ask_algorithm(
        [=](ALShare& al) {
            al.instruction = PHASE_FINISHED;
            al.model.number = model;
            al.phase.number = phase;
        },
        {PROCESS_SOURCE, "can't set return event", "error waiting on return event"});
    if (!finished) {
        return finished.error;
    }
    if (finished.answer != 0) {
        return report_error(GENERAL_ERROR, PROCESS_SOURCE, __LINE__,
                            "did not successfully send PHASE_FINISHED to algorithm");
    }
    return no_error();
}

ErrorCode run_FMS_mode(std::int32_t model) {
    for (;;) {
        MSShare request;
        if (next_master_instruction(request) != MasterWait::Instruction) {
            return fail(__LINE__, "error waiting on return event");
        }
        if (request.instruction == MS_END) {
            take_master_status();
            return request.result;
        }
        if (request.instruction != MS_RUN_POINT || request.result != 0) {
            if (const ErrorCode error = answer_master(0, PROCESS_SOURCE)) {
                return error;
            }
            continue;
        }
        Sleep(0);
        PointRun run;
        run_point(ORIGIN_PHASE, model, request.point_number, request.parameter, run);
        std::int32_t done = 0;
        if (const ErrorCode error = send_main_done(done)) {
            return error;
        }
        // A point that the algorithm task took is followed by its "finished", whatever
        // the point's result (a master's stop with a status included); a point it
        // refused, or never got, is not.
        if (run.received) {
            if (const ErrorCode error = await_point_finished("error waiting on return event")) {
                return error;
            }
        }
        if (done != 0) {
            Sleep(0);
            return done;
        }
        Sleep(0);
    }
}

ErrorCode run_point(std::int32_t origin, std::int32_t model, std::int32_t point,
                    std::int32_t parameter, PointRun& run) {
    TaskChannel& c = task_channel;
    // "Every model" or "every point" names no point to run.
    if (model == NONE_OR_ALL || point == NONE_OR_ALL) {
        return refuse_to_master(__LINE__, "did not receive valid point information");
    }
    const Reply query = c.db.ask_until(
        INFINITE,
        [=](DBShare& db) {
            db.command = DB_GET_POINTS;
            db.point_query_mode = ACTIVE_SENSOR_MODE;
            db.model_number = model;
            db.phase_number = NONE_OR_ALL;
            db.point_number = point;
        },
        [point](const DBShare& db) { return database_answers(db, db.points[0].number == point); },
        {PROCESS_SOURCE, "can't set return event", "error waiting on return event"});
    if (!query) {
        return query.error;
    }
    // The answer must hold the one point asked for: a point the model does not have is
    // refused, never handed to the algorithm as the reset entry or another point.
    PointInfo entry{};
    const bool found = c.db.read([&entry, point](const DBShare& db) {
        entry = db.points[0];
        return db.entry_count >= 1 && db.points[0].number == point;
    });
    if (query.answer != 0 || !found) {
        return refuse_to_master(__LINE__, "did not receive valid point information");
    }
    const std::int32_t mode = override_mode(origin, entry);
    run.acquisition_mode = mode;
    // A stream's state is new before the algorithm task answers for its point (a stream
    // refused for its sensors leaves it as it was).
    if (continuous(mode) && entry.number_of_matching_sensors <= 1) {
        prepare_stream();
    }

    const Reply received = ask_algorithm(
        [&](ALShare& al) {
            al.instruction = RECEIVE_DATA;
            al.parameter = parameter;
            al.point = entry;
        },
        {PROCESS_SOURCE, "can't set hMNtoAL", "error waiting on hALtoMN"});
    if (!received) {
        return received.error;
    }
    if (received.answer != 0) {
        return refuse_to_master(__LINE__, "did not successfully send RECEIVE_DATA to algorithm");
    }
    run.received = true;

    const std::int32_t sensors = entry.number_of_matching_sensors;
    if (mode == SNGL_2D || mode == SNGL_3D) {
        if (origin == ORIGIN_PHASE) {
            if (const ErrorCode error = notify_master(SINGLE_ACQUISITION, mode, PROCESS_SOURCE)) {
                return error;
            }
        }
        if (single_frame_acquisition(mode, model, point, parameter, sensors) != 0) {
            report_error(MAIN_ERROR, PROCESS_SOURCE, __LINE__,
                         "error in single_frame_acquisition while processing Model #%d Point #%d",
                         model, point);
        }
        return no_error();
    }
    if (continuous(mode)) {
        return continuous_acquisition(origin == ORIGIN_PHASE, mode, model, point, parameter,
                                      sensors);
    }
    const ErrorCode refused = report_error(MAIN_ERROR, PROCESS_SOURCE, __LINE__,
                                           "unknown acquisition mode for model #%d", model);
    return answer_master(refused, PROCESS_SOURCE);
}
