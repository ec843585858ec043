/*
 * Checks the main task's start-up and shut-down against scripted peer tasks. Each test builds a
 * Cell around the main library and may give the fake database models, delay a peer, or make one
 * Win32 call fail through win32ctl. Normal runs go through run_start_and_shut_down. Start-ups that
 * must fail use tolerant peers and then startMain, waitMain and joinPeers, in that order. The
 * checks read each peer's journal of instruction codes and argument words, the log, the error
 * list, and whether the start-up failure reached the host. They also compare the handle and view
 * counts left behind.
 */
#include "main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Cell.h"
#include "CellTask.h"
#include "win32_control.h"

using namespace cellpeers;
using namespace std::chrono_literals;

namespace {

using Codes = std::vector<std::int32_t>;

// A database status word, used to seed the database block with a stale answer before the main task
// starts.
constexpr std::int32_t DATABASE_ERROR_STATUS = 3006;

// Peers that answer whatever comes until the main task has returned, for start-ups
// that fail somewhere.
void script_tolerant_peers(Cell& cell) {
    // The lambdas hold the cell by reference, so every caller joins the peers before the cell goes
    // out of scope.
    cell.al.start([&cell](AlgorithmPeer& al) { respond_all(al, cell.main); });
    cell.ms.start([&cell](MasterPeer& ms) { respond_all(ms, cell.main); });
    cell.lr.start([&cell](LocatorPeer& lr) { respond_all(lr, cell.main); });
}

// Builds a model whose listed points are each single-frame 2D with one active sensor; phase_points
// repeats the same numbers in the same order.
TestModel model(std::int32_t number, std::int32_t phase, std::vector<std::int32_t> points) {
    TestModel result;
    result.number = number;
    result.phase_number = phase;
    result.phase_points = points;
    for (std::int32_t point : points) {
        result.points.push_back(TestPoint{point, SNGL_2D, 0, 1});
    }
    return result;
}

}  // namespace

TEST(MNmain, StartsEveryTaskInOrderAndShutsThemDown) {
    Cell cell(MAIN_LIBRARY_PATH);
    // Two models, so the start-up queries can be seen taking the first one: model 7, phase 3,
    // points 12 and 4.
    cell.db.models = {model(7, 3, {12, 4}), model(9, 0, {1})};
    // Counted before the run, so the host's own handles are not charged to the main task.
    std::map<std::string, int> handlesBefore;
    for (int k = 0; k < CELL_EVENT_COUNT; ++k) {
        handlesBefore[CELL_EVENTS[k]] = win32ctl::handleCount(CELL_EVENTS[k]);
    }
    handlesBefore[IRQ_LOCATOR_SEMAPHORE] = win32ctl::handleCount(IRQ_LOCATOR_SEMAPHORE);
    ASSERT_TRUE(run_start_and_shut_down(cell));

    EXPECT_EQ(cell.main.result(), 0u);
    EXPECT_EQ(cell.peerFailures(), "");
    EXPECT_FALSE(cell.startFailureSent());
    // The streamed front() is only evaluated when the expectation fails, that is, when the list is
    // not empty.
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    EXPECT_EQ(cell.journal.codes("DB"), (Codes{DB_ALIVE, DB_INITIALIZE, DB_GET_MODELS,
                                               DB_GET_PHASES, DB_GET_POINTS, DB_TERMINATE}));
    EXPECT_EQ(cell.journal.codes("SR"), (Codes{PING, SR_TERMINATE}));
    EXPECT_EQ(cell.journal.codes("LR"), (Codes{PING, LR_INITIALIZE, LR_TERMINATE}));
    EXPECT_EQ(cell.journal.codes("MS"), (Codes{PING, MS_INITIALIZE, MS_TERMINATE}));
    EXPECT_EQ(cell.journal.codes("AL"), (Codes{PING, INITIALIZATION_COMPLETE, AL_SHUTDOWN}));
    EXPECT_EQ(cell.driver->initCalls(), 1);
    EXPECT_EQ(win32ctl::threadName(cell.main.threadId()), "MainThread");

    // Each start-up query feeds the next; the three go over the general pair, the
    // others over the main task's pair. Words: mode, model, phase, point, requestor.
    const std::vector<Entry> db = cell.journal.of("DB");
    EXPECT_EQ(db[0].words[4], 1);
    EXPECT_EQ(db[1].words[4], 1);
    EXPECT_EQ(db[2].words, (std::vector<std::int32_t>{ALL_SENSORS_MODE, -3, -3, -3, 0}));
    // Traced: the model query answers model 7 first, so the phase query carries 7. That model's
    // phase_number 3 then goes into the point query.
    EXPECT_EQ(db[3].words, (std::vector<std::int32_t>{ALL_SENSORS_MODE, 7, -3, -3, 0}));
    EXPECT_EQ(db[4].words, (std::vector<std::int32_t>{ALL_SENSORS_MODE, 7, 3, -3, 0}));
    EXPECT_EQ(db[5].words[4], 1);

    // The sensor's alive check and termination carry no arguments.
    for (const Entry& entry : cell.journal.of("SR")) {
        EXPECT_EQ(entry.words, (std::vector<std::int32_t>{0, 0, 0}));
    }
    // Everything the main task opened is closed again, the start-up queries' objects too.
    for (const auto& [name, count] : handlesBefore) {
        SCOPED_TRACE(name);
        // Equal counts mean the main task closed every event and the semaphore it opened.
        EXPECT_EQ(win32ctl::handleCount(name), count);
    }
    for (const char* block : {DBSHARE_NAME, ALSHARE_BLOCK_NAME, MSSHARE_BLOCK_NAME,
                              LRSHARE_BLOCK_NAME, SRSHARE_BLOCK_NAME}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(win32ctl::viewCount(block), 1);  // the host's
    }
}

TEST(MNmain, GoesOnWithAnEmptyModelTable) {
    Cell cell(MAIN_LIBRARY_PATH);
    // No models are given, so the database's model table is empty.
    ASSERT_TRUE(run_start_and_shut_down(cell));

    EXPECT_EQ(cell.peerFailures(), "");
    const std::vector<Entry> db = cell.journal.of("DB");
    ASSERT_EQ(db.size(), 6u);
    // With no model returned, the phase and point queries keep -3 in every slot, and start-up
    // still succeeds.
    EXPECT_EQ(db[3].words, (std::vector<std::int32_t>{ALL_SENSORS_MODE, -3, -3, -3, 0}));
    EXPECT_EQ(db[4].words, (std::vector<std::int32_t>{ALL_SENSORS_MODE, -3, -3, -3, 0}));
    EXPECT_FALSE(cell.startFailureSent());
}

TEST(MNmain, FatalStartFailuresTellTheHostAndRunNoLoop) {
    struct Case {
        const char* what;
        win32ctl::Operation operation;
        const char* object;
        const char* message;
        std::size_t errors = 1;
    };
    using Op = win32ctl::Operation;
    // Each row fails the next call of one operation on one object. The two MN_TO_SR set rows fail
    // the same call and each checks one of the two errors it logs.
    const Case cases[] = {
        {"event", Op::Open, MN_TO_AL, "can't open MNtoAL"},
        {"event", Op::Open, MN_SENSOR_TO_AL, "can't open MNSENSORtoAL"},
        {"event", Op::Open, AL_TO_MN, "can't open ALtoMN"},
        {"event", Op::Open, MN_TO_SR, "can't open MNtoSR"},
        {"event", Op::Open, SR_TO_MN, "can't open SRtoMN"},
        {"event", Op::Open, MN_TO_LR, "can't open MNtoLR"},
        {"event", Op::Open, LR_TO_MN, "can't open LRtoMN"},
        {"event", Op::Open, MN_TO_MS, "can't open MNtoMS"},
        {"event", Op::Open, MS_TO_MN, "can't open MStoMN"},
        {"event", Op::Open, MN_TO_DB, "can't open MNtoDB"},
        {"event", Op::Open, DB_TO_MN, "can't open DBtoMN"},
        {"event", Op::Open, FRAME_NOTIFICATION, "can't open FrameEvent"},
        {"event", Op::Open, IRQ_EVENT, "can't open IRQEvent"},
        {"semaphore", Op::Open, IRQ_LOCATOR_SEMAPHORE, "can't open IRQLocatorEvent"},
        {"block", Op::Open, DBSHARE_NAME, "can't open file mapping"},
        {"block", Op::Map, SRSHARE_BLOCK_NAME, "can't map view of file"},
        {"block", Op::Open, LRSHARE_BLOCK_NAME, "can't open file mapping"},
        {"block", Op::Map, MSSHARE_BLOCK_NAME, "can't map view of file"},
        {"block", Op::Open, ALSHARE_BLOCK_NAME, "can't open file mapping"},
        {"set", Op::Set, MN_TO_DB, "can't set hMNtoDB"},
        {"set", Op::Set, MN_TO_LR, "can't set MNtoLR"},
        {"set", Op::Set, MN_TO_MS, "can't set event"},
        {"set", Op::Set, MN_TO_SR, "unable to set sensor instruction", 2},
        {"set", Op::Set, MN_TO_SR, "sensor thread not responding", 2},
        {"wait", Op::Wait, SR_TO_MN, "sensor thread not responding"},
        {"wait", Op::Wait, LR_TO_MN, "locator thread not responding"},
        {"wait", Op::Wait, MS_TO_MN, "master thread not responding"},
        {"wait", Op::Wait, AL_TO_MN, "master thread not responding"},  // the algorithm's check
        {"query", Op::Open, DB_EVENT, "can't open DBevent"},
        {"query", Op::Open, DB_RETURN, "can't open DBReturnEvent"},
        {"query", Op::Set, DB_EVENT, "can't set event"},
        {"query", Op::Wait, DB_RETURN, "error waiting on hDBReturn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.object);
        Cell cell(MAIN_LIBRARY_PATH);
        // Armed before startMain, so the first such call during start-up is the one that fails.
        win32ctl::failNext(c.operation, c.object);
        // Tolerant peers keep answering, so the main task's return is caused by the failure rather
        // than by a blocked peer.
        script_tolerant_peers(cell);
        cell.startMain();
        ASSERT_TRUE(cell.waitMain());
        cell.joinPeers();
        // Start-up failures are logged inside the " ERROR - Main error (" prefix and a closing
        // bracket.
        EXPECT_TRUE(cell.logged(std::string(" ERROR - Main error (") + c.message + ")"));
        EXPECT_EQ(cell.errors().size(), c.errors);
        EXPECT_TRUE(cell.startFailureSent());
        // The main task still returns 0 after a failed start-up.
        EXPECT_EQ(cell.main.result(), 0u);
        // No instruction loop: nothing is terminated.
        const Codes db = cell.journal.codes("DB");
        EXPECT_EQ(std::count(db.begin(), db.end(), DB_TERMINATE), 0);
    }
}

TEST(MNmain, DatabaseThatDoesNotAnswerTheAliveCheckInTimeIsFatal) {
    Cell cell(MAIN_LIBRARY_PATH);
    // The delay is long enough that the main task gives up waiting for the alive answer.
    cell.db.aliveDelay = 1300ms;
    script_tolerant_peers(cell);
    cell.startMain();
    ASSERT_TRUE(cell.waitMain());
    cell.joinPeers();
    EXPECT_TRUE(cell.logged("main:"));
    EXPECT_TRUE(cell.logged("(database thread not responding)"));
    EXPECT_TRUE(cell.startFailureSent());
    EXPECT_EQ(cell.journal.codes("DB"), (Codes{DB_ALIVE}));  // nothing retried
    // The algorithm task gets no instruction at all, so the database's check comes before the
    // algorithm's.
    EXPECT_TRUE(cell.journal.of("AL").empty());
}

TEST(MNmain, LateSensorFailsTheStartUp) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.sensor.pingDelay = 1300ms;
    script_tolerant_peers(cell);
    cell.startMain();
    ASSERT_TRUE(cell.waitMain());
    cell.joinPeers();
    EXPECT_TRUE(cell.logged("(sensor thread not responding)"));
    EXPECT_TRUE(cell.startFailureSent());
    // Nothing reaches the locator, so the sensor's check comes before the locator's.
    EXPECT_TRUE(cell.journal.of("LR").empty());
}

TEST(MNmain, LateLocatorFailsTheStartUp) {
    Cell late(MAIN_LIBRARY_PATH);
    // The locator answers its ping late and is given nothing more; LR_INITIALIZE is never sent.
    late.lr.start([](LocatorPeer& lr) {
        lr.expect(PING);
        std::this_thread::sleep_for(1300ms);
        lr.answer(0);
    });
    late.startMain();
    ASSERT_TRUE(late.waitMain());
    late.joinPeers();
    EXPECT_TRUE(late.logged("(locator thread not responding)"));
    EXPECT_TRUE(late.startFailureSent());
    EXPECT_EQ(late.journal.codes("LR"), (Codes{PING}));
}

TEST(MNmain, FailedDatabaseInitialisationIsFatal) {
    Cell cell(MAIN_LIBRARY_PATH);
    // Only DB_INITIALIZE gets this status from the fake database.
    cell.db.statusOf[DB_INITIALIZE] = 3000;
    script_tolerant_peers(cell);
    cell.startMain();
    ASSERT_TRUE(cell.waitMain());
    cell.joinPeers();
    EXPECT_TRUE(cell.logged("(error initializing database task)"));
    EXPECT_TRUE(cell.startFailureSent());
    // Start-up stops right after the failed initialisation: no model, phase or point query
    // follows.
    EXPECT_EQ(cell.journal.codes("DB"), (Codes{DB_ALIVE, DB_INITIALIZE}));
}

TEST(MNmain, AnswerWordsLeftByEarlierExchangesAreNotReadAsAnswers) {
    struct Case {
        const char* block;
        std::int32_t stale;
    };
    // Each row leaves an answer word from an earlier exchange. A main task that read it as the
    // current answer would report a failure.
    const Case cases[] = {
        {"DBShare", DATABASE_ERROR_STATUS},  // DB_INITIALIZE writes its status only on failure
        {"ALShare", NO_MORE_DATA},           // INITIALIZATION_COMPLETE is read without a wait
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        Cell cell(MAIN_LIBRARY_PATH);
        if (std::string(c.block) == "DBShare") {
            // Written before startMain, so the word is already stale when a successful
            // DB_INITIALIZE leaves it untouched.
            cell.objects.db->status = c.stale;
        }
        // The algorithm script replaces the default one so its alive answer can leave NO_MORE_DATA
        // in the result word.
        const bool ran = run_start_and_shut_down(cell, [&c](AlgorithmPeer& al) {
            al.expect(PING);
            if (std::string(c.block) == "ALShare") {
                al.answer(c.stale);  // left in the result word by the alive check
            } else {
                al.answer(0);
            }
            al.expect(INITIALIZATION_COMPLETE);
            shut_down(al);
        });
        ASSERT_TRUE(ran);
        EXPECT_EQ(cell.peerFailures(), "");
        EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
        EXPECT_FALSE(cell.startFailureSent());
        // DB_TERMINATE last shows the loop ran and the shut-down reached the database.
        EXPECT_EQ(cell.journal.codes("DB").back(), DB_TERMINATE);
    }
}

TEST(stop_tasks, PeerRefusingToTerminateIsLoggedAndTheOthersAreStillTold) {
    struct Case {
        const char* peer;
        const char* message;
    };
    // Each row makes one peer refuse its termination with a nonzero status. SR and DB refuse
    // through the fakes' status tables, MS and LR through their scripts below.
    const Case cases[] = {
        {"MS", "(could not successfully kill the Master comm task)"},
        {"LR", "(could not successfully kill the Locator task)"},
        {"SR", "(could not successfully kill the sensor task)"},
        {"DB", "(could not successfully kill the Master comm task)"},  // logged with the same text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peer);
        Cell cell(MAIN_LIBRARY_PATH);
        const std::string peer = c.peer;
        if (peer == "SR") {
            cell.sensor.resultOf[SR_TERMINATE] = 3009;
        }
        if (peer == "DB") {
            cell.db.statusOf[DB_TERMINATE] = 3006;
        }
        // The algorithm asks for the shut-down right after start-up, with no instruction in
        // between.
        cell.al.start([](AlgorithmPeer& al) {
            start_up(al);
            shut_down(al);
        });
        cell.ms.start([peer](MasterPeer& ms) {
            start_up(ms);
            ms.expect(MS_TERMINATE);
            ms.answer(peer == "MS" ? 3008 : 0);
        });
        cell.lr.start([peer](LocatorPeer& lr) {
            start_up(lr);
            lr.expect(LR_TERMINATE);
            lr.answer(peer == "LR" ? 3007 : 0);
        });
        cell.startMain();
        ASSERT_TRUE(cell.waitMain());
        cell.joinPeers();
        EXPECT_EQ(cell.peerFailures(), "");
        // The refusal is logged exactly once, and it is the only error.
        EXPECT_EQ(cell.loggedCount(c.message), 1);
        EXPECT_EQ(cell.errors().size(), 1u);
        // The sensor and the database are still told to terminate after an earlier peer refused.
        EXPECT_EQ(cell.journal.codes("SR").back(), SR_TERMINATE);
        EXPECT_EQ(cell.journal.codes("DB").back(), DB_TERMINATE);
    }
}

TEST(stop_tasks, FailedSetEndsTheShutDownAndClosesNothing) {
    Cell cell(MAIN_LIBRARY_PATH);
    // The host's own count, taken before the main task opens its handle.
    const int hostHandles = win32ctl::handleCount(MN_TO_SR);
    cell.al.start([](AlgorithmPeer& al) {
        start_up(al);
        // Armed inside the algorithm script after start-up, so the start-up's set of MN_TO_MS
        // succeeds and the shut-down's fails.
        win32ctl::failNext(win32ctl::Operation::Set, MN_TO_MS);
        shut_down(al);
    });
    cell.ms.start([](MasterPeer& ms) { start_up(ms); });
    cell.lr.start([](LocatorPeer& lr) { start_up(lr); });
    cell.startMain();
    ASSERT_TRUE(cell.waitMain());
    cell.joinPeers();
    EXPECT_EQ(cell.peerFailures(), "");
    EXPECT_TRUE(cell.logged("(can't set event)"));
    // The sensor only ever saw its ping: the shut-down stopped before SR_TERMINATE.
    EXPECT_EQ(cell.journal.codes("SR"), (Codes{PING}));
    // The last database entry is the start-up's point query, so DB_TERMINATE was never sent
    // either.
    EXPECT_EQ(cell.journal.codes("DB").back(), DB_GET_POINTS);
    EXPECT_EQ(win32ctl::handleCount(MN_TO_SR), hostHandles + 1);  // main's handle is still open
    // Two views: the host's and the main task's, which was left mapped.
    EXPECT_EQ(win32ctl::viewCount(SRSHARE_BLOCK_NAME), 2);
}
