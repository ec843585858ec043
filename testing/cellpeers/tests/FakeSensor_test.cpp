/*
 * Checks frameAfterStop with the test thread in the main task's place. It queues one continuous
 * start and waits for the reply. It forwards the single frame and then writes the stop word.
 * Exactly one extra frame should follow, and only when frameAfterStop is set.
 */
#include "FakeSensor.h"

#include <gtest/gtest.h>

#include "ALShare.h"
#include "CellHost.h"
#include "CellObjects.h"
#include "Locked.h"
#include "ScriptedPeer.h"

using namespace cellpeers;
using namespace std::chrono_literals;

namespace {

// The test thread plays the main task towards the sensor: it starts a stream of one
// frame, forwards that frame and writes the stop word.
struct SensorChannel {
    // Members are built in order: the host first, so the named events exist before FakeSensor and
    // the OpenEvent calls open them.
    cellhost::CellHost host;
    CellObjects objects;
    Journal journal;
    FakeSensor sensor{objects.sr, journal};
    HANDLE to_sr = OpenEvent(EVENT_ALL_ACCESS, FALSE, MN_TO_SR);
    HANDLE from_sr = OpenEvent(EVENT_ALL_ACCESS, FALSE, SR_TO_MN);
    HANDLE frame = OpenEvent(EVENT_ALL_ACCESS, FALSE, FRAME_NOTIFICATION);
    HANDLE forward = OpenEvent(EVENT_ALL_ACCESS, FALSE, MN_SENSOR_TO_AL);

    ~SensorChannel() {
        sensor.stop();
        for (HANDLE h : {to_sr, from_sr, frame, forward}) {
            CloseHandle(h);
        }
    }
    void start_stream() {
        {
            Locked<SRShare> sr(objects.sr);
            // The entry goes at write_index with done cleared, and the index advances modulo the
            // slot count so the sensor finds it pending.
            SensorInstruction& entry = sr->queue.slots[sr->write_index];
            entry.instruction = SR_CONTINUOUS_START;
            entry.done = 0;
            sr->write_index = (sr->write_index + 1) % SENSOR_QUEUE_SLOTS;
        }
        SetEvent(to_sr);
    }
    bool frame_came(std::chrono::milliseconds wait) {
        return WaitForSingleObject(frame, static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
    }
};

}  // namespace

TEST(FakeSensor, AFrameInFlightIsSignalledAfterTheStopWord) {
    // Each setting gets a fresh channel, so the counts start again from zero.
    for (bool inFlight : {false, true}) {
        SCOPED_TRACE(inFlight);
        SensorChannel channel;
        channel.sensor.frames = 1;
        channel.sensor.frameAfterStop = inFlight;
        channel.sensor.start();
        channel.start_stream();
        ASSERT_EQ(WaitForSingleObject(channel.from_sr, 5000), WAIT_OBJECT_0);
        ASSERT_TRUE(channel.frame_came(5000ms));
        // This one forward set brings the count to base + 1, which releases the sensor from frame
        // 1.
        SetEvent(channel.forward);
        // No frame before the stop word: the frames ran out.
        EXPECT_FALSE(channel.frame_came(100ms));
        Locked<SRShare>(channel.objects.sr)->stop_word = NO_MORE_DATA;
        EXPECT_EQ(channel.frame_came(1000ms), inFlight);
        // With inFlight, the one streamed frame plus the one after the stop word makes 2.
        EXPECT_EQ(channel.sensor.framesSent(), inFlight ? 2 : 1);
        // streamsEnded rises only after the last frame is set, so it is polled rather than read at
        // once.
        EXPECT_TRUE(poll_until([&channel] { return channel.sensor.streamsEnded() == 1; }));
    }
}
