/*
 * Tests single- and continuous-frame acquisition and the driver lookup by running the whole main
 * library in a simulated cell. Scripted peers stand in for the algorithm, master-communication and
 * locator tasks, while fake database, sensor and driver objects answer the rest. Each test builds
 * a one-point model and lets the algorithm script ask for that point. After shutdown it checks the
 * journal of instruction codes each peer received, the logged errors, the driver's acquisitions
 * and how often the sensor-to-algorithm event was set. The helper run starts the peers before
 * main, waits for main to return and then joins the peers, so each check sees a finished cell.
 */
#include "Acquisition.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Cell.h"
#include "CellTask.h"
#include "win32_control.h"

using namespace cellpeers;
using namespace std::chrono_literals;

namespace {

using Codes = std::vector<std::int32_t>;

// These numbers are compared against the driver's acquisition list and the words in the journal.
constexpr std::int32_t MODEL_NUMBER = 4;
constexpr std::int32_t POINT_NUMBER = 17;
constexpr std::int32_t PARAMETER = 55;
// A non-zero sensor status, used where a status is left in the sensor block or raised during a
// stream.
constexpr std::int32_t SENSOR_ERROR_STATUS = 3009;

// A model with one phase whose only point is `point`; the last field of a TestPoint is the
// matching-sensor count, which the refusal tests raise to 2.
TestModel model_with(TestPoint point) {
    TestModel model;
    model.number = MODEL_NUMBER;
    model.phase_points = {point.number};
    model.points = {point};
    return model;
}

// Runs a cell in which the algorithm task does `body` between its start-up and its
// shut-down.
void run(Cell& cell, const std::function<void(AlgorithmPeer&)>& body,
         std::map<std::int32_t, std::int32_t> locatorResults = {}) {
    // The algorithm script always starts up first and shuts down last, whatever `body` does, so
    // main's start-up and stop_tasks run in every test.
    cell.al.start([body](AlgorithmPeer& al) {
        start_up(al);
        body(al);
        shut_down(al);
    });
    cell.ms.start([](MasterPeer& ms) { serve_until_terminated(ms); });
    cell.lr.start(
        [locatorResults](LocatorPeer& lr) { serve_until_terminated(lr, locatorResults); });
    // Main is started only after the three peer threads have been started.
    cell.startMain();
    ASSERT_TRUE(cell.waitMain());
    cell.joinPeers();
    EXPECT_EQ(cell.peerFailures(), "");
}

Codes without_start_up(Codes codes) {
    // start_locator and start_master each send PING and then their initialisation instruction, so
    // dropping two codes leaves only what the test itself caused.
    codes.erase(codes.begin(), codes.begin() + 2);  // the alive check and the initialisation
    return codes;
}

}  // namespace

// A 2D single frame calls the driver once with the model and point, asks the sensor for one scan,
// and sends the locator nothing but its terminate.
TEST(single_frame_acquisition, TwoDimensionalFrameUsesDriverAndScanOnly) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with({POINT_NUMBER, SNGL_2D, 0, 1})};
    run(cell, [](AlgorithmPeer& al) {
        const ALShare data =
            ask_for_point(al, AL_ACQUIRE_SINGLE, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
        EXPECT_EQ(data.point.acquisition_mode, SNGL_2D);
        take_single_frame(al, false);
    });
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    EXPECT_EQ(cell.driver->acquisitions(),
              (std::vector<std::pair<int, int>>{{MODEL_NUMBER, POINT_NUMBER}}));
    // PING comes from start_sensor and SR_TERMINATE from stop_tasks; only the scan between them
    // belongs to the frame.
    EXPECT_EQ(cell.journal.codes("SR"), (Codes{PING, SR_SINGLE_SCAN, SR_TERMINATE}));
    EXPECT_EQ(without_start_up(cell.journal.codes("LR")), (Codes{LR_TERMINATE}));
    // A point that the algorithm task asked for gets no notice of the master side.
    EXPECT_EQ(without_start_up(cell.journal.codes("MS")), (Codes{MS_TERMINATE}));
}

TEST(single_frame_acquisition, ThreeDimensionalFrameAsksTheLocatorFirst) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with({POINT_NUMBER, SNGL_3D, 0, 1})};
    // A non-zero delay in the locator block, so the test can check that the instruction's first
    // word stays 0 rather than taking this value.
    cell.objects.lr->interrupt_delay = 9;
    run(cell, [](AlgorithmPeer& al) {
        ask_for_point(al, AL_ACQUIRE_SINGLE, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
        take_single_frame(al, true);
    });
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    const std::vector<Entry> lr = cell.journal.of("LR");
    ASSERT_EQ(lr.size(), 4u);
    // Entries 0 and 1 are start-up, so the frame's instruction is the third.
    EXPECT_EQ(lr[2].code, LR_SINGLE_FRAME);
    EXPECT_EQ(lr[2].words[0], 0);  // the interrupt delay
    EXPECT_EQ(cell.journal.codes("SR"), (Codes{PING, SR_SINGLE_SCAN, SR_TERMINATE}));
}

// The scan is requested before the locator data of a 3D frame. Main logs the out-of-sequence
// request and the failed acquisition but still answers, and the point ends normally because a
// failed single frame is only logged.
TEST(single_frame_acquisition, ScanRequestedBeforeTheLocatorDataIsOutOfSequence) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with({POINT_NUMBER, SNGL_3D, 0, 1})};
    run(cell, [](AlgorithmPeer& al) {
        ask_for_point(al, AL_ACQUIRE_SINGLE, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
        al.send(AL_REQUEST_SCAN);
        al.receive();  // still let go on
        al.signal();   // finished with the point: the single run returned 0
    });
    EXPECT_TRUE(cell.logged("process:"));
    EXPECT_TRUE(cell.logged("(algorithm data request out of sequence)"));
    EXPECT_TRUE(
        cell.logged("(error in single_frame_acquisition while processing Model #4 Point #17)"));
    EXPECT_EQ(cell.errors().size(), 2u);
}

// Each case fails one source of a 3D frame. The failure gives exactly one error and the frame
// still runs, except that a failed driver call leaves the sensor without its scan.
TEST(single_frame_acquisition, FailuresOfOneSourceAreLoggedAndTheFrameGoesOn) {
    struct Case {
        const char* what;
        int driverResult;
        std::int32_t locatorResult;
        std::int32_t scanResult;
        const char* message;
        Codes sensor;
    };
    const Case cases[] = {
        {"driver", 1, 0, 0, "(unable to acquire data)", {PING, SR_TERMINATE}},  // no scan
        {"locator",
         0,
         3007,
         0,
         "(did not successfully receive locator data)",
         {PING, SR_SINGLE_SCAN, SR_TERMINATE}},
        {"scan",
         0,
         0,
         3009,
         "(did not successfully receive sensor scan)",
         {PING, SR_SINGLE_SCAN, SR_TERMINATE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {model_with({POINT_NUMBER, SNGL_3D, 0, 1})};
        cell.driver->setAcquireResult(c.driverResult);
        cell.sensor.resultOf[SR_SINGLE_SCAN] = c.scanResult;
        // The last argument maps LR_SINGLE_FRAME to the result the scripted locator answers with.
        run(cell,
            [](AlgorithmPeer& al) {
                ask_for_point(al, AL_ACQUIRE_SINGLE, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
                take_single_frame(al, true);  // the requests are still served
            },
            {{LR_SINGLE_FRAME, c.locatorResult}});
        EXPECT_EQ(cell.errors().size(), 1u);
        EXPECT_TRUE(cell.logged(c.message));
        EXPECT_EQ(cell.journal.codes("SR"), c.sensor);
        EXPECT_EQ(cell.driver->acquisitions().size(), 1u);
    }
}

// The locator's answer is its result word as it left it: a second frame answered by the
// event alone after a refused first one is refused too. (Before, a locator that set its
// event twice for one answer was tested here; a task sets it once.)
TEST(single_frame_acquisition, LocatorAnswerIsTheWordAsItLeftIt) {
    struct Case {
        const char* second;
        bool writes;
        int refusals;
    };
    // The second frame is answered either with a written 0 or by setting the event alone; in the
    // second case the 3007 of the first answer is still in the word and counts as a second
    // refusal.
    const Case cases[] = {{"written 0", true, 1}, {"by the event alone", false, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.second);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {model_with({POINT_NUMBER, SNGL_3D, 0, 1})};
        cell.al.start([](AlgorithmPeer& al) {
            start_up(al);
            for (int frame = 0; frame < 2; ++frame) {
                ask_for_point(al, AL_ACQUIRE_SINGLE, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
                take_single_frame(al, true);
            }
            shut_down(al);
        });
        cell.ms.start([](MasterPeer& ms) { serve_until_terminated(ms); });
        cell.lr.start([&k](LocatorPeer& lr) {
            start_up(lr);
            lr.expect(LR_SINGLE_FRAME);
            lr.answer(3007);  // the first frame is refused
            lr.expect(LR_SINGLE_FRAME);
            if (k.writes) {
                lr.answer(0);
            } else {
                lr.signal();
            }
            // After the scripted frames, every instruction is answered 0 until LR_TERMINATE, so
            // stop_tasks can finish.
            for (;;) {
                const LRShare block = lr.receive();
                lr.answer(0);
                if (block.instruction == LR_TERMINATE) {
                    return;
                }
            }
        });
        cell.startMain();
        ASSERT_TRUE(cell.waitMain());
        cell.joinPeers();
        EXPECT_EQ(cell.peerFailures(), "");
        EXPECT_EQ(cell.loggedCount("(did not successfully receive locator data)"), k.refusals);
        EXPECT_EQ(cell.errors().size(), static_cast<std::size_t>(k.refusals));
    }
}

// Two matching sensors make main refuse a single frame before the driver or the sensor is asked;
// the algorithm script still signals the end of the point.
TEST(single_frame_acquisition, MoreThanOneMatchingSensorIsRefused) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with({POINT_NUMBER, SNGL_2D, 0, 2})};
    run(cell, [](AlgorithmPeer& al) {
        ask_for_point(al, AL_ACQUIRE_SINGLE, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
        al.signal();  // finished with the point
    });
    EXPECT_TRUE(cell.logged("(too many single synchronous points)"));
    EXPECT_TRUE(cell.driver->acquisitions().empty());
    EXPECT_EQ(cell.journal.codes("SR"), (Codes{PING, SR_TERMINATE}));
}

// With no driver at start-up, the lookup fails once and is logged. Because a failed lookup is not
// cached, the driver created in the algorithm script is found at the first acquisition.
TEST(acquire_single_image, DriverMissingAtStartUpIsLookedUpAgain) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.driver.reset();
    cell.db.models = {model_with({POINT_NUMBER, SNGL_2D, 0, 1})};
    run(cell, [&cell](AlgorithmPeer& al) {
        cell.driver = std::make_unique<FakeDriver>();
        ask_for_point(al, AL_ACQUIRE_SINGLE, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
        take_single_frame(al, false);
    });
    EXPECT_EQ(cell.loggedCount("(GetModuleHandle() failed for sensor dll.)"), 1);  // start-up
    EXPECT_EQ(cell.driver->acquisitions(),
              (std::vector<std::pair<int, int>>{{MODEL_NUMBER, POINT_NUMBER}}));
    EXPECT_FALSE(cell.logged("(unable to acquire data)"));
}

// The sensor offers five frames, and the algorithm leaves NO_MORE_DATA when frame stopAtFrame
// comes. That frame is the last one forwarded: 1 and 3 for the two cases.
TEST(continuous_acquisition, AlgorithmEndsTheFramesWithNoMoreData) {
    struct Case {
        int stopAtFrame;
        int forwarded;
    };
    const Case cases[] = {{1, 1}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAtFrame);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {model_with({POINT_NUMBER, CONT_2D, 0, 1})};
        // A recognisable start word, expected as the second word of SR_CONTINUOUS_START, after 0
        // and before the point number.
        cell.objects.sr->start_word = 0x5a5a;
        cell.sensor.frames = 5;
        cell.sensor.beforeFrame = [&cell, c](int frame) {
            if (frame == c.stopAtFrame) {
                leave_result(cell.al, NO_MORE_DATA);
            }
        };
        run(cell, [](AlgorithmPeer& al) {
            ask_for_point(al, AL_ACQUIRE_CONTINUOUS, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
            await_continuous_done(al);
            al.signal();  // finished with the point
        });
        EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
        // One signal per forwarded frame and one more at the stop.
        EXPECT_EQ(win32ctl::counts(MN_SENSOR_TO_AL).sets, c.forwarded + 1);
        const std::vector<Entry> sr = cell.journal.of("SR");
        ASSERT_EQ(sr.size(), 3u);
        EXPECT_EQ(sr[1].code, SR_CONTINUOUS_START);
        EXPECT_EQ(sr[1].words, (std::vector<std::int32_t>{0, 0x5a5a, POINT_NUMBER}));
        // The stop reaches the sensor block's stop word as the algorithm's NO_MORE_DATA.
        EXPECT_EQ(cell.objects.sr->stop_word, NO_MORE_DATA);
        EXPECT_EQ(cell.objects.al->continuous_done, 1);
        // CONT_2D: no locator instruction, but the running mark all the same.
        EXPECT_EQ(without_start_up(cell.journal.codes("LR")), (Codes{LR_TERMINATE}));
    }
}

// A 2D stream sends the locator no instruction, yet the locator block's instruction word reads
// LR_CONTINUOUS_RUNNING while the stream runs.
TEST(continuous_acquisition, RunningMarkIsWrittenForTwoDimensionsToo) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with({POINT_NUMBER, CONT_2D, 0, 1})};
    cell.sensor.frames = 1;
    cell.sensor.beforeFrame = [&cell](int) { leave_result(cell.al, NO_MORE_DATA); };
    std::int32_t mark = 0;
    run(cell, [&cell, &mark](AlgorithmPeer& al) {
        ask_for_point(al, AL_ACQUIRE_CONTINUOUS, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
        await_continuous_done(al);
        // Read after the stream has stopped but before the point is finished.
        mark = cell.lr.read().instruction;
        al.signal();
    });
    EXPECT_EQ(mark, LR_CONTINUOUS_RUNNING);
}

TEST(continuous_acquisition, ThreeDimensionsStartAndStopTheLocatorWithTheSensorSettings) {
    struct Case {
        std::int32_t interruptDelay;
        std::int32_t locatorStart;
        bool started;
    };
    // Delays 0 to 4 are accepted; outside that range main refuses before the locator is asked, and
    // a locator refusal stops the run after its start was journalled. Every refusal logs the same
    // delay message and leaves only the stop signal.
    const Case cases[] = {
        {4, 0, true},
        {5, 0, false},     // a delay above 4 is refused before the locator is asked
        {-1, 0, false},    // so is a negative one
        {2, 3007, false},  // the locator refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interruptDelay);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {model_with({POINT_NUMBER, CONT_3D, 0, 1})};
        cell.sensor.interruptDelay = c.interruptDelay;
        cell.sensor.locatorByte1 = 0x11;
        cell.sensor.locatorByte2 = 0x22;
        cell.sensor.locatorWord = 0x3333;
        cell.sensor.frames = 2;
        cell.sensor.beforeFrame = [&cell](int frame) {
            if (frame == 2) {
                leave_result(cell.al, NO_MORE_DATA);
            }
        };
        run(cell,
            [&c](AlgorithmPeer& al) {
                ask_for_point(al, AL_ACQUIRE_CONTINUOUS, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
                await_continuous_done(al);
                // A refused start fails the run: the loop waits for no end of the point
                // and serves the next instruction.
                if (c.started) {
                    al.signal();
                }
            },
            {{LR_CONTINUOUS_START, c.locatorStart}});
        EXPECT_FALSE(cell.logged("sent from Application task"));
        const Codes lr = without_start_up(cell.journal.codes("LR"));
        if (c.started) {
            EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
            EXPECT_EQ(lr, (Codes{LR_CONTINUOUS_START, LR_CONTINUOUS_STOP, LR_TERMINATE}));
            const Entry start = cell.journal.of("LR")[2];
            // The start carries the sensor's delay, the two locator bytes and the locator word, in
            // that order.
            EXPECT_EQ(start.words, (std::vector<std::int32_t>{4, 0x11, 0x22, 0x3333}));
            // Two frames and the stop.
            EXPECT_EQ(win32ctl::counts(MN_SENSOR_TO_AL).sets, 3);
        } else {
            EXPECT_TRUE(cell.logged("(sensor interrupt delay time too large)"));
            const bool delayRefused = c.interruptDelay > 4 || c.interruptDelay < 0;
            EXPECT_EQ(lr, delayRefused ? (Codes{LR_TERMINATE})
                                       : (Codes{LR_CONTINUOUS_START, LR_TERMINATE}));
            EXPECT_EQ(win32ctl::counts(MN_SENSOR_TO_AL).sets, 1);  // only the stop
            EXPECT_EQ(cell.objects.sr->stop_word, NO_MORE_DATA);
        }
    }
}

// A sensor that reports a status after its start makes main tell the algorithm START_FAILED; one
// event is set, and the stop word stays 0.
TEST(continuous_acquisition, SensorThatDoesNotStartGetsTheAlgorithmStartFailed) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with({POINT_NUMBER, CONT_2D, 0, 1})};
    cell.sensor.statusAfterStart = 3009;
    run(cell, [](AlgorithmPeer& al) {
        ask_for_point(al, AL_ACQUIRE_CONTINUOUS, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
        const ALShare failed = al.receive();
        EXPECT_EQ(failed.result, START_FAILED);
        await_continuous_done(al);
        // 3005 from the run: no wait for the algorithm task's end of the point.
    });
    EXPECT_TRUE(cell.logged("(could not start sensor continuous mode)"));
    EXPECT_EQ(win32ctl::counts(MN_SENSOR_TO_AL).sets, 1);
    EXPECT_EQ(cell.objects.sr->stop_word, 0);  // the sensor was never streaming
}

// The test fails if a status left by an earlier refusal is read as the answer to the new start:
// two frames must still be forwarded and the stream stopped normally.
TEST(continuous_acquisition, StatusLeftByAnEarlierRefusalDoesNotRefuseAStartThatSucceeded) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with({POINT_NUMBER, CONT_2D, 0, 1})};
    // An earlier start was refused; the sensor writes no status for one that succeeds.
    cell.objects.sr->status = SENSOR_ERROR_STATUS;
    cell.sensor.frames = 2;
    cell.sensor.beforeFrame = [&cell](int frame) {
        if (frame == 2) {
            leave_result(cell.al, NO_MORE_DATA);
        }
    };
    run(cell, [](AlgorithmPeer& al) {
        ask_for_point(al, AL_ACQUIRE_CONTINUOUS, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
        await_continuous_done(al);
        al.signal();  // finished with the point
    });
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    EXPECT_EQ(cell.sensor.framesSent(), 2);
    EXPECT_EQ(cell.objects.sr->stop_word, NO_MORE_DATA);
}

TEST(continuous_acquisition, AlgorithmNotReadyEndsTheStreamLikeAnyOtherEnd) {
    for (const std::int32_t mode : {CONT_2D, CONT_3D}) {
        SCOPED_TRACE(mode);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.db.models = {model_with({POINT_NUMBER, mode, 0, 1})};
        cell.sensor.frames = 3;
        // A result other than NO_MORE_DATA left by the algorithm ends the stream after one frame
        // in the same way: the sensor gets the stop word, the 3D locator its stop, and the sensor
        // task is not killed.
        cell.sensor.beforeFrame = [&cell](int) { leave_result(cell.al, 9); };
        run(cell, [](AlgorithmPeer& al) {
            ask_for_point(al, AL_ACQUIRE_CONTINUOUS, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
            await_continuous_done(al);
            // 3005 from the run: the next instruction is served at once.
        });
        EXPECT_TRUE(cell.logged("(algorithm not ready for data)"));
        EXPECT_FALSE(cell.logged("kill the sensor task"));
        EXPECT_EQ(cell.objects.al->continuous_done, 1);
        EXPECT_EQ(cell.objects.sr->stop_word, NO_MORE_DATA);
        EXPECT_EQ(win32ctl::counts(MN_SENSOR_TO_AL).sets, 2);  // the frame and the stop
        const Codes lr = without_start_up(cell.journal.codes("LR"));
        EXPECT_EQ(lr, mode == CONT_3D
                          ? (Codes{LR_CONTINUOUS_START, LR_CONTINUOUS_STOP, LR_TERMINATE})
                          : (Codes{LR_TERMINATE}));
    }
}

TEST(continuous_acquisition, SensorStatusAtTheStopIsTheResult) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with({POINT_NUMBER, CONT_2D, 0, 1})};
    cell.sensor.frames = 3;
    cell.sensor.beforeFrame = [&cell](int frame) {
        if (frame == 2) {
            // A status raised in the sensor block alongside the stop becomes the run's failure;
            // the two frames and the stop are still signalled.
            Locked<SRShare>(cell.objects.sr)->status = SENSOR_ERROR_STATUS;
            leave_result(cell.al, NO_MORE_DATA);
        }
    };
    run(cell, [](AlgorithmPeer& al) {
        ask_for_point(al, AL_ACQUIRE_CONTINUOUS, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
        await_continuous_done(al);
        // The run failed with the sensor's status: no wait for the end of the point.
    });
    EXPECT_FALSE(cell.logged("sent from Application task"));
    EXPECT_EQ(win32ctl::counts(MN_SENSOR_TO_AL).sets, 3);
}

// run_point calls prepare_stream only for one sensor or none, so the refused point leaves the
// stream state of the earlier run untouched.
TEST(continuous_acquisition, MoreThanOneMatchingSensorIsRefused) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with({POINT_NUMBER, CONT_2D, 0, 2})};
    cell.objects.al->continuous_done = 1;  // the end of an earlier acquisition
    run(cell, [](AlgorithmPeer& al) {
        ask_for_point(al, AL_ACQUIRE_CONTINUOUS, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
        std::this_thread::sleep_for(100ms);
    });
    EXPECT_TRUE(cell.logged("(too many continuous synchronous points)"));
    EXPECT_EQ(cell.journal.codes("SR"), (Codes{PING, SR_TERMINATE}));
    // Refused before the run was marked as running: the done flag still says stopped.
    EXPECT_EQ(cell.objects.al->continuous_done, 1);
}

TEST(continuous_acquisition, FrameSignalledAfterTheStopWordIsNeverForwarded) {
    constexpr int RUNS = 3;
    Cell cell(MAIN_LIBRARY_PATH);
    cell.db.models = {model_with({POINT_NUMBER, CONT_2D, 0, 1})};
    cell.sensor.frames = 3;
    // Each stream ends with one extra frame after the sensor sees the stop word; across three runs
    // it must never be forwarded, neither into its own run nor into the next.
    cell.sensor.frameAfterStop = true;  // one frame more once it sees the stop word
    cell.sensor.beforeFrame = [&cell](int frame) {
        if (frame == 2) {
            leave_result(cell.al, NO_MORE_DATA);
        }
    };
    run(cell, [&cell](AlgorithmPeer& al) {
        for (int k = 1; k <= RUNS; ++k) {
            ask_for_point(al, AL_ACQUIRE_CONTINUOUS, MODEL_NUMBER, POINT_NUMBER, PARAMETER);
            await_continuous_done(al);
            // The frame after the stop word is out before the next run starts.
            if (!poll_until([&cell, k] { return cell.sensor.streamsEnded() == k; })) {
                throw ScriptFailure("AL: the sensor sent no frame after the stop word");
            }
            al.signal();  // finished with the point
        }
    });
    // Two frames and the stop in each run.
    EXPECT_EQ(win32ctl::counts(MN_SENSOR_TO_AL).sets, 3 * RUNS);
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
}
