#include "database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConfigDialog.h"
#include "HostLocale.h"
#include "TaskHost.h"
#include "mfc_driver.h"

namespace {

using namespace dbtest;

TEST_F(TaskTest, AliveRepliesAndLeavesTheStatus) {
    start();
    EXPECT_EQ(send(DB_ALIVE, [](DBShare& s) { s.status = 1234; }), 1234);
    EXPECT_EQ(send(DB_ALIVE, {}, SENSOR), 1234);
    EXPECT_TRUE(texts().empty());
}

// A successful initialisation writes its status 0 as every command that answers does, so
// an older answer left in the word is never taken for this one's.
TEST_F(TaskTest, InitializeLoadsTheModelFilesAndAnswers0) {
    writeConfig();
    start();
    EXPECT_EQ(send(DB_INITIALIZE, [](DBShare& s) { s.status = 77; }), 0);
    EXPECT_TRUE(texts().empty());

    ASSERT_EQ(send(
                  DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }, MAIN),
              0);
    ASSERT_EQ(share->entry_count, 4);
    const char* names[] = {"DefaultScan", "Calibration", "ShinyBlack", "Bracket"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(share->models[k].number, k);
        EXPECT_STREQ(share->models[k].name, names[k]);
    }
    EXPECT_EQ(share->models[1].control_mode, CYCLE);
    EXPECT_EQ(share->models[1].process_type, 0x2000);
    EXPECT_EQ(share->models[3].number_of_points, 2);

    ASSERT_EQ(send(DB_GET_POINTS,
                   [](DBShare& s) {
                       s.point_query_mode = ALL_SENSORS_MODE;
                       s.model_number = 3;
                       s.phase_number = 1;
                       s.point_number = NONE_OR_ALL;
                   }),
              0);
    ASSERT_EQ(share->entry_count, 2);
    EXPECT_STREQ(share->points[0].name, "P20");
    EXPECT_STREQ(share->points[1].name, "P10");
    EXPECT_EQ(share->points[1].acquisition_mode, CONT_3D);
}

TEST_F(TaskTest, FailedInitializeWrites3006WhateverTheFileCode) {
    start();
    EXPECT_EQ(send(DB_INITIALIZE, [](DBShare& s) { s.status = 0; }), 3006);
    const std::string root = host.folder() + "/";
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "File I/O error (Model files in the folder " + root +
                               "\\config could not be found.)",
                           "File I/O error (Check to insure the application is properly "
                           "installed.)",
                           "Database error (error initializing)"}));
    EXPECT_EQ(dbtest::reports(host).back().source, "database.cpp");

    EXPECT_EQ(send(DB_INITIALIZE_VERSION5, [](DBShare& s) { s.status = 0; }), 3006);
    EXPECT_EQ(texts().back(), "Database error (error initializing version 5 database files)");
}

TEST_F(TaskTest, InitializeVersion5ReadsTheDataFolder) {
    writeModel("data", "defaultscan.mod", dbtest::empty_model());
    writeModel("data", "calibration.mod", dbtest::empty_model());
    writeModel("data", "shinyblack.mod", dbtest::empty_model());
    start();
    EXPECT_EQ(send(DB_INITIALIZE_VERSION5, [](DBShare& s) { s.status = 5; }), 0);
    EXPECT_TRUE(cellhost::fileExists(host.path("data/models.dat")));
    EXPECT_FALSE(cellhost::fileExists(host.path("config/models.dat")));
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
    EXPECT_EQ(share->entry_count, 3);
}

TEST_F(TaskTest, UnknownCommandsGet3006AndAReply) {
    start();
    const std::int32_t codes[] = {0x000, 0x1FF, 0x202, 0x211, 0x2FE, 0x300, -1};
    for (std::int32_t code : codes) {
        EXPECT_EQ(send(code, [](DBShare& s) { s.status = 0; }), 3006) << code;
    }
    EXPECT_EQ(texts(), std::vector<std::string>(std::size(codes), "Database error (unknown)"));
}

TEST_F(TaskTest, PendingRequestsAreServedLowestRequestorFirst) {
    createObjects();
    share->command = DB_ALIVE;
    win32ctl::setTracing(true);
    SetEvent(OpenEventA(EVENT_ALL_ACCESS, FALSE, "SRtoDB"));
    SetEvent(OpenEventA(EVENT_ALL_ACCESS, FALSE, "MNtoDB"));
    SetEvent(OpenEventA(EVENT_ALL_ACCESS, FALSE, "DBEvent"));
    start();
    EXPECT_TRUE(requestors[SENSOR]->waitReply(milliseconds(5000)));
    EXPECT_TRUE(requestors[MAIN]->waitReply(milliseconds(5000)));
    EXPECT_TRUE(requestors[GENERAL]->waitReply(milliseconds(5000)));
    std::vector<std::string> replies;
    for (const win32ctl::TraceEntry& entry : win32ctl::trace()) {
        if (entry.kind == win32ctl::TraceKind::Set && entry.name.rfind("DBto", 0) == 0) {
            replies.push_back(entry.name);
        }
        if (entry.kind == win32ctl::TraceKind::Set && entry.name == "DBReturn") {
            replies.push_back(entry.name);
        }
    }
    EXPECT_EQ(replies, (std::vector<std::string>{"DBReturn", "DBtoMN", "DBtoSR"}));
}

TEST_F(TaskTest, TerminateRepliesThenClosesEverything) {
    start();
    EXPECT_EQ(send(
                  DB_TERMINATE, [](DBShare& s) { s.status = 99; }, ALGORITHM),
              0);
    ASSERT_TRUE(task->waitFinished());
    EXPECT_EQ(task->result(), 0u);
    // Only the host's handles and views are left; the requestors hold their events.
    EXPECT_EQ(win32ctl::handleCount("DBShare"), 1);
    EXPECT_EQ(win32ctl::viewCount("DBShare"), 1);
    EXPECT_EQ(win32ctl::handleCount("ALShare"), 1);
    EXPECT_EQ(win32ctl::viewCount("ALShare"), 1);
    EXPECT_EQ(win32ctl::handleCount("ALEvent"), 1);
    EXPECT_EQ(win32ctl::handleCount("DBEvent"), 2);
    EXPECT_EQ(win32ctl::handleCount("DBtoSR"), 2);
    EXPECT_FALSE(
        requestors[GENERAL]->request([&] { share->command = DB_ALIVE; }, milliseconds(100)));
}

// A run of the task in a process that ran it before starts from nothing of the earlier
// run: no model to list or save, no model left out, no sensor list, until its own
// DB_INITIALIZE reads its own root.
TEST_F(TaskTest, ARunStartsWithNothingOfAnEarlierRun) {
    writeConfig();
    writeModel("config", "Anvil.mod", "not a model file");  // left out: its name stays taken
    writeModel("config", "models.dat",
               dbtest::crlf("version 2.00\n5\t\t\t\t\t\t\t\t// number of models\n"
                            "0\tDefaultScan\tb000\t1000\tefff\n"
                            "1\tCalibration\ta000\t2000\tefff\n"
                            "2\tShinyBlack\tb000\t1000\tefff\n"
                            "3\tBracket\tb000\t1000\tefff\n"
                            "4\tAnvil\tb000\t1000\tefff\n"));
    start();
    ASSERT_EQ(send(DB_INITIALIZE), 3006);
    listBracketSensor();

    // The next run, on another root.
    const std::string second = host.path("second");
    std::filesystem::create_directories(second + "/config");
    std::filesystem::create_directories(second + "/data");
    restartOn(second);
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
    EXPECT_EQ(share->entry_count, 0);
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }), 3003);  // no Bracket
    EXPECT_TRUE(std::filesystem::is_empty(second + "/config"));
    ASSERT_EQ(send(DB_GET_SENSOR_LIST), 0);
    EXPECT_STREQ(share->sensor_info.name, "");
    EXPECT_EQ(share->sensor_info.flag, 0);
    // Anvil was left out of the first root only: its name and number are free here.
    EXPECT_EQ(send(DB_ADD_MODEL,
                   [](DBShare& s) {
                       s.models[0] = ModelInfo{};
                       s.models[0].number = 4;
                       std::strcpy(s.models[0].name, "Anvil");
                   }),
              0);
    ASSERT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 4; }), 0);
    EXPECT_EQ(cellhost::readFile(second + "/config/models.dat"),
              dbtest::crlf("version 2.00\n1\t\t\t\t\t\t\t\t// number of models\n"
                           "4\tAnvil               \t0000\t0000\t0000\t\t// model data\n"));
}

// A point slot carries nothing of another model or run: the point added to a new model of
// a second run, on another root, in the slot where the first run's Bracket was, holds the
// request's fields and the reset values only, never Bracket's sensor data.
TEST_F(TaskTest, AnAddedPointCarriesNothingOfAnEarlierModelOrRun) {
    writeConfig();
    start();
    ASSERT_EQ(send(DB_INITIALIZE), 0);

    const std::string second = host.path("second");
    std::filesystem::create_directories(second + "/config");
    std::filesystem::create_directories(second + "/data");
    for (const char* file : {"defaultscan.mod", "calibration.mod", "shinyblack.mod"}) {
        cellhost::writeFile(second + "/config/" + file, dbtest::empty_model());
    }
    restartOn(second);
    ASSERT_EQ(send(DB_INITIALIZE), 0);
    listBracketSensor();
    ASSERT_EQ(send(DB_ADD_MODEL,
                   [](DBShare& s) {
                       s.models[0] = ModelInfo{};
                       s.models[0].number = 5;
                       std::strcpy(s.models[0].name, "Fresh");
                   }),
              0);
    ASSERT_EQ(send(DB_ADD_POINT,
                   [](DBShare& s) {
                       s.model_number = 5;
                       s.points[0] = PointInfo{};
                       s.points[0].number = 40;
                       std::strcpy(s.points[0].name, "P40");
                       s.points[0].number_of_matching_sensors = 1;
                       s.points[0].sensor_flags[0] = 0;
                       s.points[0].display_sensor = 0;
                   }),
              0);
    ASSERT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 5; }), 0);
    const std::string saved = cellhost::readFile(second + "/config/Fresh.mod");
    // Bracket's sensor: ids 7 and 8, acquisition 0031 10 -20 30, a filter, an algorithm.
    for (const char* bracket : {"12\t7\t8", "0031\t10\t-20\t30", "5\t1.50\t-0.25",
                                "1000\t3.75\t100.00"}) {
        EXPECT_EQ(saved.find(bracket), std::string::npos) << bracket << " in\n" << saved;
    }
    EXPECT_NE(saved.find("12\t-3\t-3"), std::string::npos) << saved;
}

TEST_F(TaskTest, StartFailuresEndTheTaskWith3006) {
    struct Case {
        std::string missing;
        std::size_t shareSize;
        std::string report;
    } cases[] = {
        {"DBShare", sizeof(DBShare), "can't open DBShare"},
        {"", sizeof(DBShare) - 4, "can't map DBShare"},  // the block is too small
        {"ALShare", sizeof(DBShare), "can't open ALShare"},
        {"DBEvent", sizeof(DBShare), "can't open DBEvent"},
        {"ALReturn", sizeof(DBShare), "can't open ALReturn"},
        {"DBtoSR", sizeof(DBShare), "can't open DBtoSR"},
    };
    for (const Case& c : cases) {
        win32ctl::reset();
        cellhost::CellHost local;
        local.createERShare();
        share = nullptr;
        createObjects(c.missing, c.shareSize);
        {
            peerkit::TaskThread thread(DBmain);
            ASSERT_TRUE(thread.waitFinished());
            EXPECT_EQ(thread.result(), 3006u) << c.report;
        }
        EXPECT_EQ(dbtest::report_texts(local),
                  std::vector<std::string>{"Database error (" + c.report + ")"});
        // Whatever was opened is closed again.
        for (const char* name : EVENTS) {
            if (c.missing != name) {
                EXPECT_EQ(win32ctl::handleCount(name), 1) << name;
            }
        }
        if (c.missing != "DBShare") {
            EXPECT_EQ(win32ctl::viewCount("DBShare"), 1);
        }
    }
    share = nullptr;
}

TEST_F(TaskTest, MapFailureOfALShareEndsTheTask) {
    createObjects();
    win32ctl::failNext(win32ctl::Operation::Map, "ALShare");
    peerkit::TaskThread thread(DBmain);
    ASSERT_TRUE(thread.waitFinished());
    EXPECT_EQ(thread.result(), 3006u);
    EXPECT_EQ(texts(), std::vector<std::string>{"Database error (can't map ALShare)"});
}

TEST_F(TaskTest, FailedWaitEndsTheTaskWith3007) {
    createObjects();
    win32ctl::failNext(win32ctl::Operation::Wait, "DBEvent");
    peerkit::TaskThread thread(DBmain);
    ASSERT_TRUE(thread.waitFinished());
    EXPECT_EQ(thread.result(), 3007u);
    EXPECT_EQ(texts(), std::vector<std::string>{"Locator error (error waiting on event)"});
}

TEST_F(TaskTest, FailedReplyEndsTheTask) {
    start();
    win32ctl::failNext(win32ctl::Operation::Set, "DBtoMN");
    EXPECT_FALSE(requestors[MAIN]->request([&] { share->command = DB_ALIVE; }, milliseconds(300)));
    ASSERT_TRUE(task->waitFinished());
    EXPECT_EQ(task->result(), 3006u);
    EXPECT_EQ(texts(), std::vector<std::string>{"Database error (can't set hDBtoMN)"});
}

// The configuration run: the library's module as the host's process has it, the user
// scripted.
class ConfigRunTest : public TaskTest {
  protected:
    ConfigRunTest() {
        mfctest::reset();
        win32ctl::registerModule("database.dll", {});
    }
    ~ConfigRunTest() override { mfctest::reset(); }

    // Sends DB_SHOW_CONFIG, which sets no reply, and waits until the scripted user has
    // done everything: the task has taken the command before the test writes the next.
    void showConfig() {
        requestors[GENERAL]->notify([&] {
            share->command = DB_SHOW_CONFIG;
            share->status = 41;
        });
        for (int k = 0; k < 2000 && mfctest::pendingActions() > 0; ++k) {
            Sleep(10);
        }
        EXPECT_EQ(mfctest::pendingActions(), 0u);
        EXPECT_FALSE(requestors[GENERAL]->waitReply(milliseconds(100)));
    }

    // Adds a model in the model list and closes it with Return.
    static void addModelAndReturn() {
        mfctest::click(7);  // "&Add"
        mfctest::setText(1008, "Gear");
        mfctest::setText(1009, "12");
        mfctest::click(1);
        mfctest::click(1);  // "Return"
    }

    static bool waitForSets(const char* event, int sets) {
        for (int k = 0; k < 1000 && win32ctl::counts(event).sets < sets; ++k) {
            Sleep(10);
        }
        return win32ctl::counts(event).sets >= sets;
    }

    std::int32_t alInstruction() const {
        const Locked<ALShare> lock(al);
        return al->instruction;
    }
};

TEST_F(ConfigRunTest, ShowConfigCommandWithModelsBeforeSendsNoNotice) {
    writeConfig();
    start();
    send(DB_INITIALIZE);
    addModelAndReturn();
    showConfig();
    EXPECT_EQ(send(DB_ALIVE), 41);  // served again, status untouched
    EXPECT_EQ(mfctest::pendingActions(), 0u);
    EXPECT_EQ(win32ctl::counts("ALEvent").sets, 0);
    EXPECT_TRUE(cellhost::fileExists(host.path("config/Gear.mod")));
}

TEST_F(ConfigRunTest, ShowConfigCommandAwaitsTheAlgorithmTaskAfterTheFirstModel) {
    start();
    send(DB_INITIALIZE);  // no model files: an empty table
    addModelAndReturn();
    showConfig();
    ASSERT_TRUE(waitForSets("ALEvent", 1));
    EXPECT_EQ(alInstruction(), MODELS_CHANGED);
    // The task waits for the acknowledgement before it serves again.
    EXPECT_FALSE(
        requestors[GENERAL]->request([&] { share->command = DB_ALIVE; }, milliseconds(200)));
    HANDLE reply = OpenEventA(EVENT_ALL_ACCESS, FALSE, "ALReturn");
    SetEvent(reply);
    CloseHandle(reply);
    ASSERT_TRUE(waitForSets("DBReturn", 1));
    EXPECT_EQ(send(DB_ALIVE), 41);
}

TEST_F(ConfigRunTest, ShowConfigCommandWhoseNoticeCannotBeSentAwaitsNoAcknowledgement) {
    start();
    send(DB_INITIALIZE);  // an empty table
    addModelAndReturn();
    win32ctl::failNext(win32ctl::Operation::Set, "ALEvent");
    showConfig();
    for (int k = 0; k < 1000 && win32ctl::counts("ALEvent").failures == 0; ++k) {
        Sleep(10);
    }
    EXPECT_EQ(win32ctl::counts("ALEvent").failures, 1);
    // Served at once: no ALReturn is awaited for a notice that never went out.
    EXPECT_EQ(send(DB_ALIVE), 41);
}

TEST_F(ConfigRunTest, ShowConfigCommandEndingEmptySendsNothing) {
    start();
    mfctest::click(2);
    showConfig();
    EXPECT_EQ(send(DB_ALIVE), 41);
    EXPECT_EQ(win32ctl::counts("ALEvent").sets, 0);
}

TEST_F(ConfigRunTest, AddBeforeTheFirstInitialisationMakesTheModel) {
    start();         // the table as the library loaded it: no DB_INITIALIZE
    send(DB_ALIVE);  // the task has opened its objects
    addModelAndReturn();
    mfctest::answerMessageBox(IDOK, "Model 'Gear' has no points.");
    ShowConfig();
    EXPECT_EQ(mfctest::pendingActions(), 0u);
    EXPECT_EQ(mfctest::pendingAnswers(), 0u);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(win32ctl::counts("ALEvent").sets, 1);  // the first model
    EXPECT_TRUE(cellhost::fileExists(host.path("config/Gear.mod")));
    // The next initialisation finds it; the built-in models, which have no files here,
    // are left out.
    EXPECT_EQ(send(DB_INITIALIZE), 3006);
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
    ASSERT_EQ(share->entry_count, 1);
    EXPECT_STREQ(share->models[0].name, "Gear");
    EXPECT_EQ(share->models[0].number, 12);  // as the dialog saved it
}

TEST_F(ConfigRunTest, ShowConfigNotifiesWithoutWaitingOnlyFromOrToAnEmptyTable) {
    struct Case {
        bool models_before;
        bool add;
        int sets;
    };
    const Case cases[] = {
        {true, true, 0},    // models before and after, whatever was edited
        {false, true, 1},   // the first model
        {false, false, 1},  // no models after
    };
    writeConfig();
    start();
    int sets = 0;
    for (const Case& c : cases) {
        mfctest::reset();
        if (!c.models_before) {
            std::filesystem::remove_all(host.path("config"));
            std::filesystem::create_directory(host.path("config"));
        }
        send(DB_INITIALIZE);  // without model files: an empty table
        if (c.add) {
            addModelAndReturn();
        } else {
            mfctest::click(2);
        }
        ShowConfig();  // returns without ALReturn
        sets += c.sets;
        EXPECT_EQ(win32ctl::counts("ALEvent").sets, sets) << c.models_before << c.add;
        if (c.sets > 0) {
            EXPECT_EQ(alInstruction(), MODELS_CHANGED);
        }
        EXPECT_EQ(mfctest::pendingActions(), 0u);
    }
}

// While ShowConfig's run is open, the task refuses what would change the table or the
// files and serves the queries; the run's Cancel then loses nothing that the task
// confirmed. The task and the run work at once: the scripted user's action sends the
// requests from the dialog's thread while the model list is open.
TEST_F(ConfigRunTest, WhileShowConfigIsOpenEditsAreRefusedAndQueriesServed) {
    writeConfig();
    start();
    send(DB_INITIALIZE);
    const auto add_model = [](const char* name, std::int32_t number) {
        return [name, number](DBShare& s) {
            s.models[0] = ModelInfo{};
            s.models[0].number = number;
            std::strcpy(s.models[0].name, name);
        };
    };
    ASSERT_EQ(send(DB_ADD_MODEL, add_model("Gear", 12)), 0);
    ASSERT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 12; }), 0);

    struct Refused {
        std::int32_t command;
        std::function<void(DBShare&)> arguments;
    };
    const std::vector<Refused> refused = {
        {DB_ADD_MODEL, add_model("Hood", 13)},
        {DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }},
        {DB_UPDATE_MODEL, [](DBShare& s) { s.model_number = 3; }},
        {DB_COPY_MODEL,
         [](DBShare& s) {
             s.model_number = 3;
             s.new_number = 14;
             std::strcpy(s.new_name, "Copy");
         }},
        {DB_ADD_POINT, [](DBShare& s) { s.model_number = 3; }},
        {DB_INITIALIZE, {}},
        {DB_ASSIGN_SENSOR, [](DBShare& s) { s.new_number = 12; }},
        {DB_BACKUP_VERSION5_FILES, {}},
    };
    std::vector<std::int32_t> statuses;
    std::int32_t listed = 0;
    mfctest::inspect([&](mfctest::DialogView&) {
        for (const Refused& r : refused) {
            statuses.push_back(send(r.command, r.arguments));
        }
        EXPECT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
        listed = share->entry_count;
        ShowConfig();  // a second run at once does not open
    });
    mfctest::click(2);  // Cancel: the backup taken at the opening comes back
    ShowConfig();
    EXPECT_EQ(mfctest::pendingActions(), 0u);

    EXPECT_EQ(statuses, std::vector<std::int32_t>(refused.size(), 3006));
    EXPECT_EQ(listed, 5);
    EXPECT_EQ(texts(), std::vector<std::string>(
                           refused.size() + 1, "Database error (the model configuration is open)"));
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
    ASSERT_EQ(share->entry_count, 5);
    EXPECT_STREQ(share->models[4].name, "Gear");
    EXPECT_FALSE(cellhost::fileExists(host.path("config/Hood.mod")));
    EXPECT_TRUE(cellhost::fileExists(host.path("config/Gear.mod")));
    // Once the run is closed the task edits again.
    EXPECT_EQ(send(DB_ADD_MODEL, add_model("Hood", 13)), 0);
}

TEST_F(TaskTest, SaveAndUpdateWriteTheModelFileAndTheIndexTogetherOrNeither) {
    writeConfig();
    start();
    send(DB_INITIALIZE);
    std::filesystem::remove(host.path("config/Bracket.mod"));
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }), 0);
    EXPECT_EQ(cellhost::readFile(host.path("config/Bracket.mod")), dbtest::two_point_model());

    // No model 42: the model file write fails, and says so.
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 42; }), 3003);
    EXPECT_EQ(send(DB_UPDATE_MODEL, [](DBShare& s) { s.model_number = 42; }), 3003);
    // A folder in the model file's place: the file and the index go in together, so
    // neither is written.
    std::filesystem::remove(host.path("config/Bracket.mod"));
    std::filesystem::create_directory(host.path("config/Bracket.mod"));
    std::filesystem::remove(host.path("config/models.dat"));
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }), 3000);
    EXPECT_FALSE(cellhost::fileExists(host.path("config/models.dat")));
    EXPECT_EQ(send(DB_UPDATE_MODEL,
                   [](DBShare& s) {
                       s.model_number = 3;
                       s.points[0].rate_code = NONE_OR_ALL;
                       s.points[0].column_step = NONE_OR_ALL;
                       s.models[0].output = NONE_OR_ALL;
                   }),
              3000);
    // The index cannot be written: the index's result, and the model file is not
    // written either.
    std::filesystem::remove(host.path("config/Bracket.mod"));
    std::filesystem::remove(host.path("config/models.dat"));
    std::filesystem::create_directory(host.path("config/models.dat"));
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }), 3000);
    EXPECT_FALSE(cellhost::fileExists(host.path("config/Bracket.mod")));
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "Parameter error (unknown model sent to write_model_parameters)",
                           "Parameter error (unknown model sent to write_model_parameters)",
                           "File I/O error (can't open " + host.path("config/Bracket.mod") + ")",
                           "File I/O error (can't open " + host.path("config/Bracket.mod") + ")",
                           "File I/O error (can't open " + host.path("config/models.dat") + ")"}));
}

// A model file that does not read (cut short) beside good ones: the initialisation
// answers 3006 and names it; the model is left out, so no save or sensor assignment
// writes over its file; models.dat keeps its line, and once the file reads again the
// model comes back under its number.
TEST_F(TaskTest, AModelFileThatDoesNotReadIsNeverWrittenOver) {
    writeConfig();
    const std::string cut = dbtest::two_point_model().substr(0, 150);
    writeModel("config", "Anvil.mod", cut);
    start();
    EXPECT_EQ(send(DB_INITIALIZE), 3006);
    const std::vector<std::string> reported = texts();
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported[reported.size() - 2],
              "Database error (the model Anvil (#3) is left out: its file in " + host.folder() +
                  "/config does not read, and is kept as it is)");
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
    ASSERT_EQ(share->entry_count, 4);  // the built-in models and Bracket
    EXPECT_STREQ(share->models[3].name, "Bracket");
    EXPECT_EQ(share->models[3].number, 4);
    EXPECT_EQ(share->models[3].number_of_points, 2);

    listBracketSensor();
    send(DB_ASSIGN_SENSOR, [](DBShare& s) { s.new_number = 12; });
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }), 3003);
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 4; }), 0);
    EXPECT_EQ(send(DB_ADD_MODEL,
                   [](DBShare& s) {
                       s.models[0] = ModelInfo{};
                       s.models[0].number = 9;
                       std::strcpy(s.models[0].name, "anvil");
                   }),
              3003);
    EXPECT_EQ(cellhost::readFile(host.path("config/Anvil.mod")), cut);
    EXPECT_EQ(cellhost::readFile(host.path("config/Bracket.mod")), dbtest::two_point_model());
    const std::string index = cellhost::readFile(host.path("config/models.dat"));
    EXPECT_NE(index.find("3\tAnvil               \tb000"), std::string::npos) << index;

    writeModel("config", "Anvil.mod", dbtest::two_point_model());
    EXPECT_EQ(send(DB_INITIALIZE, [](DBShare& s) { s.status = 41; }), 0);
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = 3; }), 0);
    ASSERT_EQ(share->entry_count, 1);
    EXPECT_STREQ(share->models[0].name, "Anvil");
    EXPECT_EQ(share->models[0].number_of_points, 2);
}

// What a save stored comes back after a restart, and a model file new to the folder
// renumbers nothing.
TEST_F(TaskTest, WhatWasSavedComesBackAfterARestart) {
    writeConfig();
    start();
    send(DB_INITIALIZE);
    EXPECT_EQ(send(DB_UPDATE_MODEL,
                   [](DBShare& s) {
                       s.model_number = 3;
                       s.models[0].output = OUTPUT_TCPIP_FENNIC;
                       s.points[0].rate_code = NONE_OR_ALL;
                       s.points[0].column_step = NONE_OR_ALL;
                   }),
              0);
    EXPECT_EQ(send(DB_COPY_MODEL,
                   [](DBShare& s) {
                       s.model_number = 3;
                       s.new_number = 42;
                       std::memset(s.new_name, 0, sizeof s.new_name);
                       std::strcpy(s.new_name, "Clamp");
                   }),
              0);
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 42; }), 0);
    const std::string saved = cellhost::readFile(host.path("config/models.dat"));

    writeModel("config", "Aaa.mod", dbtest::empty_model());  // first in directory order
    EXPECT_EQ(send(DB_INITIALIZE, [](DBShare& s) { s.status = 41; }), 0);
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
    ASSERT_EQ(share->entry_count, 6);
    EXPECT_STREQ(share->models[3].name, "Bracket");
    EXPECT_EQ(share->models[3].number, 3);
    EXPECT_EQ(share->models[3].output, OUTPUT_TCPIP_FENNIC);
    EXPECT_STREQ(share->models[4].name, "Clamp");
    EXPECT_EQ(share->models[4].number, 42);
    EXPECT_EQ(share->models[4].output, OUTPUT_TCPIP_FENNIC);
    EXPECT_STREQ(share->models[5].name, "Aaa");
    EXPECT_EQ(share->models[5].number, 4);  // the lowest free number
    std::string grown = saved;
    grown.replace(grown.find("5\t\t"), 1, "6");
    grown += dbtest::crlf("4\tAaa                 \tb000\t1000\tefff\t\t// model data\n");
    EXPECT_EQ(cellhost::readFile(host.path("config/models.dat")), grown);
}

TEST_F(TaskTest, UpdateModelStoresTheThreeFieldsUnlessMinusThree) {
    writeConfig();
    start();
    send(DB_INITIALIZE);
    EXPECT_EQ(send(DB_UPDATE_MODEL,
                   [](DBShare& s) {
                       s.model_number = 3;
                       s.points[0].rate_code = 5;
                       s.points[0].column_step = NONE_OR_ALL;
                       s.models[0].output = OUTPUT_FILE;
                   }),
              0);
    send(DB_GET_MODELS, [](DBShare& s) { s.model_number = 3; });
    EXPECT_EQ(share->models[0].output, OUTPUT_FILE);
    send(DB_GET_POINTS, [](DBShare& s) {
        s.point_query_mode = ALL_SENSORS_MODE;
        s.phase_number = NONE_OR_ALL;
        s.point_number = 10;
    });
    EXPECT_EQ(share->points[0].rate_code, 5);
    EXPECT_EQ(share->points[0].column_step, 4);
    const std::string index = cellhost::readFile(host.path("config/models.dat"));
    EXPECT_NE(index.find("3\tBracket             \tb000\t1000\te000\t\t// model data\r\n"),
              std::string::npos)
        << index;
    EXPECT_NE(cellhost::readFile(host.path("config/Bracket.mod"))
                  .find("10\tP10                 \t0400\t5\t4\t// point data\r\n"),
              std::string::npos);
}

// The assignment writes its status, success or failure, so that a requester that reset
// the word never reads a failure as success. An unknown sensor number is refused with
// nothing changed and nothing saved; once sensors have changed, every model is saved.
TEST_F(TaskTest, AssignSensorWritesItsStatusAndSavesWhatItChanged) {
    writeConfig();
    start();
    send(DB_INITIALIZE);
    EXPECT_EQ(send(DB_SET_SENSOR_LIST,
                   [](DBShare& s) {
                       std::strcpy(s.sensor_info.name, "21");
                       s.sensor_info.flag = 1;
                       s.sensor_info.id_value_1 = 1;
                       s.sensor_info.id_value_2 = 2;
                   }),
              0);
    const auto assign = [](std::int32_t number) {
        return [number](DBShare& s) {
            s.status = 55;  // written over
            s.new_number = number;
        };
    };
    EXPECT_EQ(send(DB_ASSIGN_SENSOR, assign(21)), 0);
    const std::string bracket = cellhost::readFile(host.path("config/Bracket.mod"));
    EXPECT_NE(bracket.find("21\t1\t2\t\t\t\t\t\t\t// sensor id\r\n"), std::string::npos) << bracket;
    EXPECT_TRUE(texts().empty());
    EXPECT_FALSE(cellhost::fileExists(host.path("data/Bracket.mod")));
    EXPECT_EQ(send(DB_ASSIGN_SENSOR_VERSION5, assign(21)), 0);
    EXPECT_EQ(cellhost::readFile(host.path("data/Bracket.mod")), bracket);

    // An unknown sensor number: 3009, nothing changed and nothing saved (the file
    // changed on disk since stays as it is).
    writeModel("config", "Bracket.mod", dbtest::two_point_model("99"));
    EXPECT_EQ(send(DB_ASSIGN_SENSOR, assign(22)), 3009);
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Sensor error (Could not find Sensor 22 in SensorInfo list)"});
    EXPECT_EQ(cellhost::readFile(host.path("config/Bracket.mod")), dbtest::two_point_model("99"));

    // A save that fails: its code.
    std::filesystem::remove(host.path("config/Bracket.mod"));
    std::filesystem::create_directory(host.path("config/Bracket.mod"));
    EXPECT_EQ(send(DB_ASSIGN_SENSOR, assign(21)), 3000);
    EXPECT_EQ(texts().back(), "File I/O error (can't open " + host.path("config/Bracket.mod") + ")");
    std::filesystem::remove(host.path("config/Bracket.mod"));

    // Bracket's sensors and Anvil's first take the number, then Anvil's process_mode_type
    // stops the walk: 3009, and every model saved with what memory now holds.
    writeModel("config", "Bracket.mod", dbtest::two_point_model());
    writeModel("config", "Anvil.mod", dbtest::two_point_model("7", "0033"));
    ASSERT_EQ(send(DB_INITIALIZE), 0);
    EXPECT_EQ(send(DB_ASSIGN_SENSOR, assign(21)), 3009);
    EXPECT_EQ(texts().back(), "Sensor error (Invalid process_mode_type (33), Model: 4, Point: 0, "
                              "Sensor: 0)");
    const std::string anvil = cellhost::readFile(host.path("config/Anvil.mod"));
    EXPECT_NE(anvil.find("21\t1\t2\t\t\t\t\t\t\t// sensor id\r\n"), std::string::npos) << anvil;
    EXPECT_NE(anvil.find("7\t7\t8\t\t\t\t\t\t\t// sensor id\r\n"), std::string::npos) << anvil;
    EXPECT_EQ(cellhost::readFile(host.path("config/Bracket.mod")), bracket);
}

TEST_F(TaskTest, EditsThroughTheBlock) {
    writeConfig();
    start();
    send(DB_INITIALIZE);
    EXPECT_EQ(send(DB_COPY_MODEL,
                   [](DBShare& s) {
                       s.model_number = 3;
                       s.new_number = 9;
                       std::memset(s.new_name, 'x', sizeof s.new_name);  // no terminator
                   }),
              3003);  // a name too long for its file
    EXPECT_EQ(send(DB_COPY_MODEL,
                   [](DBShare& s) {
                       s.model_number = 3;
                       s.new_number = 9;
                       std::memset(s.new_name, 0, sizeof s.new_name);
                       std::memset(s.new_name, 'x', 200);
                   }),
              0);
    EXPECT_EQ(send(DB_ADD_MODEL,
                   [](DBShare& s) {
                       s.models[0] = ModelInfo{};
                       s.models[0].number = 12;
                       std::strcpy(s.models[0].name, "Hood");
                       s.models[0].control_mode = CYCLE;
                       s.models[0].process_type = 0x1000;
                       s.models[0].output = OUTPUT_TCPIP_QX;
                   }),
              0);
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
    ASSERT_EQ(share->entry_count, 6);
    EXPECT_EQ(share->models[4].number, 9);
    EXPECT_EQ(std::string(share->models[4].name), std::string(200, 'x'));
    EXPECT_EQ(share->models[4].number_of_points, 2);
    EXPECT_STREQ(share->models[5].name, "Hood");
    EXPECT_EQ(share->models[5].output, OUTPUT_TCPIP_QX);

    EXPECT_EQ(send(DB_ADD_PHASE,
                   [](DBShare& s) {
                       s.model_number = 3;
                       s.phase = PhaseInfo{};
                       std::strcpy(s.phase.name, "Second");
                   }),
              3003);
    const std::vector<std::string> reported = texts();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0],
              "Parameter error (copy_model: the new name has no terminating zero within its 260 "
              "bytes)");
    EXPECT_EQ(reported[1], "Parameter error (all available phases are in use for model #3.)");
}

// One model, one file: a name that another model has in any ASCII letter case, or a
// number that another model has, is refused by both commands that make a model, also
// under a host locale whose letter case is not ASCII's (tr_TR: "i" is not the lower
// case of "I"). What was saved stays as it was.
class CollisionTest : public TaskTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CollisionTest, NameAndNumberCollisionsAreRefused) {
    struct Case {
        std::int32_t command;
        std::int32_t number;  // of the new model
        const char* name;
        std::int32_t status;
        const char* report;  // how the one report begins; null for none
    };
    const Case cases[] = {
        {DB_ADD_MODEL, 50, "bracket", 3003,  // Bracket.mod in another case
         "add_model: the model name \"bracket\" is taken by model #3 \"Bracket\": names that "
         "differ only in letter case name one model file)"},
        {DB_ADD_MODEL, 51, "BRACKET", 3003, "add_model: the model name \"BRACKET\" is taken"},
        {DB_ADD_MODEL, 52, "line1", 3003,  // the letter I folded in ASCII, whatever the locale
         "add_model: the model name \"line1\" is taken by model #4 \"LINE1\""},
        {DB_ADD_MODEL, 53, "DEFAULTSCAN", 3003, "add_model: the model name \"DEFAULTSCAN\""},
        {DB_ADD_MODEL, 3, "Hood", 3003,  // Bracket's number
         "add_model: the model number 3 is taken by the model \"Bracket\": each model has a "
         "number of its own)"},
        {DB_ADD_MODEL, 0, "Hood", 3003, "add_model: the model number 0 is taken"},
        {DB_ADD_MODEL, 4, "bracket", 3003,  // both at once, both named
         "add_model: the model name \"bracket\" is taken by model #3 \"Bracket\": names that "
         "differ only in letter case name one model file; the model number 4 is taken by the "
         "model \"LINE1\""},
        {DB_COPY_MODEL, 60, "Line1", 3003, "copy_model: the model name \"Line1\" is taken"},
        {DB_COPY_MODEL, 2, "Fresh", 3003,
         "copy_model: the model number 2 is taken by the model \"ShinyBlack\""},
        {DB_ADD_MODEL, 12, "Hood", 0, nullptr},  // neither taken
        {DB_ADD_MODEL, 13, "hood", 3003,         // one added just now counts
         "add_model: the model name \"hood\" is taken by model #12 \"Hood\""},
        {DB_COPY_MODEL, 14, "Bracket_1", 0, nullptr},  // neither taken
        {DB_COPY_MODEL, 14, "Other", 3003, "copy_model: the model number 14 is taken"},
    };
    std::optional<dbtest::HostTurkishLocale> locale;
    if (GetParam()) {
        locale.emplace();  // set before the task's thread starts, as a host does
    }
    writeConfig();
    writeModel("config", "LINE1.mod", dbtest::two_point_model());
    start();
    send(DB_INITIALIZE);
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
    ASSERT_EQ(share->entry_count, 5);
    ASSERT_STREQ(share->models[3].name, "Bracket");
    ASSERT_STREQ(share->models[4].name, "LINE1");
    std::int32_t models = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.number);
        const std::size_t reported_before = texts().size();
        const std::int32_t status = send(c.command, [&c](DBShare& s) {
            if (c.command == DB_ADD_MODEL) {
                s.models[0] = ModelInfo{};
                s.models[0].number = c.number;
                std::strcpy(s.models[0].name, c.name);
                s.models[0].control_mode = CYCLE;
                s.models[0].process_type = 0x1000;
                s.models[0].output = OUTPUT_INTERNAL;
            } else {
                s.model_number = 3;
                s.new_number = c.number;
                std::memset(s.new_name, 0, sizeof s.new_name);
                std::strcpy(s.new_name, c.name);
            }
        });
        EXPECT_EQ(status, c.status);
        const std::vector<std::string> reported = texts();
        if (c.report == nullptr) {
            EXPECT_EQ(reported.size(), reported_before);
            ++models;
        } else {
            ASSERT_EQ(reported.size(), reported_before + 1);
            const std::string prefix = std::string("Parameter error (") + c.report;
            EXPECT_EQ(reported.back().rfind(prefix, 0), 0u) << reported.back();
        }
        ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
        EXPECT_EQ(share->entry_count, models);
    }
    // Every model saved: each file holds its own model, Bracket's and LINE1's as they
    // were read.
    const std::size_t reported_before = texts().size();
    for (const std::int32_t number : {3, 4, 12, 14}) {
        EXPECT_EQ(send(DB_SAVE_MODEL, [number](DBShare& s) { s.model_number = number; }), 0);
    }
    EXPECT_EQ(cellhost::readFile(host.path("config/Bracket.mod")), dbtest::two_point_model());
    EXPECT_EQ(cellhost::readFile(host.path("config/LINE1.mod")), dbtest::two_point_model());
    EXPECT_EQ(cellhost::readFile(host.path("config/Hood.mod")), dbtest::empty_model());
    EXPECT_EQ(cellhost::readFile(host.path("config/Bracket_1.mod")), dbtest::two_point_model());
    EXPECT_EQ(texts().size(), reported_before);
    send(DB_TERMINATE);
    task.reset();  // ended before the locale goes back
}

INSTANTIATE_TEST_SUITE_P(HostLocale, CollisionTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "TurkishHost" : "CHost";
                         });

// A name that the rule refuses never reaches the table or a file, so every later
// initialisation still reads the whole database.
TEST_F(TaskTest, RefusedNamesLeaveTheDatabaseReadable) {
    writeConfig();
    start();
    send(DB_INITIALIZE);
    EXPECT_EQ(send(DB_ADD_MODEL,
                   [](DBShare& s) {
                       s.models[0] = ModelInfo{};
                       s.models[0].number = 12;
                       std::strcpy(s.models[0].name, "My Model");
                   }),
              3003);
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 12; }), 3003);
    EXPECT_EQ(send(DB_COPY_MODEL,
                   [](DBShare& s) {
                       s.model_number = 3;
                       s.new_number = 13;
                       std::strcpy(s.new_name, "INVALID");
                   }),
              3003);
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }), 0);
    EXPECT_FALSE(cellhost::fileExists(host.path("config/My Model.mod")));
    const std::string index = cellhost::readFile(host.path("config/models.dat"));
    EXPECT_NE(index.find("4\t\t\t\t\t\t\t\t// number of models"), std::string::npos) << index;
    EXPECT_EQ(std::count(index.begin(), index.end(), '\n'), 6);

    EXPECT_EQ(send(DB_INITIALIZE, [](DBShare& s) { s.status = 77; }), 0);
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = 3; }), 0);
    EXPECT_EQ(share->models[0].number_of_points, 2);
}

// The longest acquisition line (20 values of -2000000000) is longer than 259
// characters; it reads back whole, and so do the points after it.
TEST_F(TaskTest, LongLinesReadBack) {
    writeConfig();
    start();
    send(DB_INITIALIZE);
    listBracketSensor();
    const auto point_10 = [](DBShare& s) {
        s.model_number = 3;
        s.point_number = 10;
        s.logical_sensor = 0;
    };
    ASSERT_EQ(send(DB_SET_SENSOR_INFO,
                   [&](DBShare& s) {
                       point_10(s);
                       s.sensor_params = SensorParamInfo{};
                       s.sensor_params.process_mode_type = 0x31;
                       s.sensor_params.number_of_acquisition_values = 20;
                       for (std::int32_t& value : s.sensor_params.acquisition_values) {
                           value = -2000000000;
                       }
                   }),
              0);
    ASSERT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }), 0);
    ASSERT_EQ(send(DB_INITIALIZE, [](DBShare& s) { s.status = 77; }), 0);
    EXPECT_TRUE(texts().empty());
    ASSERT_EQ(send(DB_GET_SENSOR_INFO, point_10), 0);
    EXPECT_EQ(share->sensor_params.number_of_acquisition_values, 20);
    EXPECT_EQ(share->sensor_params.acquisition_values[19], -2000000000);
    ASSERT_EQ(send(DB_GET_POINTS,
                   [](DBShare& s) {
                       s.model_number = 3;
                       s.phase_number = NONE_OR_ALL;
                       s.point_number = NONE_OR_ALL;
                       s.point_query_mode = ALL_SENSORS_MODE;
                   }),
              0);
    EXPECT_EQ(share->entry_count, 2);
}

// Claimed counts at the arrays' sizes are stored as they are; adding to them never goes
// beyond the arrays. (Counts beyond them are refused: HostileRequests_test.)
TEST_F(TaskTest, ClaimedCountsAtTheLimitsStayWithinTheArrays) {
    writeConfig();
    start();
    send(DB_INITIALIZE);
    ASSERT_EQ(send(DB_ADD_MODEL,
                   [](DBShare& s) {
                       s.models[0] = ModelInfo{};
                       s.models[0].number = 12;
                       std::strcpy(s.models[0].name, "Gear");
                       s.models[0].number_of_phases = 1;
                       s.models[0].number_of_points = 512;
                   }),
              0);
    ASSERT_EQ(send(DB_ADD_POINT,
                   [](DBShare& s) {
                       s.model_number = 12;
                       s.points[0] = PointInfo{};
                       s.points[0].number = 1;
                       std::strcpy(s.points[0].name, "P1");
                       s.points[0].display_sensor = NONE_OR_ALL;
                   }),
              0);
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = 12; }), 0);
    EXPECT_EQ(share->models[0].number_of_phases, 1);
    EXPECT_EQ(share->models[0].number_of_points, 512);
}

// A point that DB_ADD_POINT accepts leaves its model one that can be saved: the point's
// sensor takes the sensor list's id, which reads back, and is a sensor of the point for
// DB_GET_POINTS, in the save and after a restart; while no sensor is listed the point
// is refused, saying why, and nothing is stored.
TEST_F(TaskTest, AnAddedPointWithASensorIsSavedOrRefused) {
    struct Case {
        const char* model;
        std::int32_t number;
        bool listed;  // DB_SET_SENSOR_LIST before the add
    };
    const Case cases[] = {
        {"Bracket", 3, true},
        {"Bracket", 3, false},
        {"Calibration", 1, true},
        {"Calibration", 1, false},
    };
    const auto point30 = [this](std::int32_t model) -> const PointInfo* {
        EXPECT_EQ(send(DB_GET_POINTS,
                       [model](DBShare& s) {
                           s.point_query_mode = ALL_SENSORS_MODE;
                           s.model_number = model;
                           s.phase_number = NONE_OR_ALL;
                           s.point_number = 30;
                       }),
                  0);
        return share->entry_count == 1 ? &share->points[0] : nullptr;
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.listed ? " listed" : " not listed"));
        // A root of its own for each case, and the task started on it twice.
        const std::string root = host.path("case" + std::to_string(k++));
        std::filesystem::create_directories(root + "/config");
        for (const char* file : {"defaultscan.mod", "calibration.mod", "shinyblack.mod"}) {
            cellhost::writeFile(root + "/config/" + file, dbtest::empty_model());
        }
        cellhost::writeFile(root + "/config/Bracket.mod", dbtest::two_point_model());
        const auto startOnRoot = [&] {
            restartOn(root);
            ASSERT_EQ(send(DB_INITIALIZE), 0);
            if (c.listed) {
                listBracketSensor();
            }
        };
        startOnRoot();
        const std::size_t reports = texts().size();
        const std::int32_t added = send(DB_ADD_POINT, [&c](DBShare& s) {
            s.model_number = c.number;
            s.points[0] = PointInfo{};
            s.points[0].number = 30;
            std::strcpy(s.points[0].name, "P30");
            s.points[0].number_of_matching_sensors = 1;
            s.points[0].sensor_flags[0] = 0;  // the sensor list's entry
            s.points[0].display_sensor = 0;
        });
        if (c.listed) {
            EXPECT_EQ(added, 0);
            EXPECT_EQ(texts().size(), reports);
        } else {
            EXPECT_EQ(added, 3003);
            const std::vector<std::string> all = texts();
            EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(reports), all.end()),
                      (std::vector<std::string>{
                          "Parameter error (add_point: the sensor 0 of point 30 gets no id that "
                          "reads back: the sensor list's id \"\" is empty; a sensor id is 1 to "
                          "259 characters without white space)"}));
        }
        const auto check_point = [&] {
            const PointInfo* point = point30(c.number);
            if (!c.listed) {
                EXPECT_EQ(point, nullptr);
                return;
            }
            ASSERT_NE(point, nullptr);
            EXPECT_STREQ(point->name, "P30");
            EXPECT_EQ(point->number_of_matching_sensors, 1);
            EXPECT_STREQ(point->sensor_names[0], "12");
        };
        check_point();
        EXPECT_EQ(send(DB_SAVE_MODEL, [&c](DBShare& s) { s.model_number = c.number; }), 0);
        startOnRoot();
        check_point();
    }
}

// The host sets a number locale that writes "1,50"; the files stay in the C locale.
TEST_F(TaskTest, FilesKeepTheCLocaleWhateverTheHostSets) {
    writeConfig();
    const dbtest::HostCommaLocale comma;  // set before the task's thread starts
    start();
    send(DB_INITIALIZE);
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }), 0);
    const std::string file = cellhost::readFile(host.path("config/Bracket.mod"));
    send(DB_INITIALIZE);
    listBracketSensor();
    const std::int32_t status = send(DB_GET_SENSOR_INFO, [](DBShare& s) {
        s.model_number = 3;
        s.point_number = 10;
        s.logical_sensor = 0;
    });
    const SensorParamInfo params = share->sensor_params;
    send(DB_TERMINATE);
    task.reset();  // ended before the locale goes back
    EXPECT_EQ(file, dbtest::two_point_model());
    ASSERT_EQ(status, 0);
    ASSERT_EQ(params.number_of_filters, 1);
    EXPECT_EQ(params.filters[0].number_of_values, 2);
    EXPECT_EQ(params.filters[0].values[0], 1.5f);
    EXPECT_EQ(params.filters[0].values[1], -0.25f);
}

TEST_F(TaskTest, SensorAndAlgorithmParametersRoundTrip) {
    writeConfig();
    start();
    send(DB_INITIALIZE);
    listBracketSensor();
    auto select = [](DBShare& s) {
        s.model_number = 3;
        s.point_number = 20;
        s.logical_sensor = 0;
    };
    EXPECT_EQ(send(DB_SET_SENSOR_INFO,
                   [&](DBShare& s) {
                       select(s);
                       s.sensor_params = SensorParamInfo{};
                       s.sensor_params.process_mode_type = 0x32;
                       s.sensor_params.number_of_acquisition_values = 1;
                       s.sensor_params.acquisition_values[0] = 444;
                   }),
              0);
    EXPECT_EQ(send(DB_SET_ALGORITHM_INFO,
                   [&](DBShare& s) {
                       select(s);
                       s.algorithm_params = AlgorithmParamInfo{};
                       s.algorithm_params.algorithm_type = 0x2000;
                       s.algorithm_params.number_of_values = 1;
                       s.algorithm_params.values[0] = 0.5f;
                   }),
              0);
    ASSERT_EQ(send(DB_GET_SENSOR_INFO, select), 0);
    EXPECT_EQ(share->sensor_params.process_mode_type, 0x32);
    EXPECT_EQ(share->sensor_params.acquisition_values[0], 444);
    EXPECT_EQ(share->sensor_params.number_of_filters, 0);
    ASSERT_EQ(send(DB_GET_ALGORITHM_INFO, select), 0);
    EXPECT_EQ(share->algorithm_params.algorithm_type, 0x2000);
    EXPECT_FLOAT_EQ(share->algorithm_params.values[0], 0.5f);
    ASSERT_EQ(send(DB_GET_SENSOR_LIST), 0);
    EXPECT_STREQ(share->sensor_info.name, "12");
}

TEST_F(TaskTest, Version5FilesAreFoundAndBackedUp) {
    start();
    EXPECT_EQ(send(DB_FIND_VERSION5_FILES), 3006);
    EXPECT_EQ(send(DB_BACKUP_VERSION5_FILES), 3006);
    EXPECT_TRUE(texts().empty());
    writeModel("data", "Old.mod", dbtest::empty_model());
    EXPECT_EQ(send(DB_FIND_VERSION5_FILES), 0);
    EXPECT_EQ(send(DB_BACKUP_VERSION5_FILES), 0);
    EXPECT_TRUE(cellhost::fileExists(host.path("data/Old.mod.bak")));
    EXPECT_EQ(send(DB_FIND_VERSION5_FILES), 3006);
}

TEST_F(TaskTest, TheThreadIsNamed) {
    win32ctl::setTracing(true);
    start();
    send(DB_ALIVE);
    DWORD task_thread = 0;
    for (const win32ctl::TraceEntry& entry : win32ctl::trace()) {
        if (entry.kind == win32ctl::TraceKind::Set && entry.name == "DBReturn") {
            task_thread = entry.threadId;  // the reply comes from the task's thread
        }
    }
    ASSERT_NE(task_thread, 0u);
    EXPECT_EQ(win32ctl::threadName(task_thread), "DatabaseThread");
}

}  // namespace
