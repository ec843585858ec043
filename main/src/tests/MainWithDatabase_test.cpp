// The main task with the real database task: both libraries as the host loads them,
// exchanging DBShare as laid out by the database.

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Cell.h"
#include "CellTask.h"
#include "DatabaseApi.h"
#include "ModelFileText.h"
#include "win32_control.h"

using namespace cellpeers;

using Codes = std::vector<std::int32_t>;

namespace {

// The database task's own events, beside those the main task opens.
constexpr const char* DATABASE_ONLY_EVENTS[] = {"ALEvent", "ALReturn", "ALtoDB",
                                                "DBtoAL",  "SRtoDB",   "DBtoSR"};

constexpr std::int32_t PARAMETER = 12;

// A model file whose one phase, numbered `phase`, runs single 2D points in the order
// given; each point has the sensor 12.
std::string phase_model(int phase, const std::vector<int>& points) {
    char line[128];
    std::string text = "version 2.00\n[phase_info]\n1\t\t\t\t\t\t\t\t// number of phases\n";
    std::snprintf(line, sizeof line, "%d\t%-20s\t%d\t\t\t// phase data\n", phase, "Run",
                  static_cast<int>(points.size()));
    text += line;
    for (int point : points) {
        text += std::to_string(point) + "\n";
    }
    text +=
        "[point_info]\n" + std::to_string(points.size()) + "\t\t\t\t\t\t\t\t// number of points\n";
    for (int point : points) {
        std::snprintf(line, sizeof line, "%d\tP%-19d\t0100\t2\t1\t// point data\n", point, point);
        text += line;
        text +=
            "1\t0\t0000\n"
            "12\t7\t8\t\t\t\t\t\t\t// sensor id\n"
            "0031\t10\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t// acquisition parameters\n"
            "0\t\t\t\t\t\t\t\t\t// number of filters\n"
            "1000\t3.75\t\t\t\t\t\t\t\t\t  // algorithm parameters\n";
    }
    return dbtest::crlf(text);
}

// The host's side of the database task: its own events and the model files in a
// temporary root; the task runs on a thread of its own.
void set_up_database(Cell& cell) {
    for (const char* name : DATABASE_ONLY_EVENTS) {
        win32ctl::createEvent(name);
    }
    const std::string root = cell.host.folder() + "/";
    std::memcpy(cell.objects.db->root_folder, root.data(), root.size());
    std::filesystem::create_directory(cell.host.path("config"));
}

// Starts the database task and MNmain, then, once the database task has answered the
// alive check and the initialisation (which reads and rewrites the model files, slowly
// on a busy machine), the peers' scripts: every signal of the main task waits for them
// in their queues. Gives the database task's thread.
std::thread start_cell(Cell& cell, unsigned int& databaseResult,
                       const std::function<void()>& startPeers) {
    win32ctl::setWatchdog(std::chrono::seconds(60));
    std::thread database([&databaseResult] { databaseResult = DBmain(nullptr); });
    cell.startMain(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (win32ctl::counts(DB_TO_MN).sets < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    startPeers();
    return database;
}

// The algorithm task's side of one single point of a phase. A peer seen set by set
// lets the master take the notice of the frame before it asks for the scan, so that
// the notice is seen before the main task writes MSShare again; a master that reads
// its block late may find the next word only, as the protocol has it. Between two of
// its own signals the algorithm lets the main task take the first (the time its work
// takes).
void take_point(Cell& cell, AlgorithmPeer& al, std::int32_t point) {
    const ALShare data = al.expectUntil(RECEIVE_DATA);
    if (data.point.number != point) {
        throw ScriptFailure("AL: RECEIVE_DATA for point " + std::to_string(data.point.number));
    }
    const auto notices = static_cast<std::size_t>(win32ctl::counts(MN_TO_MS).sets) + 1;
    al.answer(0);
    if (!cell.ms.real() && !cell.journal.await("MS", notices)) {
        throw ScriptFailure("AL: no notice of the frame reached the master");
    }
    al.awaitTaken();
    al.send(AL_REQUEST_SCAN);
    al.receive();
    al.awaitTaken();
    al.signal();  // finished with the point
    al.awaitTaken();
}

// A model run as the algorithm task sees it, the points between the phase's start and
// its end.
void take_model(Cell& cell, AlgorithmPeer& al, const std::vector<std::int32_t>& points) {
    al.expectUntil(MODEL_START);
    al.answer(0);
    al.expectUntil(PHASE_START);
    al.answer(0);
    for (std::int32_t point : points) {
        take_point(cell, al, point);
    }
    al.expectUntil(PHASE_FINISHED);
    al.answer(0);
    al.expectUntil(MODEL_FINISHED);
    al.answer(0);
}

// The master's side: a cycle phase of three points, then an FMS phase of two, each
// point asked for once MAIN_DONE of the last was answered, then the shut-down. It
// reads every notice and answers none (unless made to acknowledge notices).
void lead_models(MasterPeer& ms) {
    run_phase(ms, 1, 0, PARAMETER);
    expect_after_notices(ms, MAIN_DONE);
    ms.answer(0);
    const MSShare accepted = ask_main(
        ms,
        [](MSShare& block) {
            block.instruction = MS_RUN_PHASE;
            block.model_number = 0;
            block.phase_number = 0;
            block.parameter = PARAMETER;
        });
    if (accepted.argument != FMS_PHASE_ACCEPTED) {
        throw ScriptFailure("MS: the FMS phase was not accepted");
    }
    for (std::int32_t point : {6, 5}) {
        ms.awaitTaken();
        ms.post([point](MSShare& block) {
            block.instruction = MS_RUN_POINT;
            block.point_number = point;
            block.parameter = PARAMETER;
            block.result = 0;
        });
        expect_after_notices(ms, MAIN_DONE);
        ms.answer(0);
    }
    end_fms_phase(ms);
    expect_after_notices(ms, MS_TERMINATE);
    ms.answer(0);
}

// How the peers of the end-to-end run take the main task's signals.
struct Peers {
    const char* name;
    bool tasks;        // as real tasks: block on the event, read the block after a delay
    bool acknowledge;  // the master acknowledges each notice it reads
};

Codes without(const Codes& codes, const Codes& left_out) {
    Codes kept;
    for (std::int32_t code : codes) {
        if (std::find(left_out.begin(), left_out.end(), code) == left_out.end()) {
            kept.push_back(code);
        }
    }
    return kept;
}

}  // namespace

class EndToEnd : public testing::TestWithParam<Peers> {};

// A master that reads notices and answers none is served to the end, as one that
// acknowledges them is: a cycle phase of three points, an FMS phase of two, AL_SHUTDOWN.
TEST_P(EndToEnd, RunsACycleAndAnFmsPhaseOfModelFilesAndShutsDown) {
    const Peers peers = GetParam();
    Cell cell(MAIN_LIBRARY_PATH);
    set_up_database(cell);
    // Built-ins: DefaultScan 0 (FMS), Calibration 1 (cycle), ShinyBlack 2.
    cellhost::writeFile(cell.host.path("config/defaultscan.mod"), phase_model(0, {5, 6}));
    cellhost::writeFile(cell.host.path("config/calibration.mod"), phase_model(0, {3, 1, 2}));
    cellhost::writeFile(cell.host.path("config/shinyblack.mod"), dbtest::empty_model());
    const std::string log = cell.host.path("cell.log");
    cell.host.setLogFile(log, 100000);
    cell.host.setHostWindow(false);  // every line goes to the log file
    cell.ms.acknowledgeNotices(peers.acknowledge);
    if (peers.tasks) {
        cell.ms.wakeAndRead(random_delay(std::chrono::milliseconds(2), 7));
        cell.al.wakeAndRead(random_delay(std::chrono::milliseconds(1), 8));
        cell.lr.wakeAndRead();
    }

    unsigned int databaseResult = 99;
    std::thread database = start_cell(cell, databaseResult, [&cell] {
        cell.al.start([&cell](AlgorithmPeer& al) {
            start_up(al);
            if (set_machine_state(al, ON_LINE) != 0) {
                throw ScriptFailure("AL: the machine did not go ON-LINE");
            }
            take_model(cell, al, {3, 1, 2});
            take_model(cell, al, {6, 5});
            al.awaitTaken();
            shut_down(al);
        });
        cell.ms.start([&cell](MasterPeer& ms) {
            start_up(ms);
            ms.expect(SET_MACHINE_STATE);
            ms.answer(0);
            // The algorithm task takes its answer before the block holds MODEL_START.
            if (!cell.journal.await("AL", 3)) {
                throw ScriptFailure("MS: the machine state was not answered");
            }
            lead_models(ms);
        });
        cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
    });
    const bool returned = cell.waitMain();
    database.join();
    cell.joinPeers();
    ASSERT_TRUE(returned) << cell.journal.text();

    EXPECT_EQ(cell.peerFailures(), "") << cell.journal.text();
    EXPECT_EQ(databaseResult, 0u);
    EXPECT_EQ(cell.driver->acquisitions(),
              (std::vector<std::pair<int, int>>{{1, 3}, {1, 1}, {1, 2}, {0, 6}, {0, 5}}));
    EXPECT_EQ(cell.journal.codes("SR"), (Codes{PING, SR_SINGLE_SCAN, SR_SINGLE_SCAN, SR_SINGLE_SCAN,
                                               SR_SINGLE_SCAN, SR_SINGLE_SCAN, SR_TERMINATE}));
    const std::string text = cellhost::readFile(log);
    EXPECT_NE(text.find("MESSAGE : Model #1, Phase #0 being run in Cycle Mode\r\n"),
              std::string::npos)
        << text;
    // An acknowledgement the master sends anyway is dropped unsaid.
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    if (peers.tasks) {
        return;  // a late reader's journal shows what it read, not every word
    }
    const Codes notices = {PING, INITIALIZATION_COMPLETE, AL_MACHINE_STATE, AL_REQUEST_SCAN};
    EXPECT_EQ(without(cell.journal.codes("AL"), notices),
              (Codes{MODEL_START, PHASE_START, RECEIVE_DATA, RECEIVE_DATA, RECEIVE_DATA,
                     PHASE_FINISHED, MODEL_FINISHED, MODEL_START, PHASE_START, RECEIVE_DATA,
                     RECEIVE_DATA, PHASE_FINISHED, MODEL_FINISHED, AL_SHUTDOWN}));
    EXPECT_EQ(without(cell.journal.codes("MS"), {PING, MS_INITIALIZE, SET_MACHINE_STATE}),
              (Codes{SINGLE_ACQUISITION, SINGLE_ACQUISITION, SINGLE_ACQUISITION, MAIN_DONE,
                     MS_RUN_PHASE,  // the FMS phase accepted
                     SINGLE_ACQUISITION, MAIN_DONE, SINGLE_ACQUISITION, MAIN_DONE, MAIN_DONE,
                     MS_TERMINATE}));
}

INSTANTIATE_TEST_SUITE_P(
    Masters, EndToEnd,
    testing::Values(Peers{"SeenSetBySet", false, false}, Peers{"AsTasks", true, false},
                    Peers{"AsTasksAcknowledgingNotices", true, true},
                    Peers{"SeenSetBySetAcknowledgingNotices", false, true}),
    [](const testing::TestParamInfo<Peers>& row) { return std::string(row.param.name); });

TEST(MNmain, RunsAPointFetchedFromTheDatabaseTask) {
    Cell cell(MAIN_LIBRARY_PATH);
    set_up_database(cell);
    // The three built-in models are numbered 0 to 2, Bracket 3.
    cellhost::writeFile(cell.host.path("config/defaultscan.mod"), dbtest::empty_model());
    cellhost::writeFile(cell.host.path("config/calibration.mod"), dbtest::empty_model());
    cellhost::writeFile(cell.host.path("config/shinyblack.mod"), dbtest::empty_model());
    cellhost::writeFile(cell.host.path("config/Bracket.mod"), dbtest::two_point_model());

    ALShare data{};
    unsigned int databaseResult = 99;
    std::thread database = start_cell(cell, databaseResult, [&cell, &data] {
        cell.al.start([&data](AlgorithmPeer& al) {
            start_up(al);
            data = ask_for_point(al, AL_ACQUIRE_SINGLE, 3, 20, 0);
            take_single_frame(al, false);
            shut_down(al);
        });
        cell.ms.start([](MasterPeer& ms) { serve_until_terminated(ms); });
        cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
    });
    ASSERT_TRUE(cell.waitMain());
    database.join();
    cell.joinPeers();

    EXPECT_EQ(cell.peerFailures(), "");
    EXPECT_TRUE(cell.errors().empty()) << cell.errors().front();
    EXPECT_FALSE(cell.startFailureSent());
    EXPECT_EQ(databaseResult, 0u);  // ended by the main task's DB_TERMINATE
    EXPECT_EQ(data.point.number, 20);
    EXPECT_STREQ(data.point.name, "P20");
    EXPECT_EQ(data.point.acquisition_mode, SNGL_2D);
    EXPECT_EQ(data.point.rate_code, 2);
    EXPECT_EQ(data.point.column_step, 1);
    EXPECT_EQ(cell.driver->acquisitions(), (std::vector<std::pair<int, int>>{{3, 20}}));
}
