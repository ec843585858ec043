// Every save of the model folder is all or nothing: ended just before each of its file
// steps, as a killed process ends it, or cut there by a power cut on a disk that keeps
// only what was synced (PowerCut.h), the next DB_INITIALIZE finds every model exactly as
// before the save or exactly as after it, and no file of the save is left; cut once the
// save has answered, the save is there. With the step failing instead (a full disk), the
// save changes nothing on disk, and the dialogs' Cancel puts back in memory what the
// files hold.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ConfigDialog.h"
#include "ConfigTemplates.h"
#include "FolderCommit.h"
#include "FolderOwner.h"
#include "ModelTable.h"
#include "ModelText.h"
#include "PowerCut.h"
#include "TaskHost.h"
#include "mfc_driver.h"

namespace {

using namespace dbtest;
using namespace mfctest;

constexpr Disk DISKS[] = {Disk::Strict, Disk::NamesKept};

// The hook's state: the steps counted, and the step (from 0) at which to stop or fail.
std::atomic<int> g_steps{0};
std::atomic<int> g_at{-1};
std::atomic<bool> g_fail{false};
std::atomic<bool> g_stopped{false};

CommitStepAnswer step_hook(CommitStep kind, const std::string&) {
    if (g_stopped.load()) {
        return {CommitStepAnswer::Stop, 0};  // the process has ended: nothing more is done
    }
    const int step = g_steps.fetch_add(1);
    if (step != g_at.load()) {
        // The order of the steps is tested here, not their durability (FolderCommit_test
        // syncs): the syncs are skipped, so that the many saves stay quick.
        const bool sync = kind == CommitStep::Sync || kind == CommitStep::SyncFolder;
        return {sync ? CommitStepAnswer::SkipSync : CommitStepAnswer::Go, 0};
    }
    if (g_fail.load()) {
        return {CommitStepAnswer::Fail, ENOSPC};
    }
    g_stopped.store(true);
    return {CommitStepAnswer::Stop, 0};
}

void arm(int at, bool fail) {
    g_steps.store(0);
    g_at.store(at);
    g_fail.store(fail);
    g_stopped.store(false);
    set_commit_step_hook(step_hook);
}

void disarm() {
    set_commit_step_hook(nullptr);
}

std::string index_line(std::int32_t number, const std::string& name, unsigned control,
                       unsigned process, unsigned output) {
    char line[400];
    std::snprintf(line, sizeof line, "%d\t%-20s\t%04x\t%04x\t%04x\t\t// model data\r\n", number,
                  name.c_str(), control, process, output);
    return line;
}

// Each save path's steps are walked in this many rows, so that the rows run in parallel:
// row r stops (or fails) before steps r, r + ROWS, r + 2 * ROWS, ...
constexpr int ROWS = 6;

// (save path, row)
using Row = std::tuple<int, int>;

class AllOrNothingTest : public TaskTest, public ::testing::WithParamInterface<Row> {
  protected:
    AllOrNothingTest() {
        mfctest::reset();
        win32ctl::registerModule(DATABASE_MODULE, {});
        createObjects();
        for (ProcessTypeEntry& entry : share->process_types) {
            entry.id = NONE_OR_ALL;
        }
        setProcessType(0, "Default", PROCESS_TYPE_DEFAULT);
        setProcessType(1, "Calibration", PROCESS_TYPE_CALIBRATION);
        start();
    }
    ~AllOrNothingTest() override {
        disarm();
        PowerCut::reset();
        mfctest::reset();
    }

    void setProcessType(int index, const char* name, std::int32_t id) {
        std::strcpy(share->process_types[index].name, name);
        share->process_types[index].id = id;
    }

    // The built-in three, Bracket #42 (CYCLE, TCPIP: FENNIC, two points) and Anvil #7
    // (FMS, FILE, two points), as saved; a fresh folder.
    void writeFolder() {
        std::filesystem::remove_all(host.path("config"));
        std::filesystem::create_directory(host.path("config"));
        writeConfig();
        std::string bracket = two_point_model();
        // Phase number 0, which the phase dialog keeps.
        bracket.replace(bracket.find("1\tRun"), 1, "0");
        writeModel("config", "Bracket.mod", bracket);
        writeModel("config", "Anvil.mod", two_point_model("12", "0030"));
        writeModel("config", "models.dat",
                   "version 2.00\r\n5\t\t\t\t\t\t\t\t// number of models\r\n" +
                       index_line(0, "DefaultScan", 0xb000, 0x1000, 0xefff) +
                       index_line(1, "Calibration", 0xa000, 0x2000, 0xefff) +
                       index_line(2, "ShinyBlack", 0xb000, 0x1000, 0xefff) +
                       index_line(42, "Bracket", 0xa000, 0x1000, 0xe100) +
                       index_line(7, "Anvil", 0xb000, 0x1000, 0xe000));
    }

    // A start: the task reads the folder, ending a save that a stop interrupted.
    std::string restart() {
        EXPECT_EQ(send(DB_INITIALIZE, [](DBShare& s) { s.status = 0; }), 0);
        return table_text();
    }

    // The names in "config" that are no file of the database: a save left them.
    std::vector<std::string> leftovers() const {
        const auto ends_with = [](const std::string& name, const std::string& end) {
            return name.size() > end.size() &&
                   name.compare(name.size() - end.size(), end.size(), end) == 0;
        };
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(host.path("config"))) {
            const std::string name = entry.path().filename().string();
            const bool kept = ends_with(name, ".mod") || ends_with(name, ".mod.bak") ||
                              name == "models.dat" || name == "models.dat.bak";
            if (!kept || entry.is_directory()) {
                left.push_back(name);
            }
        }
        return left;
    }
};

using Send = std::function<std::int32_t(std::int32_t, std::function<void(DBShare&)>)>;

// One save path: the edit and the save, as a user or a peer makes them.
struct SavePath {
    const char* name;
    void (*run)(const Send& send);
    bool dialogs;  // memory must agree with the files after Cancel
};

// Return that may fail keeps its dialog open: the Cancels after it close what is open.
void renameBracketAndReturn(const Send&) {
    clickRow(ID_LIST, 3);
    click(ID_MODIFY);
    setText(ID_MODEL_NAME, "Gear");
    click(ID_OK);
    click(ID_OK);  // Return
    click(ID_CANCEL);
    ShowConfig();
    mfctest::reset();
}

void deleteAnvilAndReturn(const Send&) {
    clickRow(ID_LIST, 4);
    click(ID_DELETE);
    answerMessageBox(IDYES, "Delete 'Anvil'?");
    click(ID_OK);
    click(ID_CANCEL);
    ShowConfig();
    mfctest::reset();
}

void renumberBracketApplyAndCancel(const Send&) {
    clickRow(ID_LIST, 3);
    click(ID_MODIFY);
    setText(ID_MODEL_NUMBER, "43");
    selectString(ID_OUTPUT, ".ZRN FILE");
    click(ID_OK);
    click(ID_APPLY);
    click(ID_CANCEL);
    ShowConfig();
    mfctest::reset();
}

void renameThePhaseAndReturn(const Send&) {
    clickRow(ID_LIST, 3);
    click(ID_PHASE);
    clickRow(ID_LIST, 0);
    click(ID_MODIFY);
    setText(ID_PHASE_NAME, "Edited");
    click(ID_OK);
    click(ID_OK);  // the phase list's Return
    click(ID_CANCEL);
    click(ID_CANCEL);
    ShowConfig();
    mfctest::reset();
}

void deleteAPointApplyAndCancel(const Send&) {
    clickRow(ID_LIST, 3);
    click(ID_POINT);
    clickRow(ID_LIST, 1);
    click(ID_DELETE);
    answerMessageBox(IDYES, "Delete 'P20'?");
    click(ID_APPLY);
    click(ID_CANCEL);
    click(ID_CANCEL);
    ShowConfig();
    mfctest::reset();
}

// The point list of a model renamed in the model list: its save writes the file that
// the index names.
void renameThenPointListReturnAndCancel(const Send&) {
    clickRow(ID_LIST, 3);
    click(ID_MODIFY);
    setText(ID_MODEL_NAME, "Gear");
    click(ID_OK);
    clickRow(ID_LIST, 3);
    click(ID_POINT);
    clickRow(ID_LIST, 1);
    click(ID_DELETE);
    answerMessageBox(IDYES, "Delete 'P20'?");
    click(ID_OK);  // the point list's Return
    click(ID_CANCEL);
    click(ID_CANCEL);
    ShowConfig();
    mfctest::reset();
}

void copyAndSaveModel(const Send& send) {
    send(DB_COPY_MODEL, [](DBShare& s) {
        s.model_number = 42;
        s.new_number = 9;
        std::strcpy(s.new_name, "Axle");
    });
    send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 9; });
}

void updateModel(const Send& send) {
    send(DB_UPDATE_MODEL, [](DBShare& s) {
        s.model_number = 42;
        s.points[0].rate_code = 5;
        s.points[0].column_step = NONE_OR_ALL;
        s.models[0].output = OUTPUT_FILE;
    });
}

void assignSensor(const Send& send) {
    send(DB_SET_SENSOR_LIST, [](DBShare& s) {
        std::strcpy(s.sensor_info.name, "5");
        s.sensor_info.flag = 1;
        s.sensor_info.id_value_1 = 99;
    });
    send(DB_ASSIGN_SENSOR, [](DBShare& s) { s.new_number = 5; });
}

const SavePath SAVE_PATHS[] = {
    {"model list: rename, Return", renameBracketAndReturn, true},
    {"model list: Delete, Return", deleteAnvilAndReturn, true},
    {"model list: number and output, Apply, Cancel", renumberBracketApplyAndCancel, true},
    {"phase list: rename the phase, Return", renameThePhaseAndReturn, true},
    {"point list: Delete, Apply, Cancel", deleteAPointApplyAndCancel, true},
    {"model list: rename; point list: Delete, Return; model list: Cancel",
     renameThenPointListReturnAndCancel, true},
    {"DB_COPY_MODEL, DB_SAVE_MODEL", copyAndSaveModel, false},
    {"DB_UPDATE_MODEL", updateModel, false},
    {"DB_ASSIGN_SENSOR", assignSensor, false},
};

}  // namespace

TEST_P(AllOrNothingTest, AStopBeforeAnyStepLeavesEveryModelAsBeforeOrAsAfter) {
    const Send sender = [this](std::int32_t command, std::function<void(DBShare&)> arguments) {
        return send(command, arguments);
    };
    {
        const SavePath& path = SAVE_PATHS[std::get<0>(GetParam())];
        const int row = std::get<1>(GetParam());
        SCOPED_TRACE(path.name);
        const std::vector<std::string> folders = {host.path("config")};
        writeFolder();
        const std::string before = restart();
        // Unstopped, counting its steps; then the power cut once it has answered.
        PowerCut::arm(folders, -1);
        path.run(sender);
        const int steps = PowerCut::steps();
        PowerCut::disarm();
        const std::string after = restart();
        ASSERT_NE(after, before);
        ASSERT_GT(steps, 0);
        EXPECT_TRUE(leftovers().empty());
        for (const Disk disk : DISKS) {
            SCOPED_TRACE(std::string("power cut after the save, ") + disk_name(disk));
            PowerCut::restore(disk);
            EXPECT_EQ(restart(), after);
            EXPECT_EQ(leftovers(), std::vector<std::string>());
        }

        for (int at = row; at < steps; at += ROWS) {
            SCOPED_TRACE("stopped before step " + std::to_string(at));
            writeFolder();
            ASSERT_EQ(restart(), before);
            PowerCut::arm(folders, at);
            path.run(sender);
            PowerCut::disarm();
            // The process ended there, every file as it stood.
            std::string found = restart();
            EXPECT_TRUE(found == before || found == after) << found;
            EXPECT_EQ(leftovers(), std::vector<std::string>());
            // The power went there.
            for (const Disk disk : DISKS) {
                SCOPED_TRACE(disk_name(disk));
                PowerCut::restore(disk);
                found = restart();
                EXPECT_TRUE(found == before || found == after) << found;
                EXPECT_EQ(leftovers(), std::vector<std::string>());
            }
        }
    }
}

TEST_P(AllOrNothingTest, AFailedStepChangesNoModelAndCancelKeepsMemoryAsTheFiles) {
    const Send sender = [this](std::int32_t command, std::function<void(DBShare&)> arguments) {
        return send(command, arguments);
    };
    {
        const SavePath& path = SAVE_PATHS[std::get<0>(GetParam())];
        const int row = std::get<1>(GetParam());
        SCOPED_TRACE(path.name);
        writeFolder();
        const std::string before = restart();
        arm(-1, false);
        path.run(sender);
        const int steps = g_steps.load();
        disarm();
        const std::string after = restart();
        ASSERT_NE(after, before);

        for (int at = row; at < steps; at += ROWS) {
            SCOPED_TRACE("failed at step " + std::to_string(at));
            writeFolder();
            ASSERT_EQ(restart(), before);
            arm(at, true);
            path.run(sender);
            disarm();
            const std::string in_memory = table_text();
            const std::string found = restart();
            EXPECT_TRUE(found == before || found == after) << found;
            EXPECT_EQ(leftovers(), std::vector<std::string>());
            if (path.dialogs) {
                EXPECT_EQ(in_memory, found);
            }
        }
    }
}

// Every row of every save path, named "path<p>_row<r>".
INSTANTIATE_TEST_SUITE_P(
    EverySavePath, AllOrNothingTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(SAVE_PATHS))),
                       ::testing::Range(0, ROWS)),
    [](const ::testing::TestParamInfo<Row>& row) {
        return "path" + std::to_string(std::get<0>(row.param)) + "_row" +
               std::to_string(std::get<1>(row.param));
    });
