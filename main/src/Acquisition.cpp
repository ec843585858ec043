#include "Acquisition.h"

#include "AlgorithmChannel.h"
#include "ErrorReporter.h"
#include "MasterChannel.h"
#include "SensorQueue.h"
#include "TaskChannel.h"
#include "VrdSensorApi.h"

namespace {

ErrorCode fail(int line, const char* message) {
    return report_error(MAIN_ERROR, PROCESS_SOURCE, line, "%s", message);
}

// Waits for the algorithm task's next data request and lets it go on; 3005 when the
// request is not `expected`. A shutdown in its place is kept for the instruction loop,
// which answers it.
ErrorCode serve_data_request(std::int32_t expected) {
    std::int32_t instruction = 0;
    if (!await_algorithm(instruction, true)) {
        return fail(__LINE__, "error waiting on return event");
    }
    if (instruction == AL_SHUTDOWN && algorithm.kept_code() == AL_SHUTDOWN) {
        return fail(__LINE__, "algorithm data request out of sequence");
    }
    if (const ErrorCode error = algorithm.signal(PROCESS_SOURCE, "can't set hMNtoAL")) {
        return error;
    }
    if (instruction != expected) {
        return fail(__LINE__, "algorithm data request out of sequence");
    }
    return no_error();
}

// The failures of an exchange with the locator.
const Failures LOCATOR{PROCESS_SOURCE, "can't set MNtoLR", "error waiting on LRtoMN"};

// Answers an instruction of the master-communication task that arrived after the
// frames: 0 for MS_END and MS_STOP, the report's result for any other.
ErrorCode answer_master_stop(std::int32_t instruction) {
    if (instruction == MS_END || instruction == MS_STOP) {
        return answer_master(0, PROCESS_SOURCE);
    }
    return answer_master(report_error(MAIN_ERROR, PROCESS_SOURCE, __LINE__,
                                      "unknown instruction (%04x) received from Main",
                                      static_cast<unsigned>(instruction)),
                         PROCESS_SOURCE);
}

// The sensor settings read after the start, passed on to the locator unchanged.
struct SensorSettings {
    std::int32_t interrupt_delay = 0;
    std::uint8_t locator_byte_1 = 0;
    std::uint8_t locator_byte_2 = 0;
    std::int32_t locator_word = 0;
    std::int32_t status = 0;
};

class ContinuousRun {
  public:
    ContinuousRun(bool masterLeads, std::int32_t mode, std::int32_t point, std::int32_t sensors)
        : master_leads_(masterLeads), mode_(mode), point_(point), sensors_(sensors) {}

    ErrorCode run();

  private:
    // Where the run goes after its start or its frames: a stop step, or straight back.
    enum class Next { Frames, StopLocator, StopSensor, StopAlgorithm, Return };

    Next start(ErrorCode& result);
    Next frames(ErrorCode& result);
    ErrorCode stop(Next from, ErrorCode result);
    ErrorCode refuse_master();

    const bool master_leads_;
    const std::int32_t mode_;
    const std::int32_t point_;
    const std::int32_t sensors_;
    bool more_frames_ = true;
    bool master_stop_pending_ = true;
    std::int32_t master_status_ = 0;  // sent with the master's stop during the frames
    bool refused_ = false;            // the start was refused, or the algorithm not ready
};

ErrorCode ContinuousRun::refuse_master() {
    return master_leads_ ? answer_master(MAIN_ERROR, PROCESS_SOURCE) : no_error();
}

ContinuousRun::Next ContinuousRun::start(ErrorCode& result) {
    TaskChannel& c = task_channel;
    // Refused before anything is marked as running: the done flag stays as it was.
    if (sensors_ > 1) {
        result = fail(__LINE__, "too many continuous synchronous points");
        if (const ErrorCode error = refuse_master()) {
            result = error;
        }
        return Next::Return;
    }
    const std::int32_t start_word = Locked<SRShare>(c.sr)->start_word;
    prepare_stream();
    // A frame signalled after the last stream's stop word belongs to no stream.
    ResetEvent(c.frame_notification);

    SensorSettings settings;
    const ErrorCode started =
        queue_sensor_instruction(c.sr, c.mn_to_sr, SR_CONTINUOUS_START, c.sr_to_mn, 0, start_word,
                                 point_, INFINITE, PROCESS_SOURCE);
    if (started == 0) {
        Locked<SRShare> sr(c.sr);
        settings.interrupt_delay = sr->interrupt_delay;
        settings.locator_byte_1 = sr->locator_byte_1;
        settings.locator_byte_2 = sr->locator_byte_2;
        settings.locator_word = sr->locator_word;
        settings.status = sr->status;
    }
    refused_ = true;
    result = MAIN_ERROR;
    if (started != 0 || settings.status != 0) {
        fail(__LINE__, "could not start sensor continuous mode");
        if (const ErrorCode error = refuse_master()) {
            result = error;
            return Next::Return;
        }
        if (const ErrorCode error = algorithm.notify([](ALShare& al) { al.result = START_FAILED; },
                                                     PROCESS_SOURCE, "can't set hMNtoAL")) {
            result = error;
            return Next::Return;
        }
        return Next::StopAlgorithm;
    }

    if (mode_ == CONT_3D) {
        // A delay the locator cannot take (negative included) is never passed on.
        const bool delay_valid =
            settings.interrupt_delay >= 0 && settings.interrupt_delay <= MAX_INTERRUPT_DELAY;
        std::int32_t locator = 0;
        if (delay_valid) {
            const Reply reply = c.lr.ask(
                [&settings](LRShare& lr) {
                    lr.instruction = LR_CONTINUOUS_START;
                    lr.sensor_byte_1 = settings.locator_byte_1;
                    lr.sensor_byte_2 = settings.locator_byte_2;
                    lr.sensor_word = settings.locator_word;
                    lr.interrupt_delay = settings.interrupt_delay;
                },
                LOCATOR);
            if (!reply) {
                result = reply.error;
                return Next::Return;
            }
            locator = reply.answer;
        }
        if (!delay_valid || locator != 0) {
            fail(__LINE__, "sensor interrupt delay time too large");
            if (const ErrorCode error = refuse_master()) {
                result = error;
                return Next::Return;
            }
            // The sensor did start: it is stopped.
            return Next::StopSensor;
        }
    }

    refused_ = false;
    result = 0;
    if (master_leads_) {
        if (const ErrorCode error = answer_master(0, mode_, PROCESS_SOURCE)) {
            result = error;
            return Next::Return;
        }
    }
    // The running mark is the one write into a block without its lock.
    __atomic_store_n(&c.lr.block->instruction, LR_CONTINUOUS_RUNNING, __ATOMIC_RELEASE);
    return Next::Frames;
}

ContinuousRun::Next ContinuousRun::frames(ErrorCode& result) {
    TaskChannel& c = task_channel;
    // The master's event is waited on with the frames, so that its stop is seen whether
    // or not frames come; a frame signalled with it is forwarded first.
    const HANDLE events[] = {c.frame_notification, c.ms.reply};
    for (;;) {
        bool frame = false;
        if (!master.kept()) {
            const DWORD signalled = WaitForMultipleObjects(2, events, FALSE, INFINITE);
            if (signalled != WAIT_OBJECT_0 && signalled != WAIT_OBJECT_0 + 1) {
                result = fail(__LINE__, "error waiting on hSRtoMN");
                return Next::Return;
            }
            frame = signalled == WAIT_OBJECT_0;
        }
        MSShare stop;
        bool instructed = !frame;
        if (frame) {
            if (SetEvent(c.mn_sensor_to_al) == FALSE) {
                result = fail(__LINE__, "can't set hMNSENSORtoAL");
                return Next::Return;
            }
            const std::int32_t algorithm =
                c.al.read([](const ALShare& al) { return al.result; });
            if (algorithm == NO_MORE_DATA) {
                more_frames_ = false;
            } else if (algorithm != 0) {
                // The stream ends like any other end, and the run fails.
                fail(__LINE__, "algorithm not ready for data");
                refused_ = true;
                result = MAIN_ERROR;
                return Next::StopLocator;
            }
            instructed = next_master_instruction(stop, 0) == MasterWait::Instruction;
        } else {
            instructed = take_master_instruction(stop);
        }
        if (instructed) {
            // The status comes with the instruction: the answer overwrites it.
            if (stop.instruction == MS_END || stop.instruction == MS_STOP) {
                if (const ErrorCode error = answer_master(0, PROCESS_SOURCE)) {
                    result = error;
                    return Next::Return;
                }
                if (stop.instruction == MS_STOP) {
                    Sleep(0);
                }
                master_status_ = stop.result;
                master_stop_pending_ = false;
                return Next::StopLocator;
            }
            if (const ErrorCode error = answer_master_stop(stop.instruction)) {
                result = error;
                return Next::Return;
            }
        }
        if (!more_frames_) {
            return Next::StopLocator;
        }
    }
}

ErrorCode ContinuousRun::stop(Next from, ErrorCode result) {
    TaskChannel& c = task_channel;
    if (from == Next::StopLocator && mode_ == CONT_3D) {
        const Reply reply =
            c.lr.ask([](LRShare& lr) { lr.instruction = LR_CONTINUOUS_STOP; }, LOCATOR);
        if (!reply) {
            return reply.error;
        }
        if (reply.answer != 0) {
            fail(__LINE__, "could not take Locator task out of continuous mode");
        }
    }
    if (from == Next::StopLocator || from == Next::StopSensor) {
        Locked<SRShare> sr(c.sr);
        // The sensor's status becomes the result of a run that was not refused.
        if (!refused_) {
            result = sr->status;
        }
        sr->stop_word = NO_MORE_DATA;
    }
    c.al.write([](ALShare& al) { al.continuous_done = 1; });
    if (SetEvent(c.mn_sensor_to_al) == FALSE) {
        return fail(__LINE__, "can't set hMNSENSORtoAL");
    }
    if (!master_leads_) {
        return result;
    }
    // A run that the algorithm task was not ready for takes the master's stop as well,
    // and still fails.
    if (master_stop_pending_) {
        MSShare stop;
        if (next_master_instruction(stop) != MasterWait::Instruction) {
            return fail(__LINE__, "error waiting on return event");
        }
        if (const ErrorCode error = answer_master_stop(stop.instruction)) {
            return error;
        }
        return refused_ ? result : stop.result;
    }
    for (std::int32_t k = 0; k < sensors_; ++k) {
        const Reply reply =
            ask_algorithm([](ALShare& al) { al.result = NO_MORE_DATA; },
                          {PROCESS_SOURCE, "can't set hMNtoAL", "error waiting on hALtoMN"});
        if (!reply) {
            return reply.error;
        }
        if (reply.answer != 0) {
            return fail(__LINE__, "algorithm not ready for data");
        }
    }
    return master_status_;
}

ErrorCode ContinuousRun::run() {
    ErrorCode result = 0;
    Next next = start(result);
    if (next == Next::Frames) {
        next = frames(result);
    }
    if (next == Next::Return) {
        return result;
    }
    return stop(next, result);
}

}  // namespace

void prepare_stream() {
    TaskChannel& c = task_channel;
    ResetEvent(c.mn_sensor_to_al);
    c.al.write([](ALShare& al) { al.continuous_done = 0; });
}

ErrorCode single_frame_acquisition(std::int32_t acquisitionMode, std::int32_t model,
                                   std::int32_t point, std::int32_t /*parameter*/,
                                   std::int32_t matchingSensors) {
    TaskChannel& c = task_channel;
    if (matchingSensors > 1) {
        return fail(__LINE__, "too many single synchronous points");
    }
    const bool acquired = acquire_single_image(model, point) == 0;
    if (!acquired) {
        fail(__LINE__, "unable to acquire data");
    }
    const bool with_locator = acquisitionMode == SNGL_3D;
    if (with_locator) {
        const Reply reply = c.lr.ask(
            [](LRShare& lr) {
                lr.instruction = LR_SINGLE_FRAME;
                lr.interrupt_delay = 0;
            },
            LOCATOR);
        if (!reply) {
            return reply.error;
        }
        if (reply.answer != 0) {
            fail(__LINE__, "did not successfully receive locator data");
        }
    }
    if (acquired && queue_sensor_instruction(c.sr, c.mn_to_sr, SR_SINGLE_SCAN, c.sr_to_mn, 0, 0, 0,
                                             INFINITE, PROCESS_SOURCE) != 0) {
        fail(__LINE__, "did not successfully receive sensor scan");
    }
    if (with_locator) {
        if (const ErrorCode error = serve_data_request(AL_REQUEST_LOCATOR_DATA)) {
            return error;
        }
    }
    return serve_data_request(AL_REQUEST_SCAN);
}

ErrorCode continuous_acquisition(bool masterLeads, std::int32_t acquisitionMode,
                                 std::int32_t /*model*/, std::int32_t point,
                                 std::int32_t /*parameter*/, std::int32_t matchingSensors) {
    ContinuousRun run(masterLeads, acquisitionMode, point, matchingSensors);
    return run.run();
}
