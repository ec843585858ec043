/*
 * Tests queue_sensor_instruction against a sensor block that holds a ring of instruction slots, a
 * request event that tells the sensor there is work, and a reply event the sensor sets when it is
 * done. Each test builds a QueueFixture, which creates the host's ERShare, the block and both
 * events. Some tests then play the sensor task on a thread of their own, using complete or
 * complete_entries. The tests check the index arithmetic, the refusals (code 3005) and whether
 * they are reported, the waiting for the caller's own slot, and where and when each report is
 * written.
 */
#include "SensorQueue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "CellHost.h"
#include "CellTask.h"
#include "InstructionQueue.h"
#include "win32_control.h"

namespace {

// A sensor block with the queue's two events, and the host's ERShare for the reports.
struct QueueFixture {
    // The ERShare is created before the block so that any refusal has somewhere to be reported;
    // lastError reads it back.
    QueueFixture() {
        host.createERShare();
        block = static_cast<SRShare*>(win32ctl::createBlock(SRSHARE_BLOCK_NAME, sizeof(SRShare)));
        request = win32ctl::createEvent(MN_TO_SR);
        reply = win32ctl::createEvent(SR_TO_MN);
    }
    std::string lastError() const { return host.snapshot().lastError; }

    cellhost::CellHost host;
    SRShare* block = nullptr;
    HANDLE request = nullptr;
    HANDLE reply = nullptr;
};

// Completes the entry in `slot` with `result` and sets the reply event.
void complete(QueueFixture& f, int slot, std::int32_t result) {
    {
        // The block stays locked only while the slot and read_index change. It is released before
        // SetEvent, so the woken caller can lock the block to check its slot.
        Locked<SRShare> block(f.block);
        block->queue.slots[slot].result = result;
        block->queue.slots[slot].done = 1;
        // The read index moves past the completed slot, as the sensor does once it takes an entry;
        // slot 7 wraps to 0.
        block->read_index = (slot + 1) % SENSOR_QUEUE_SLOTS;
    }
    SetEvent(f.reply);
}

}  // namespace

// Slot 7 starts with a stale result 99 and done 1, and both are cleared when it is filled. With no
// reply event and a timeout of 0, the call returns 0 once the request is set, and write_index
// wraps from 7 to 0.
TEST(queue_sensor_instruction, FillsTheSlotAndReturnsAtOnceWithoutReplyEvent) {
    QueueFixture f;
    f.block->write_index = 7;
    f.block->read_index = 3;
    f.block->queue.slots[7].result = 99;
    f.block->queue.slots[7].done = 1;
    EXPECT_EQ(
        queue_sensor_instruction(f.block, f.request, SR_SINGLE_SCAN, nullptr, 1, 2, 3, 0, "main"),
        0);
    const SensorInstruction& entry = f.block->queue.slots[7];
    EXPECT_EQ(entry.instruction, SR_SINGLE_SCAN);
    EXPECT_EQ(entry.result, 0);
    EXPECT_EQ(entry.done, 0);
    EXPECT_EQ(entry.argument_1, 1);
    EXPECT_EQ(entry.argument_2, 2);
    EXPECT_EQ(entry.argument_3, 3);
    EXPECT_EQ(f.block->write_index, 0);  // wrapped
    EXPECT_EQ(win32ctl::counts(MN_TO_SR).sets, 1);
}

// Starting empty (write 0, read 0), seven entries bring write_index to 7. An eighth would make (7
// + 1) % 8 = 0 equal to read_index, so one slot always stays empty and the call is refused.
TEST(queue_sensor_instruction, FullQueueIsAnOverrunAndStaysUnchanged) {
    QueueFixture f;
    for (int k = 0; k < 7; ++k) {
        ASSERT_EQ(queue_sensor_instruction(f.block, f.request, PING, nullptr, k, 0, 0, 0, "main"),
                  0);
    }
    const SensorInstructionQueue before = f.block->queue;
    EXPECT_EQ(f.block->write_index, 7);
    EXPECT_EQ(
        queue_sensor_instruction(f.block, f.request, SR_TERMINATE, nullptr, 0, 0, 0, 0, "main"),
        3005);
    EXPECT_NE(f.lastError().find("ERROR - Main error (sensor instruction queue overrun)"),
              std::string::npos);
    EXPECT_EQ(f.block->write_index, 7);
    // A refused entry leaves every slot unchanged and sets no request event.
    EXPECT_EQ(std::memcmp(&f.block->queue, &before, sizeof before), 0);
    EXPECT_EQ(win32ctl::counts(MN_TO_SR).sets, 7);
}

TEST(queue_sensor_instruction, IndexesOutOfRangeAreRefused) {
    // Only 0 to 7 is accepted for either index; a refused index sets no request.
    const std::int32_t indexes[][2] = {{8, 0}, {-1, 0}, {0, 8}, {0, -7}};  // {write, read}
    for (const auto& index : indexes) {
        QueueFixture f;
        f.block->write_index = index[0];
        f.block->read_index = index[1];
        EXPECT_EQ(queue_sensor_instruction(f.block, f.request, SR_SINGLE_SCAN, nullptr, 0, 0, 0, 0,
                                           "main"),
                  3005);
        EXPECT_NE(f.lastError().find("(sensor instruction queue index out of range)"),
                  std::string::npos);
        EXPECT_EQ(win32ctl::counts(MN_TO_SR).sets, 0);
    }
}

TEST(queue_sensor_instruction, WaitsAgainWhenTheSignalWasForAnotherEntry) {
    QueueFixture f;
    f.block->write_index = 2;
    f.block->read_index = 1;  // slot 1 is still pending
    // The first reply is for slot 1, not slot 2, so the caller finds its own slot not done and
    // waits on the reply event again.
    std::thread sensor([&f] {
        WaitForSingleObject(f.request, 5000);
        complete(f, 1, 0);  // the earlier entry: our slot stays not done
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        complete(f, 2, 77);
    });
    EXPECT_EQ(queue_sensor_instruction(f.block, f.request, SR_SINGLE_SCAN, f.reply, 0, 0, 0, 2000,
                                       "main"),
              77);
    sensor.join();
    // Two satisfied waits show that the caller woke once for each reply before it returned the 77
    // of its own slot.
    EXPECT_EQ(win32ctl::counts(SR_TO_MN).satisfied, 2);
}

TEST(queue_sensor_instruction, TimedOutOrFailedWaitIs3005WithoutAReport) {
    QueueFixture f;
    // With no sensor thread, the 20 ms wait times out; the next call's wait is made to fail. Both
    // give 3005 and leave no report.
    EXPECT_EQ(
        queue_sensor_instruction(f.block, f.request, SR_SINGLE_SCAN, f.reply, 0, 0, 0, 20, "main"),
        3005);
    win32ctl::failNext(win32ctl::Operation::Wait, SR_TO_MN);
    EXPECT_EQ(
        queue_sensor_instruction(f.block, f.request, SR_SINGLE_SCAN, f.reply, 0, 0, 0, 20, "main"),
        3005);
    EXPECT_EQ(f.lastError(), "");
}

TEST(queue_sensor_instruction, FailedSetIsReported) {
    QueueFixture f;
    win32ctl::failNext(win32ctl::Operation::Set, MN_TO_SR);
    EXPECT_EQ(
        queue_sensor_instruction(f.block, f.request, SR_SINGLE_SCAN, f.reply, 0, 0, 0, 20, "main"),
        3005);
    EXPECT_NE(f.lastError().find("(unable to set sensor instruction)"), std::string::npos);
}

TEST(queue_sensor_instruction, StatusLeftByAnEarlierRefusalIsResetWithTheRequest) {
    QueueFixture f;
    // The status 3009 stands for a refusal from an earlier start, and it must not leak into this
    // request's result.
    f.block->status = 3009;  // an earlier start that the sensor refused
    // The sensor as a real task is: it blocks on its event, takes the entries after it
    // wakes, and writes no status for a start that succeeded.
    std::thread sensor([&f] {
        ASSERT_EQ(WaitForSingleObject(f.request, 5000), WAIT_OBJECT_0);
        {
            Locked<SRShare> block(f.block);
            complete_entries(*block, [](const SensorInstruction&) { return 0; });
        }
        SetEvent(f.reply);
    });
    EXPECT_EQ(queue_sensor_instruction(f.block, f.request, SR_CONTINUOUS_START, f.reply, 0, 5, 1,
                                       INFINITE, "process"),
              0);
    sensor.join();
    EXPECT_EQ(Locked<SRShare>(f.block)->status, 0);
}

TEST(queue_sensor_instruction, ReportsOnceTheLockIsLeftAtTheCallersLineAndSource) {
    struct Case {
        const char* name;
        std::int32_t writeIndex;
        std::int32_t readIndex;
        bool setFails;
        const char* detail;
    };
    // Write 3 and read 4 are full because (3 + 1) % 8 = 4, the read index.
    const Case cases[] = {
        {"full queue", 3, 4, false, "sensor instruction queue overrun"},
        {"write index out of range", 8, 0, false, "sensor instruction queue index out of range"},
        {"request event fails", 0, 0, true, "unable to set sensor instruction"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QueueFixture f;
        f.block->write_index = k.writeIndex;
        f.block->read_index = k.readIndex;
        if (k.setFails) {
            win32ctl::failNext(win32ctl::Operation::Set, MN_TO_SR);
        }
        ERShare& er = f.host.erShare();
        bool sensorLockFree = false;
        int line = 0;
        {
            // The report waits for the ERShare lock, held here; meanwhile the sensor
            // block must be free for the sensor task.
            EnterCriticalSection(&er.lock);
            std::thread caller([&f, &line] {
                // The line recorded is that of the call below, so the expected report can name it.
                line = __LINE__ + 1;
                queue_sensor_instruction(f.block, f.request, SR_SINGLE_SCAN, nullptr, 0, 0, 0, 0,
                                         "process");
            });
            // The caller is in its report once it waits for the ERShare lock.
            while (__atomic_load_n(&er.lock.LockWord, __ATOMIC_ACQUIRE) < 2) {
                std::this_thread::yield();
            }
            // The sensor lock is tried from another thread while the caller is still stuck in its
            // report. Success shows the call released the block before it began reporting.
            std::thread([&f, &sensorLockFree] {
                sensorLockFree = TryEnterCriticalSection(&f.block->lock) != FALSE;
                if (sensorLockFree) {
                    LeaveCriticalSection(&f.block->lock);
                }
            }).join();
            LeaveCriticalSection(&er.lock);
            caller.join();
        }
        EXPECT_TRUE(sensorLockFree);
        char expected[160];
        // The report starts with the source name given to the call and the caller's line padded to
        // four places, for example "process:  489".
        std::snprintf(expected, sizeof expected, "process:%4d ERROR - Main error (%s)", line,
                      k.detail);
        EXPECT_NE(f.lastError().find(expected), std::string::npos) << f.lastError();
    }
}
