/*
 * Plays the sensor task for the main task. A background thread waits on the main task's request
 * event. On each wake it completes the queued instruction entries in the shared block, journals
 * each one as "SR", and then sets the reply event once for the whole batch. After a continuous
 * start whose answer and status are both zero, the thread switches into stream(). It sets the
 * frame event one frame at a time, paced by how often the main task forwards a frame to the
 * algorithm task. The configuration fields must be set before start(). stop() joins the thread,
 * and only then are the three events closed.
 */
#include "FakeSensor.h"

#include <stdexcept>

#include "ALShare.h"
#include "CellTask.h"
#include "Handles.h"
#include "InstructionQueue.h"
#include "Locked.h"
#include "PeerKit.h"
#include "ScriptedPeer.h"
#include "win32_control.h"

namespace cellpeers {

FakeSensor::FakeSensor(SRShare* block, Journal& journal)
    : block_(block),
      journal_(journal),
      sensor_{block, OpenEvent(EVENT_ALL_ACCESS, FALSE, SR_TO_MN),
              OpenEvent(EVENT_ALL_ACCESS, FALSE, MN_TO_SR), &peerkit::report_failure},
      frame_(OpenEvent(EVENT_ALL_ACCESS, FALSE, FRAME_NOTIFICATION)) {
    // The events are opened by name, so they exist only once the host has created them. A throwing
    // constructor runs no destructor, so whichever handles did open are closed here first.
    if (sensor_.request == nullptr || sensor_.reply == nullptr || frame_ == nullptr) {
        close_events();
        throw std::logic_error("cellpeers: the sensor task's events do not exist");
    }
}

FakeSensor::~FakeSensor() {
    // Stopping first means the thread no longer touches the handles when they are closed. stop()
    // can take up to PEER_WAIT if a poll in stream() is running.
    stop();
    close_events();
}

void FakeSensor::close_events() {
    close_handle(sensor_.request);
    close_handle(sensor_.reply);
    close_handle(frame_);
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
        // The 20 ms limit makes the loop recheck stopping_ regularly even when the main task sends
        // nothing.
        const int woke = await_any(&sensor_, 1, 20);
        if (woke == WAIT_ERROR) {
            // A failed wait ends the thread for good.
            return;
        }
        // With completes false, a wake is consumed but the queue stays untouched and no reply is
        // set, so the main task gets no answer.
        if (woke == NO_PEER || !completes) {
            continue;
        }
        bool streaming = false;
        bool terminate = false;
        bool ping = false;
        // Every entry of one wake is completed under the block's lock, and the single signal below
        // answers them all.
        sensor_.write([&](SRShare& block) {
            complete_entries(block, [&](const SensorInstruction& entry) {
                journal_.add(Entry{"SR",
                                   entry.instruction,
                                   {entry.argument_1, entry.argument_2, entry.argument_3}});
                const auto result = resultOf.find(entry.instruction);
                // An instruction missing from resultOf completes with 0.
                const std::int32_t answer = result == resultOf.end() ? 0 : result->second;
                if (entry.instruction == SR_CONTINUOUS_START) {
                    // A start that succeeded leaves the status as the request left it.
                    if (statusAfterStart != 0) {
                        block.status = statusAfterStart;
                    }
                    block.stop_word = 0;
                    block.interrupt_delay = interruptDelay;
                    block.locator_byte_1 = locatorByte1;
                    block.locator_byte_2 = locatorByte2;
                    block.locator_word = locatorWord;
                    // Both must be zero. With resultOf[SR_CONTINUOUS_START] = 5, the entry
                    // completes with 5 and no frames follow. If one wake holds several starts, the
                    // last one decides.
                    streaming = answer == 0 && statusAfterStart == 0;
                }
                terminate = terminate || entry.instruction == SR_TERMINATE;
                ping = ping || entry.instruction == PING;
                return answer;
            });
        });
        // The sleep comes after the lock is released and before the reply, so the main task's
        // alive check waits that long for its answer.
        if (ping && pingDelay.count() > 0) {
            std::this_thread::sleep_for(pingDelay);
        }
        // The reply goes out before any frame, so the main task already holds its answer to the
        // start when the first frame arrives.
        sensor_.signal("FakeSensor", "can't set SRtoMN");
        if (streaming) {
            stream();
        }
        // A terminate in the same batch as a start ends the thread only after that stream has
        // finished.
        if (terminate) {
            return;
        }
    }
}

void FakeSensor::stream() {
    // Frame k counts as forwarded once the main task has set the forward event k times since the
    // stream began. For example, with base 3, frame 2 waits until the count reaches 5.
    const int base = win32ctl::counts(MN_SENSOR_TO_AL).sets;
    const auto stopped = [this] { return Locked<SRShare>(block_)->stop_word == NO_MORE_DATA; };
    const auto started = std::chrono::steady_clock::now();
    // With frameAfterStop, it waits (up to PEER_WAIT) for the stop word and then sends the one
    // extra frame. streams_ended_ is incremented in either case.
    const auto finish = [this, started, &stopped] {
        stream_time_ = std::chrono::steady_clock::now() - started;
        if (frameAfterStop && poll_until(stopped)) {
            ++frames_sent_;
            SetEvent(frame_);
        }
        ++streams_ended_;
    };
    // The main task is in its wait for the next frame: it is done with the last
    // one, the algorithm's result read included. It is the frame event's only
    // waiter.
    const auto mainAwaitsFrame = [] {
        const win32ctl::ObjectCounts c = win32ctl::counts(FRAME_NOTIFICATION);
        // A wait not yet ended by being satisfied, timing out or failing is still pending, so the
        // main task is blocked on the frame event.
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
        // The stop word ends the stream early, and the frames that are left are never sent.
        if (stopped()) {
            finish();
            return;
        }
    }
    // Reached when the frames ran out or stop() was called.
    finish();
}

}  // namespace cellpeers
