// What the configuration dialogs saved comes back when the database starts again on the
// folder: every edit, and nothing else changed, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ConfigDialog.h"
#include "ConfigTemplates.h"
#include "TaskHost.h"
#include "mfc_driver.h"

namespace {

using namespace dbtest;

// A model as DB_GET_MODELS lists it.
struct Listed {
    std::int32_t number;
    std::int32_t control_mode;
    std::int32_t process_type;
    std::int32_t output;
    std::int32_t phases;
    std::int32_t points;
    bool operator==(const Listed& o) const {
        return number == o.number && control_mode == o.control_mode &&
               process_type == o.process_type && output == o.output && phases == o.phases &&
               points == o.points;
    }
};

void PrintTo(const Listed& m, std::ostream* os) {
    *os << "#" << m.number << " " << std::hex << m.control_mode << " " << m.process_type << " "
        << m.output << std::dec << " phases " << m.phases << " points " << m.points;
}

class RestartTest : public TaskTest {
  protected:
    RestartTest() {
        mfctest::reset();
        win32ctl::registerModule("database.dll", {});
        writeConfig();  // the built-in three and Bracket
        writeModel("config", "Gear.mod", two_point_model());
        writeModel("config", "Anvil.mod", two_point_model("12", "0030"));
        createObjects();
        for (ProcessTypeEntry& entry : share->process_types) {
            entry.id = NONE_OR_ALL;
        }
        setProcessType(0, "Default", PROCESS_TYPE_DEFAULT);
        setProcessType(1, "Calibration", PROCESS_TYPE_CALIBRATION);
        setProcessType(2, "Deburr", 0x3000);
        start();
        EXPECT_EQ(send(DB_INITIALIZE, [](DBShare& s) { s.status = 0; }), 0);
    }
    ~RestartTest() override { mfctest::reset(); }

    void setProcessType(int index, const char* name, std::int32_t id) {
        std::strcpy(share->process_types[index].name, name);
        share->process_types[index].id = id;
    }

    // The row of the model named `name` in `listed` (models() order), or -1.
    static int row_of(const std::vector<std::pair<std::string, Listed>>& listed,
                      const std::string& name) {
        for (std::size_t k = 0; k < listed.size(); ++k) {
            if (listed[k].first == name) {
                return static_cast<int>(k);
            }
        }
        return -1;
    }

    // The models in slot order, by name.
    std::vector<std::pair<std::string, Listed>> models() {
        std::vector<std::pair<std::string, Listed>> listed;
        EXPECT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
        for (int k = 0; k < share->entry_count; ++k) {
            const ModelInfo& m = share->models[k];
            listed.push_back({m.name,
                              {m.number, m.control_mode, m.process_type, m.output,
                               m.number_of_phases, m.number_of_points}});
        }
        return listed;
    }

    // Every file of "config" with its bytes.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(host.path("config"))) {
            all[entry.path().filename().string()] = cellhost::readFile(entry.path().string());
        }
        return all;
    }

    void restart() {
        send(DB_TERMINATE);
        ASSERT_TRUE(task->waitFinished());
        task = std::make_unique<peerkit::TaskThread>(DBmain);
        EXPECT_EQ(send(DB_INITIALIZE, [](DBShare& s) { s.status = 0; }), 0);
    }
};

// A models.dat line as the cell writes it.
std::string index_line(std::int32_t number, const std::string& name, unsigned control,
                       unsigned process, unsigned output) {
    char line[400];
    std::snprintf(line, sizeof line, "%d\t%-20s\t%04x\t%04x\t%04x\t\t// model data\r\n", number,
                  name.c_str(), control, process, output);
    return line;
}

}  // namespace

TEST_F(RestartTest, WhatTheDialogsSavedComesBackAndNothingElse) {
    const auto before = files();
    std::vector<std::string> order;
    std::map<std::string, Listed> at_start;
    for (const auto& [name, model] : models()) {
        order.push_back(name);
        at_start[name] = model;
    }
    ASSERT_EQ(order.size(), 6u);
    const auto row = [&](const std::string& name) {
        const auto found = std::find(order.begin(), order.end(), name);
        return static_cast<int>(found - order.begin());
    };
    // Bracket: P20 deleted, then number, control mode, process type and output.
    mfctest::clickRow(ID_LIST, row("Bracket"));
    mfctest::click(ID_POINT);
    mfctest::clickRow(ID_LIST, 1);
    mfctest::click(ID_DELETE);
    mfctest::answerMessageBox(IDYES, "Delete 'P20'?");
    mfctest::click(ID_OK);
    mfctest::clickRow(ID_LIST, row("Bracket"));
    mfctest::click(ID_MODIFY);
    mfctest::setText(ID_MODEL_NUMBER, "42");
    mfctest::selectString(ID_CONTROL_MODE, "CYCLE");  // one continuous point: allowed
    mfctest::selectString(ID_PROCESS_TYPE, "Deburr");
    mfctest::selectString(ID_OUTPUT, "TCPIP: FENNIC");
    mfctest::click(ID_OK);
    // Gear: number, process type and output.
    mfctest::clickRow(ID_LIST, row("Gear"));
    mfctest::click(ID_MODIFY);
    mfctest::setText(ID_MODEL_NUMBER, "7");
    mfctest::selectString(ID_PROCESS_TYPE, "Calibration");
    mfctest::selectString(ID_OUTPUT, ".ZRN FILE");
    mfctest::click(ID_OK);
    // Anvil deleted; rows after it move up, so it goes last.
    mfctest::clickRow(ID_LIST, row("Anvil"));
    mfctest::click(ID_DELETE);
    mfctest::answerMessageBox(IDYES, "Delete 'Anvil'?");
    mfctest::click(ID_OK);  // Return; the built-in models have no points: OK to each
    ShowConfig();
    EXPECT_EQ(mfctest::pendingActions(), 0u);
    EXPECT_EQ(mfctest::pendingAnswers(), 0u);
    EXPECT_TRUE(texts().empty());
    const auto saved = files();

    restart();

    // Every edit is back, and the other models are as they were.
    std::map<std::string, Listed> expected = at_start;
    expected.erase("Anvil");
    expected["Bracket"] = {42, CYCLE, 0x3000, OUTPUT_TCPIP_FENNIC, 1, 1};
    expected["Gear"] = {7, FMS, PROCESS_TYPE_CALIBRATION, OUTPUT_FILE, 1, 2};
    std::map<std::string, Listed> after;
    std::vector<std::string> order_after;
    for (const auto& [name, model] : models()) {
        after[name] = model;
        order_after.push_back(name);
    }
    EXPECT_EQ(after, expected);
    ASSERT_EQ(send(DB_GET_POINTS,
                   [](DBShare& s) {
                       s.point_query_mode = ALL_SENSORS_MODE;
                       s.model_number = 42;
                       s.phase_number = 1;
                       s.point_number = NONE_OR_ALL;
                   }),
              0);
    ASSERT_EQ(share->entry_count, 1);
    EXPECT_STREQ(share->points[0].name, "P10");

    // The files: the index and Bracket as the edits make them, Anvil set aside, every
    // other file byte for byte as it was; the restart changed none of them.
    std::string index = "version 2.00\r\n5\t\t\t\t\t\t\t\t// number of models\r\n";
    for (const std::string& name : order_after) {
        const Listed& m = after[name];
        index += index_line(m.number, name, static_cast<unsigned>(m.control_mode),
                            static_cast<unsigned>(m.process_type), static_cast<unsigned>(m.output));
    }
    std::string bracket = two_point_model();
    const std::size_t p20 = bracket.find("20\tP20");
    bracket.erase(p20);  // P20's block is the last
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = bracket.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bracket.replace(at, from.size(), to);
    };
    replace("1\tRun                 \t2\t", "1\tRun                 \t1\t");
    replace("20\t\t\t\t\t\t\t\t// point numbers\r\n10\r\n", "10\t\t\t\t\t\t\t\t// point numbers\r\n");
    replace("2\t\t\t\t\t\t\t\t// number of points", "1\t\t\t\t\t\t\t\t// number of points");
    std::map<std::string, std::string> wanted = before;
    wanted.erase("Anvil.mod");
    wanted["Anvil.mod.bak"] = before.at("Anvil.mod");
    wanted["Bracket.mod"] = bracket;
    wanted["models.dat"] = index;
    EXPECT_EQ(saved, wanted);
    EXPECT_EQ(files(), saved);
    EXPECT_TRUE(texts().empty());
}

// A renamed model comes back once, under its new name with its number and codes; the
// file of the old name is set aside by the save that wrote the new one.
TEST_F(RestartTest, ARenamedModelComesBackOnceAndItsOldFileIsSetAside) {
    const auto before = files();
    const auto at_start = models();
    const int row = row_of(at_start, "Bracket");
    ASSERT_GE(row, 0);
    mfctest::clickRow(ID_LIST, row);
    mfctest::click(ID_MODIFY);
    mfctest::setText(ID_MODEL_NAME, "Axel");
    mfctest::click(ID_OK);
    mfctest::click(ID_OK);  // Return; the built-in models have no points: OK to each
    ShowConfig();
    EXPECT_EQ(mfctest::pendingActions(), 0u);

    restart();

    auto expected = at_start;
    expected[static_cast<std::size_t>(row)].first = "Axel";
    EXPECT_EQ(models(), expected);
    EXPECT_FALSE(cellhost::fileExists(host.path("config/Bracket.mod")));
    EXPECT_EQ(cellhost::readFile(host.path("config/Bracket.mod.bak")), before.at("Bracket.mod"));
    EXPECT_EQ(cellhost::readFile(host.path("config/Axel.mod")), before.at("Bracket.mod"));
}

// A start writes models.dat only when its contents change: opening the dialogs and
// leaving with Escape, then starting again, leaves the file as it was, the same file.
TEST_F(RestartTest, AStartWritesTheIndexOnlyWhenItChanges) {
    // A file written again is a new file: the old one is replaced whole.
    const auto inode = [&] {
        struct stat state {};
        return ::stat(host.path("config/models.dat").c_str(), &state) == 0 ? state.st_ino : 0;
    };
    restart();
    const std::string index = cellhost::readFile(host.path("config/models.dat"));
    const auto identity = inode();
    ASSERT_NE(identity, 0u);
    mfctest::pressEscape();
    ShowConfig();
    EXPECT_EQ(mfctest::pendingActions(), 0u);
    restart();
    EXPECT_EQ(inode(), identity);
    EXPECT_EQ(cellhost::readFile(host.path("config/models.dat")), index);

    // A new model file changes the index: it is written.
    writeModel("config", "Hood.mod", two_point_model());
    restart();
    EXPECT_NE(cellhost::readFile(host.path("config/models.dat")).find("Hood"), std::string::npos);
}

// A renamed model whose point list is saved before the model list: the point list's save
// writes the file that the index names, so that whatever the model list does then, the
// next start has one model, as the files and the dialogs left it.
TEST_F(RestartTest, APointListSaveOfARenamedModelKeepsOneModel) {
    const auto at_start = models();
    const int row = row_of(at_start, "Bracket");
    ASSERT_GE(row, 0);
    for (const bool model_list_returns : {false, true}) {
        SCOPED_TRACE(model_list_returns ? "model list Return" : "model list Cancel");
        writeConfig();
        restart();
        mfctest::clickRow(ID_LIST, row);
        mfctest::click(ID_MODIFY);
        mfctest::setText(ID_MODEL_NAME, "Axel");
        mfctest::click(ID_OK);
        mfctest::clickRow(ID_LIST, row);
        mfctest::click(ID_POINT);
        mfctest::clickRow(ID_LIST, 1);
        mfctest::click(ID_DELETE);
        mfctest::answerMessageBox(IDYES, "Delete 'P20'?");
        mfctest::click(ID_OK);  // the point list's Return
        mfctest::click(model_list_returns ? ID_OK : ID_CANCEL);
        ShowConfig();
        EXPECT_EQ(mfctest::pendingActions(), 0u);
        const auto in_memory = models();

        restart();

        auto expected = at_start;
        expected[static_cast<std::size_t>(row)].second.points = 1;
        if (model_list_returns) {
            expected[static_cast<std::size_t>(row)].first = "Axel";
        }
        EXPECT_EQ(models(), expected);
        EXPECT_EQ(in_memory, expected);
        EXPECT_NE(cellhost::fileExists(host.path("config/Bracket.mod")), model_list_returns);
        EXPECT_EQ(cellhost::fileExists(host.path("config/Axel.mod")), model_list_returns);
        std::filesystem::remove(host.path("config/Axel.mod"));
        std::filesystem::remove(host.path("config/Bracket.mod.bak"));
    }
}
