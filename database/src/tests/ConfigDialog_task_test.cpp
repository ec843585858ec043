// The configuration run of ShowConfig and the database task at once: while the scripted
// user edits, saves and cancels on the host's thread, another task's thread keeps
// sending queries and the sensor list. Every action of the dialogs and every command
// hold the one table lock, so the task never reads a record half written (the
// ThreadSanitizer preset reports any access that it does not order).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ConfigDialog.h"
#include "ConfigTemplates.h"
#include "TaskHost.h"
#include "mfc_driver.h"

namespace {

using namespace dbtest;

class TaskAndRunTest : public TaskTest {
  protected:
    TaskAndRunTest() {
        mfctest::reset();
        win32ctl::registerModule("database.dll", {});
        writeConfig();
        start();
        send(DB_INITIALIZE);
        send(DB_SET_SENSOR_LIST, [](DBShare& s) { setSensor(s); });
    }
    ~TaskAndRunTest() override { mfctest::reset(); }

    static void setSensor(DBShare& s) {
        std::strcpy(s.sensor_info.name, "12");
        s.sensor_info.flag = 1;
        s.sensor_info.id_value_1 = 7;
        s.sensor_info.id_value_2 = 8;
    }

    // Sends a command from the main task's pair and reads its answer under the block's
    // lock.
    std::int32_t ask(std::int32_t command, const std::function<void(DBShare&)>& arguments,
                     const std::function<void(const DBShare&)>& answer = {}) {
        EXPECT_TRUE(requestors[MAIN]->request([&] {
            share->command = command;
            arguments(*share);
        }));
        std::int32_t status = -1;
        requestors[MAIN]->read([&] {
            status = share->status;
            if (answer) {
                answer(*share);
            }
        });
        return status;
    }

    // Queries until `stop`: what the models and the points of slot 3 were named in each
    // answer, and every status.
    void query(const std::atomic<bool>& stop) {
        while (!stop.load()) {
            statuses.push_back(ask(
                DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; },
                [&](const DBShare& s) {
                    for (int k = 0; k < s.entry_count; ++k) {
                        modelNames.insert(s.models[k].name);
                    }
                }));
            statuses.push_back(ask(
                DB_GET_POINTS,
                [](DBShare& s) {
                    s.point_query_mode = ALL_SENSORS_MODE;
                    s.model_number = 3;
                    s.phase_number = NONE_OR_ALL;
                    s.point_number = NONE_OR_ALL;
                },
                [&](const DBShare& s) {
                    for (int k = 0; k < s.entry_count; ++k) {
                        pointNames.insert(s.points[k].name);
                    }
                }));
            statuses.push_back(ask(DB_SET_SENSOR_LIST, setSensor));
            ++rounds;
        }
    }

    std::vector<std::int32_t> statuses;
    std::set<std::string> modelNames;
    std::set<std::string> pointNames;
    std::atomic<int> rounds{0};
};

// The scripted user waits until the querying thread has answered a round, so that every
// action overlaps the queries.
void awaitRounds(const std::atomic<int>& rounds, int wanted) {
    for (int k = 0; k < 5000 && rounds.load() < wanted; ++k) {
        Sleep(1);
    }
}

TEST_F(TaskAndRunTest, QueriesDuringEditsAndSavesSeeWholeRecords) {
    std::atomic<bool> stop{false};
    std::thread queries;
    struct Joined {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joined() {
            stop = true;
            if (thread.joinable()) {
                thread.join();
            }
        }
    } joined{stop, queries};
    const auto overlap = [&] {
        mfctest::inspect([&](mfctest::DialogView&) { awaitRounds(rounds, rounds.load() + 1); });
    };
    mfctest::inspect([&](mfctest::DialogView&) { queries = std::thread([&] { query(stop); }); });
    overlap();
    // Modify renames Bracket in place.
    mfctest::clickRow(ID_LIST, 3);
    mfctest::click(ID_MODIFY);
    mfctest::setText(ID_MODEL_NAME, "Bracket2");
    mfctest::click(ID_OK);
    overlap();
    // Copy, then Add a model with its phase.
    mfctest::clickRow(ID_LIST, 3);
    mfctest::click(ID_COPY);
    overlap();
    mfctest::click(ID_ADD);
    mfctest::setText(ID_MODEL_NAME, "Gear");
    mfctest::setText(ID_MODEL_NUMBER, "12");
    mfctest::click(ID_OK);
    overlap();
    // The points of Bracket2: add one with the known sensor, rename another, delete the
    // sensor of a third in the sensor list and put it back, then apply.
    mfctest::clickRow(ID_LIST, 3);
    mfctest::click(ID_POINT);
    mfctest::click(ID_ADD);
    mfctest::setText(ID_POINT_NAME, "P30");
    mfctest::setText(ID_POINT_NUMBER, "30");
    mfctest::click(ID_SENSOR_LIST_BUTTON);
    mfctest::click(ID_ADD);
    mfctest::click(ID_OK);
    mfctest::click(ID_OK);
    overlap();
    mfctest::clickRow(ID_LIST, 1);
    mfctest::click(ID_MODIFY);
    mfctest::setText(ID_POINT_NAME, "P21");
    mfctest::click(ID_SENSOR_LIST_BUTTON);
    mfctest::click(ID_DELETE);
    mfctest::click(ID_ADD);
    mfctest::click(ID_OK);
    mfctest::click(ID_OK);
    overlap();
    mfctest::clickRow(ID_LIST, 0);
    mfctest::click(ID_COPY);
    mfctest::click(ID_APPLY);
    overlap();
    mfctest::click(ID_CANCEL);  // of the point list: its slots come back
    overlap();
    // The phase's point map: move, delete and add an entry.
    mfctest::clickRow(ID_LIST, 3);
    mfctest::click(ID_PHASE);
    mfctest::clickRow(ID_LIST, 0);
    mfctest::click(ID_PHASE);  // "Point Map ..."
    mfctest::clickRow(ID_LIST, 0);
    mfctest::click(ID_MAP_DELETE);
    mfctest::answerMessageBox(IDYES);
    mfctest::click(ID_MAP_ADD);
    mfctest::click(ID_OK);
    overlap();
    mfctest::click(ID_OK);  // of the point map
    mfctest::click(ID_APPLY);
    mfctest::click(ID_CANCEL);
    overlap();
    // Apply saves everything; Cancel then puts back what Apply saved.
    mfctest::click(ID_APPLY);
    overlap();
    mfctest::inspect([&](mfctest::DialogView&) {
        stop = true;
        queries.join();
    });
    mfctest::click(ID_CANCEL);
    ShowConfig();
    EXPECT_EQ(mfctest::pendingActions(), 0u);
    EXPECT_EQ(mfctest::pendingAnswers(), 0u);

    EXPECT_GT(rounds.load(), 10);
    EXPECT_EQ(statuses, std::vector<std::int32_t>(statuses.size(), 0));
    // Each answer held a name as one side or the other had written it, never a mix.
    const std::set<std::string> models = {"DefaultScan", "Calibration", "ShinyBlack",
                                          "Bracket",     "Bracket2",    "Bracket2_1",
                                          "Gear"};
    for (const std::string& name : modelNames) {
        EXPECT_EQ(models.count(name), 1u) << name;
    }
    EXPECT_EQ(modelNames.count("Gear"), 1u);
    const std::set<std::string> points = {"P10", "P20", "P21", "P30", "P10_1"};
    for (const std::string& name : pointNames) {
        EXPECT_EQ(points.count(name), 1u) << name;
    }
    EXPECT_EQ(pointNames.count("P30"), 1u);
    // Cancel of the model list: the table as the last Apply saved it.
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
    ASSERT_EQ(share->entry_count, 6);
    EXPECT_STREQ(share->models[3].name, "Bracket2");
    EXPECT_STREQ(share->models[4].name, "Bracket2_1");
    EXPECT_STREQ(share->models[5].name, "Gear");
    EXPECT_TRUE(cellhost::fileExists(host.path("config/Bracket2.mod")));
    EXPECT_TRUE(cellhost::fileExists(host.path("config/Gear.mod")));
}


// Renumbering a point in Modify Point changes the phase's point map and the point in one
// step: a phase query of the main task, served while the user renumbers the point over
// and over, always finds every point that the map names.
TEST_F(TaskAndRunTest, PhaseQueriesDuringARenumberFindEveryPoint) {
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::int32_t> phaseStatuses;
    std::set<std::int32_t> mapNumbers;
    std::thread queries;
    struct Joined {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joined() {
            stop = true;
            if (thread.joinable()) {
                thread.join();
            }
        }
    } joined{stop, queries};
    const auto phaseQuery = [&] {
        while (!stop.load()) {
            phaseStatuses.push_back(ask(
                DB_GET_POINTS,
                [](DBShare& s) {
                    s.point_query_mode = ALL_SENSORS_MODE;
                    s.model_number = 3;
                    s.phase_number = 1;  // Bracket's phase "Run": points 20 and 10
                    s.point_number = NONE_OR_ALL;
                },
                [&](const DBShare& s) {
                    for (int k = 0; k < s.entry_count; ++k) {
                        mapNumbers.insert(s.points[k].number);
                    }
                }));
            ++answered;
        }
    };
    mfctest::clickRow(ID_LIST, 3);
    mfctest::click(ID_POINT);
    mfctest::inspect([&](mfctest::DialogView&) { queries = std::thread(phaseQuery); });
    constexpr int RENUMBERS = 200;
    for (int k = 0; k < RENUMBERS; ++k) {
        mfctest::inspect([&](mfctest::DialogView&) { awaitRounds(answered, answered.load() + 1); });
        mfctest::clickRow(ID_LIST, 0);  // P10, continuous, in the map after P20
        mfctest::click(ID_MODIFY);
        mfctest::setText(ID_POINT_NUMBER, k % 2 == 0 ? "40" : "10");
        mfctest::click(ID_OK);
    }
    mfctest::inspect([&](mfctest::DialogView&) {
        stop = true;
        queries.join();
    });
    mfctest::click(ID_CANCEL);
    mfctest::click(ID_CANCEL);
    ShowConfig();
    EXPECT_EQ(mfctest::pendingActions(), 0u);
    EXPECT_EQ(mfctest::pendingAnswers(), 0u);

    EXPECT_GE(answered.load(), RENUMBERS);
    EXPECT_EQ(std::count(phaseStatuses.begin(), phaseStatuses.end(), 0),
              static_cast<std::ptrdiff_t>(phaseStatuses.size()));
    EXPECT_EQ(mapNumbers, std::set<std::int32_t>({10, 20, 40}));
}

}  // namespace
