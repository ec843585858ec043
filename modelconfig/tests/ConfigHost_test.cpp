#include "ConfigHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "SampleModels.h"
#include "TemporaryFile.h"

namespace {

namespace fs = std::filesystem;

// A copy of the sample model folder in a temporary root.
class SampleRootTest : public ::testing::Test {
  protected:
    SampleRootTest() {
        fs::copy(fs::path(SAMPLE_MODELS) / "config", config());
        // No display: the dialogs end as Cancel.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
    }
    std::string root() const { return folder.path() + "/"; }
    fs::path config() const { return fs::path(folder.path()) / "config"; }

    korvtest::TemporaryDirectory folder;
};

TEST_F(SampleRootTest, SampleFolderReadsBackAndIsWrittenAsTheDatabaseWritesIt) {
    const std::map<std::string, std::string> shipped = korvtest::folderFiles(config());
    ASSERT_EQ(shipped.size(), 5u);
    ConfigHost host(root());
    ASSERT_EQ(host.send(DB_INITIALIZE), 0);
    const std::vector<ModelSummary> models = list_models(host);
    ASSERT_EQ(models, SAMPLE_MODELS_LISTED);
    for (const ModelSummary& model : models) {
        EXPECT_EQ(host.send(DB_SAVE_MODEL, [&](DBShare& s) { s.model_number = model.number; }), 0)
            << model.name;
    }
    // The example model's phase runs its three points.
    ASSERT_EQ(host.send(DB_GET_POINTS,
                        [](DBShare& s) {
                            s.point_query_mode = ALL_SENSORS_MODE;
                            s.model_number = 3;
                            s.phase_number = 1;
                            s.point_number = NONE_OR_ALL;
                        }),
              0);
    {
        Locked<DBShare> locked(&host.share());
        ASSERT_EQ(host.share().entry_count, 3);
        const char* names[] = {"Edge", "Face", "Hole"};  // in the phase's running order
        for (int k = 0; k < 3; ++k) {
            EXPECT_STREQ(host.share().points[k].name, names[k]);
        }
    }
    EXPECT_EQ(host.terminate(), 0u);
    EXPECT_EQ(host.errorLines(), std::vector<std::string>{});
    EXPECT_EQ(korvtest::folderFiles(config()), shipped);
}

TEST_F(SampleRootTest, ErrorLinesComeWithoutTheirLineEnds) {
    ConfigHost host(root());
    host.send(0x300);  // no such command
    const std::vector<std::string> lines = host.errorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Database error (unknown)"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find_first_of("\r\n"), std::string::npos) << lines[0];
}

TEST_F(SampleRootTest, RequestAfterTheTaskEndedIsRefused) {
    ConfigHost host(root());
    EXPECT_EQ(host.terminate(), 0u);
    EXPECT_FALSE(host.running());
    EXPECT_THROW(host.send(DB_ALIVE), std::runtime_error);
}

TEST_F(SampleRootTest, HostsOneAfterAnotherInOneProcess) {
    for (int k = 0; k < 2; ++k) {
        ConfigHost host(root());
        EXPECT_EQ(host.send(DB_INITIALIZE), 0) << k;
    }  // each host terminates its task and closes its objects
}

TEST_F(SampleRootTest, ATableThatDidNotLoadWholeIsNotOfferedToTheDialogs) {
    {
        std::ofstream broken(config() / "Bracket.mod", std::ios::binary | std::ios::trunc);
        broken << "version 3.00\r\n";
    }
    const std::map<std::string, std::string> before = korvtest::folderFiles(config());
    const ConfigRun run = run_configuration(root());
    EXPECT_EQ(run.initialization, 3006);
    EXPECT_FALSE(run.shown);
    EXPECT_EQ(run.task_result, 0u);
    ASSERT_EQ(run.errors.size(), 2u);
    EXPECT_NE(run.errors[0].find("Bracket.mod: Wrong file version (3.00)"), std::string::npos)
        << run.errors[0];
    EXPECT_NE(run.errors[1].find("error initializing"), std::string::npos) << run.errors[1];
    EXPECT_EQ(korvtest::folderFiles(config()), before);
}

TEST(fill_process_types, GivesTheTwoTypesOfTheModelIndexThenEmptyEntries) {
    const auto block = std::make_unique<DBShare>();
    DBShare& share = *block;
    share.process_types[5].id = 7;
    fill_process_types(share);
    EXPECT_STREQ(share.process_types[0].name, "Default");
    EXPECT_EQ(share.process_types[0].id, PROCESS_TYPE_DEFAULT);
    EXPECT_STREQ(share.process_types[1].name, "Calibration");
    EXPECT_EQ(share.process_types[1].id, PROCESS_TYPE_CALIBRATION);
    for (int k = 2; k < MAX_PROCESS_TYPES; ++k) {
        EXPECT_EQ(share.process_types[k].id, NONE_OR_ALL) << k;
    }
}

TEST_F(SampleRootTest, WithoutADisplayTheDialogsEndAsCancelAndTheFolderStaysAsItWas) {
    const std::map<std::string, std::string> shipped = korvtest::folderFiles(config());
    const ConfigRun run = run_configuration(root());
    EXPECT_EQ(run.initialization, 0);
    EXPECT_TRUE(run.shown);
    EXPECT_EQ(run.before, SAMPLE_MODELS_LISTED);
    EXPECT_EQ(run.after, SAMPLE_MODELS_LISTED);
    EXPECT_EQ(run.task_result, 0u);
    EXPECT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(korvtest::folderFiles(config()), shipped);
}

}  // namespace
