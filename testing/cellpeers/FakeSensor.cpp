#include "FakeSensor.h"

#include <stdexcept>

#include "ALShare.h"
#include "CellTask.h"
#include "Locked.h"
#include "ScriptedPeer.h"
#include "win32_control.h"

namespace cellpeers {

FakeSensor::FakeSensor(SRShare* block, Journal& journal)
    : block_(block),
      journal_(journal),
      request_(OpenEvent(EVENT_ALL_ACCESS, FALSE, MN_TO_SR)),
      reply_(OpenEvent(EVENT_ALL_ACCESS, FALSE, SR_TO_MN)),
      frame_(OpenEvent(EVENT_ALL_ACCESS, FALSE, FRAME_NOTIFICATION)) {
    if (request_ == nullptr || reply_ == nullptr || frame_ == nullptr) {
        throw std::logic_error("cellpeers: the sensor task's events do not exist");
    }
}

FakeSensor::~FakeSensor() {
    stop();
    CloseHandle(request_);
    CloseHandle(reply_);
    CloseHandle(frame_);
}

void FakeSensor::start() {
    thread_ = std::thread([this] { serve(); });
}

void FakeSensor::stop() {
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void FakeSensor::serve() {
    while (!stopping_) {
        const DWORD signalled = WaitForSingleObject(request_, 20);
        if (signalled == WAIT_FAILED) {
            return;
        }
        if (signalled != WAIT_OBJECT_0 || !completes) {
            continue;
        }
        bool streaming = false;
        bool terminate = false;
        bool ping = false;
        {
            Locked<SRShare> locked(block_);
            while (block_->read_index != block_->write_index && block_->read_index >= 0 &&
                   block_->read_index < SENSOR_QUEUE_SLOTS) {
                SensorInstruction& entry = block_->queue.slots[block_->read_index];
                journal_.add(Entry{"SR",
                                   entry.instruction,
                                   {entry.argument_1, entry.argument_2, entry.argument_3}});
                const auto result = resultOf.find(entry.instruction);
                entry.result = result == resultOf.end() ? 0 : result->second;
                if (entry.instruction == SR_CONTINUOUS_START) {
                    block_->status = statusAfterStart;
                    block_->stop_word = 0;
                    block_->interrupt_delay = interruptDelay;
                    block_->locator_byte_1 = locatorByte1;
                    block_->locator_byte_2 = locatorByte2;
                    block_->locator_word = locatorWord;
                    streaming = entry.result == 0 && statusAfterStart == 0;
                }
                terminate = terminate || entry.instruction == SR_TERMINATE;
                ping = ping || entry.instruction == PING;
                entry.done = 1;
                block_->read_index = (block_->read_index + 1) % SENSOR_QUEUE_SLOTS;
            }
        }
        if (ping && pingDelay.count() > 0) {
            std::this_thread::sleep_for(pingDelay);
        }
        SetEvent(reply_);
        if (streaming) {
            stream();
        }
        if (terminate) {
            return;
        }
    }
}

void FakeSensor::stream() {
    const int base = win32ctl::counts(MN_SENSOR_TO_AL).sets;
    const auto stopped = [this] { return Locked<SRShare>(block_)->stop_word == NO_MORE_DATA; };
    const auto started = std::chrono::steady_clock::now();
    const auto finish = [this, started] {
        stream_time_ = std::chrono::steady_clock::now() - started;
    };
    // The main task is in its wait for the next frame: it is done with the last
    // one, the algorithm's result read included. It is the frame event's only
    // waiter.
    const auto mainAwaitsFrame = [] {
        const win32ctl::ObjectCounts c = win32ctl::counts(FRAME_NOTIFICATION);
        return c.waits > c.satisfied + c.timeouts + c.failures;
    };
    for (int k = 1; k <= frames && !stopping_; ++k) {
        if (beforeFrame) {
            // What the hook changes is for this frame, not for the one before.
            if (k > 1 && !poll_until([&] { return mainAwaitsFrame() || stopped(); })) {
                break;
            }
            beforeFrame(k);
        }
        SetEvent(frame_);
        ++frames_sent_;
        // One frame at a time: an auto-reset event would merge two sets.
        poll_until([&] { return win32ctl::counts(MN_SENSOR_TO_AL).sets >= base + k || stopped(); });
        if (stopped()) {
            finish();
            return;
        }
    }
    finish();
}

}  // namespace cellpeers
