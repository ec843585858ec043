#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <thread>

#include "Journal.h"
#include "Peer.h"
#include "SRShare.h"
#include "win32.h"

namespace cellpeers {

// The sensor task as the main task sees it: it completes the entries of the
// instruction queue in SRShare (journalled as "SR" with the words {argument 1, 2, 3}),
// sets SRtoMN after each, and after a successful SR_CONTINUOUS_START streams frames on
// FrameNotification, one at a time: the next frame only once the main task forwarded
// the last one to the algorithm task, until it wrote the stop word (or the frames ran
// out).
class FakeSensor {
  public:
    FakeSensor(SRShare* block, Journal& journal);
    ~FakeSensor();
    FakeSensor(const FakeSensor&) = delete;
    FakeSensor& operator=(const FakeSensor&) = delete;

    // Set before start().
    std::map<std::int32_t, std::int32_t> resultOf;  // instruction -> entry result; default 0
    std::chrono::milliseconds pingDelay{0};         // before the alive check is completed
    bool completes = true;                          // false: takes nothing from the queue
    // What the sensor side leaves in SRShare when it starts streaming.
    std::int32_t statusAfterStart = 0;
    std::int32_t interruptDelay = 0;
    std::uint8_t locatorByte1 = 0;
    std::uint8_t locatorByte2 = 0;
    std::int32_t locatorWord = 0;
    // Frames of a continuous acquisition, and what to do before frame k (from 1).
    int frames = 0;
    std::function<void(int)> beforeFrame;
    // A frame still in flight when the stop word came: once the sensor sees the stop
    // word, it signals one frame more (as its last, when the frames ran out before).
    bool frameAfterStop = false;

    void start();
    void stop();
    // Frames set on FrameNotification so far, and the time from the first frame to
    // the end of the last stream.
    int framesSent() const { return frames_sent_; }
    // Streams that have ended, their frame after the stop word included.
    int streamsEnded() const { return streams_ended_; }
    std::chrono::nanoseconds streamTime() const { return stream_time_; }

  private:
    void close_events();
    void serve();
    void stream();

    SRShare* block_;
    Journal& journal_;
    Peer<SRShare> sensor_;  // sets SRtoMN, waits for MNtoSR
    HANDLE frame_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> frames_sent_{0};
    std::atomic<int> streams_ended_{0};
    std::atomic<std::chrono::nanoseconds> stream_time_{std::chrono::nanoseconds(0)};
};

}  // namespace cellpeers
