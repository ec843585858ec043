#include "Acquisition.h"

#include "ErrorReporter.h"
#include "SensorQueue.h"
#include "TaskChannel.h"
#include "VrdSensorApi.h"

namespace {

ErrorCode fail(int line, const char* message) {
    return report_error(MAIN_ERROR, PROCESS_SOURCE, line, "%s", message);
}

// Waits for the algorithm task's next data request and lets it go on; 3005 when the
// request is not `expected`.
ErrorCode serve_data_request(std::int32_t expected) {
    TaskChannel& c = task_channel;
    if (!await(c.al_to_mn)) {
        return fail(__LINE__, "error waiting on return event");
    }
    std::int32_t instruction = 0;
    {
        Locked<ALShare> al(c.al);
        instruction = al->instruction;
    }
    if (const ErrorCode error = acknowledge_algorithm(PROCESS_SOURCE)) {
        return error;
    }
    if (instruction != expected) {
        return fail(__LINE__, "algorithm data request out of sequence");
    }
    return no_error();
}

// Sends an instruction already written into LRShare and gives the locator's result.
ErrorCode exchange_with_locator(std::int32_t& result) {
    switch (exchange(task_channel.mn_to_lr, task_channel.lr_to_mn)) {
        case Exchange::SetFailed:
            return fail(__LINE__, "can't set MNtoLR");
        case Exchange::WaitFailed:
            return fail(__LINE__, "error waiting on LRtoMN");
        case Exchange::Done:
            break;
    }
    Locked<LRShare> lr(task_channel.lr);
    result = lr->result;
    return no_error();
}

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
    // Where the run goes after its start: the frames, a stop step, or straight back.
    enum class Next { Frames, StopLocator, StopSensor, StopAlgorithm, Return };

    Next start(ErrorCode& result);
    ErrorCode frames();
    ErrorCode stop(Next from, ErrorCode result);
    ErrorCode refuse_master();

    const bool master_leads_;
    const std::int32_t mode_;
    const std::int32_t point_;
    const std::int32_t sensors_;
    bool more_frames_ = true;
    bool master_stop_pending_ = true;
};

ErrorCode ContinuousRun::refuse_master() {
    return master_leads_ ? answer_master(MAIN_ERROR, PROCESS_SOURCE) : no_error();
}

ContinuousRun::Next ContinuousRun::start(ErrorCode& result) {
    TaskChannel& c = task_channel;
    std::int32_t start_word = 0;
    {
        Locked<SRShare> sr(c.sr);
        start_word = sr->start_word;
    }
    {
        Locked<ALShare> al(c.al);
        al->continuous_done = 0;
    }
    if (sensors_ > 1) {
        result = fail(__LINE__, "too many continuous synchronous points");
        if (const ErrorCode error = refuse_master()) {
            result = error;
        }
        return Next::Return;
    }
    SensorSettings settings;
    const ErrorCode started = queue_sensor_instruction(c.sr, c.mn_to_sr, SR_CONTINUOUS_START,
                                                       c.sr_to_mn, 0, start_word, point_, INFINITE);
    if (started == 0) {
        Locked<SRShare> sr(c.sr);
        settings.interrupt_delay = sr->interrupt_delay;
        settings.locator_byte_1 = sr->locator_byte_1;
        settings.locator_byte_2 = sr->locator_byte_2;
        settings.locator_word = sr->locator_word;
        settings.status = sr->status;
    }
    if (started != 0 || settings.status != 0) {
        fail(__LINE__, "could not start sensor continuous mode");
        if (const ErrorCode error = refuse_master()) {
            result = error;
            return Next::Return;
        }
        {
            Locked<ALShare> al(c.al);
            al->result = START_FAILED;
        }
        if (!signal(c.mn_to_al)) {
            result = fail(__LINE__, "can't set hMNtoAL");
            return Next::Return;
        }
        result = MAIN_ERROR;
        return Next::StopAlgorithm;
    }

    if (mode_ == CONT_3D) {
        std::int32_t locator = 0;
        if (settings.interrupt_delay <= MAX_INTERRUPT_DELAY) {
            {
                Locked<LRShare> lr(c.lr);
                lr->instruction = LR_CONTINUOUS_START;
                lr->sensor_byte_1 = settings.locator_byte_1;
                lr->sensor_byte_2 = settings.locator_byte_2;
                lr->sensor_word = settings.locator_word;
                lr->interrupt_delay = settings.interrupt_delay;
            }
            if (const ErrorCode error = exchange_with_locator(locator)) {
                result = error;
                return Next::Return;
            }
        }
        if (settings.interrupt_delay > MAX_INTERRUPT_DELAY || locator != 0) {
            fail(__LINE__, "sensor interrupt delay time too large");
            if (const ErrorCode error = refuse_master()) {
                result = error;
                return Next::Return;
            }
            return Next::StopSensor;
        }
    }

    if (master_leads_) {
        if (const ErrorCode error = answer_master(0, mode_, PROCESS_SOURCE)) {
            result = error;
            return Next::Return;
        }
    }
    // The running mark is the one write into a block without its lock.
    __atomic_store_n(&c.lr->instruction, LR_CONTINUOUS_RUNNING, __ATOMIC_RELEASE);
    return Next::Frames;
}

ErrorCode ContinuousRun::frames() {
    TaskChannel& c = task_channel;
    for (;;) {
        if (!await(c.frame_notification)) {
            return fail(__LINE__, "error waiting on hSRtoMN");
        }
        if (!signal(c.mn_sensor_to_al)) {
            return fail(__LINE__, "can't set hMNSENSORtoAL");
        }
        std::int32_t algorithm = 0;
        {
            Locked<ALShare> al(c.al);
            algorithm = al->result;
        }
        if (algorithm == NO_MORE_DATA) {
            more_frames_ = false;
        } else if (algorithm != 0) {
            return fail(__LINE__, "algorithm not ready for data");
        }
        if (WaitForSingleObject(c.ms_to_mn, 0) == WAIT_OBJECT_0) {
            std::int32_t instruction = 0;
            {
                Locked<MSShare> ms(c.ms);
                instruction = ms->instruction;
            }
            if (instruction == MS_END || instruction == MS_STOP) {
                if (const ErrorCode error = answer_master(0, PROCESS_SOURCE)) {
                    return error;
                }
                if (instruction == MS_STOP) {
                    Sleep(0);
                }
                master_stop_pending_ = false;
                break;
            }
            if (const ErrorCode error = answer_master_stop(instruction)) {
                return error;
            }
        }
        if (!more_frames_) {
            break;
        }
    }
    return no_error();
}

ErrorCode ContinuousRun::stop(Next from, ErrorCode result) {
    TaskChannel& c = task_channel;
    if (from == Next::StopLocator && mode_ == CONT_3D) {
        {
            Locked<LRShare> lr(c.lr);
            lr->instruction = LR_CONTINUOUS_STOP;
        }
        std::int32_t locator = 0;
        if (const ErrorCode error = exchange_with_locator(locator)) {
            return error;
        }
        if (locator != 0) {
            fail(__LINE__, "could not take Locator task out of continuous mode");
        }
    }
    if (from == Next::StopLocator || from == Next::StopSensor) {
        {
            Locked<SRShare> sr(c.sr);
            result = sr->status;
        }
        Locked<SRShare> sr(c.sr);
        sr->stop_word = NO_MORE_DATA;
    }
    {
        Locked<ALShare> al(c.al);
        al->continuous_done = 1;
    }
    if (!signal(c.mn_sensor_to_al)) {
        return fail(__LINE__, "can't set hMNSENSORtoAL");
    }
    if (!master_leads_) {
        return result;
    }
    if (master_stop_pending_) {
        if (!await(c.ms_to_mn)) {
            return fail(__LINE__, "error waiting on return event");
        }
        std::int32_t instruction = 0;
        std::int32_t status = 0;
        {
            Locked<MSShare> ms(c.ms);
            instruction = ms->instruction;
            status = ms->result;
        }
        if (const ErrorCode error = answer_master_stop(instruction)) {
            return error;
        }
        return status;
    }
    for (std::int32_t k = 0; k < sensors_; ++k) {
        {
            Locked<ALShare> al(c.al);
            al->result = NO_MORE_DATA;
        }
        if (!signal(c.mn_to_al)) {
            return fail(__LINE__, "can't set hMNtoAL");
        }
        if (!await(c.al_to_mn)) {
            return fail(__LINE__, "error waiting on hALtoMN");
        }
        std::int32_t algorithm = 0;
        {
            Locked<ALShare> al(c.al);
            algorithm = al->result;
        }
        if (algorithm != 0) {
            return fail(__LINE__, "algorithm not ready for data");
        }
    }
    Locked<MSShare> ms(c.ms);
    return ms->result;
}

ErrorCode ContinuousRun::run() {
    ErrorCode result = 0;
    const Next next = start(result);
    if (next == Next::Return) {
        return result;
    }
    if (next != Next::Frames) {
        return stop(next, result);
    }
    if (const ErrorCode error = frames()) {
        return error;
    }
    return stop(Next::StopLocator, result);
}

}  // namespace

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
        {
            Locked<LRShare> lr(c.lr);
            lr->instruction = LR_SINGLE_FRAME;
            lr->interrupt_delay = 0;
        }
        std::int32_t locator = 0;
        if (const ErrorCode error = exchange_with_locator(locator)) {
            return error;
        }
        if (locator != 0) {
            fail(__LINE__, "did not successfully receive locator data");
        }
    }
    if (acquired && queue_sensor_instruction(c.sr, c.mn_to_sr, SR_SINGLE_SCAN, c.sr_to_mn, 0, 0, 0,
                                             INFINITE) != 0) {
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
