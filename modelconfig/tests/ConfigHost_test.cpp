/*
 * Tests the host that runs the model database as a task behind a shared block, each on a fresh
 * copy of the sample config folder. Requests go through send, which lets a callback fill the share
 * before the command runs. Answers are read back from the share under a Locked guard. The fixture
 * clears the display variables so that run_configuration finds no display. The tests check that
 * loading and saving leave every file byte for byte as shipped, and how error lines, a refused
 * request, a table that fails to load, and the sensor id that tell_sensors picks and checks all
 * behave.
 */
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
        // Without copy_options::recursive, std::filesystem::copy takes only the files directly
        // inside the sample folder; subfolders would not be copied.
        fs::copy(fs::path(SAMPLE_MODELS) / "config", config());
        // No display: the dialogs end as Cancel.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
    }
    // The host gets the temporary folder with a trailing slash, while the model files sit in its
    // config subfolder.
    std::string root() const { return folder.path() + "/"; }
    fs::path config() const { return fs::path(folder.path()) / "config"; }

    korvtest::TemporaryDirectory folder;
};

TEST_F(SampleRootTest, SampleFolderReadsBackAndIsWrittenAsTheDatabaseWritesIt) {
    // A snapshot of name to content, compared again after the saves to show each save writes the
    // file exactly as shipped.
    const std::map<std::string, std::string> shipped = korvtest::folderFiles(config());
    ASSERT_EQ(shipped.size(), 5u);
    ConfigHost host(root());
    ASSERT_EQ(host.send(DB_INITIALIZE), 0);
    const std::vector<ModelSummary> models = list_models(host);
    ASSERT_EQ(models, SAMPLE_MODELS_LISTED);
    for (const ModelSummary& model : models) {
        // Every model listed is saved back to its file; the test fails if any save changes a byte
        // of the folder.
        EXPECT_EQ(host.send(DB_SAVE_MODEL, [&](DBShare& s) { s.model_number = model.number; }), 0)
            << model.name;
    }
    // The example model's phase 0 runs its three points.
    ASSERT_EQ(host.send(DB_GET_POINTS,
                        [](DBShare& s) {
                            // ALL_SENSORS_MODE with point_number NONE_OR_ALL asks for every point
                            // of model 3's phase 0.
                            s.point_query_mode = ALL_SENSORS_MODE;
                            s.model_number = 3;
                            s.phase_number = 0;
                            s.point_number = NONE_OR_ALL;
                        }),
              0);
    {
        // The answer is read while the share's lock is held, until this block ends.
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
    // The return value is ignored; only the error line the unknown command leaves behind is
    // checked.
    host.send(0x300);  // no such command
    const std::vector<std::string> lines = host.errorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Database error (unknown)"), std::string::npos) << lines[0];
    // Neither a CR nor an LF may remain anywhere in the line.
    EXPECT_EQ(lines[0].find_first_of("\r\n"), std::string::npos) << lines[0];
}

TEST_F(SampleRootTest, RequestAfterTheTaskEndedIsRefused) {
    ConfigHost host(root());
    EXPECT_EQ(host.terminate(), 0u);
    EXPECT_FALSE(host.running());
    // Once terminate has ended the task, send throws instead of returning a result.
    EXPECT_THROW(host.send(DB_ALIVE), std::runtime_error);
}

TEST_F(SampleRootTest, HostsOneAfterAnotherInOneProcess) {
    for (int k = 0; k < 2; ++k) {
        ConfigHost host(root());
        // A second DB_INITIALIZE returning 0 shows a host can be built in the same process after
        // the previous one was destroyed.
        EXPECT_EQ(host.send(DB_INITIALIZE), 0) << k;
    }  // each host terminates its task and closes its objects
}

TEST_F(SampleRootTest, ATableThatDidNotLoadWholeIsNotOfferedToTheDialogs) {
    {
        // Truncating Bracket.mod to its version line alone makes that table fail to load.
        std::ofstream broken(config() / "Bracket.mod", std::ios::binary | std::ios::trunc);
        broken << "version 3.00\r\n";
    }
    const std::map<std::string, std::string> before = korvtest::folderFiles(config());
    // The whole run is checked: initialization returns a nonzero code, the dialogs are never
    // shown, and the task still ends with 0. The three error lines come in order: the file's
    // complaint, the model left out, then the failed initialization.
    const ConfigRun run = run_configuration(root());
    EXPECT_EQ(run.initialization, 3006);
    EXPECT_FALSE(run.shown);
    EXPECT_EQ(run.task_result, 0u);
    ASSERT_EQ(run.errors.size(), 3u);
    EXPECT_NE(run.errors[0].find("Bracket.mod: Wrong file version (3.00)"), std::string::npos)
        << run.errors[0];
    EXPECT_NE(run.errors[1].find("the model Bracket (#3) is left out"), std::string::npos)
        << run.errors[1];
    EXPECT_NE(run.errors[2].find("error initializing"), std::string::npos) << run.errors[2];
    // The broken file is not rewritten; the folder is left exactly as it was.
    EXPECT_EQ(korvtest::folderFiles(config()), before);
}

TEST(fill_process_types, GivesTheTwoTypesOfTheModelIndexThenEmptyEntries) {
    const auto block = std::make_unique<DBShare>();
    DBShare& share = *block;
    // A stale id is set beyond the two filled types to prove fill_process_types resets every later
    // entry to NONE_OR_ALL.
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

TEST_F(SampleRootTest, ARefusedSensorIdKeepsTheDialogsClosed) {
    const std::map<std::string, std::string> shipped = korvtest::folderFiles(config());
    // "7" is valid, but "a b" holds white space, so the whole choice is refused and the dialogs
    // stay closed although initialization succeeded.
    const ConfigRun run = run_configuration(root(), {"7", "a b"});
    EXPECT_EQ(run.initialization, 0);
    EXPECT_NE(run.sensors.refused.find("the sensor id \"a b\" holds white space"),
              std::string::npos)
        << run.sensors.refused;
    EXPECT_FALSE(run.shown);
    EXPECT_EQ(run.task_result, 0u);
    EXPECT_EQ(korvtest::folderFiles(config()), shipped);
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

// The sensor the database holds (DB_GET_SENSOR_LIST).
std::string known_sensor(ConfigHost& host) {
    // A flag of 1 marks a sensor the database holds; any other flag yields an empty string.
    EXPECT_EQ(host.send(DB_GET_SENSOR_LIST), 0);
    Locked<DBShare> locked(&host.share());
    return host.share().sensor_info.flag == 1 ? std::string(host.share().sensor_info.name)
                                              : std::string();
}

TEST_F(SampleRootTest, TheDatabaseIsToldTheFirstNamedSensorElseTheOneTheFilesUse) {
    using Ids = std::vector<std::string>;
    const struct {
        const char* name;
        Ids named;
        Ids in_files;
        std::string id;  // told
        // Compared with choice.named: true only when the told id came from the named list rather
        // than from the files.
        bool named_only;
        // The ids not told, named ones first and then file ones, each once. For example, named
        // {7,8,7} with files {1} tells 7 and leaves {8,1}.
        Ids others;
    } cases[] = {
        {"none named: the files' sensor", {}, {"1"}, "1", false, {}},
        {"one named", {"7"}, {"1"}, "7", true, {"1"}},
        {"several named, the first is told", {"7", "8", "7"}, {"1"}, "7", true, {"8", "1"}},
        {"named and in the files", {"1"}, {"1", "9"}, "1", false, {"9"}},
        {"nothing at all", {}, {}, "", false, {}},
        {"an id of the files the database refuses is left out", {}, {"a b", "9"}, "9", false, {}},
        {"the files' word for no sensor is left out", {}, {"invalid", "9"}, "9", false, {}},
    };
    for (const auto& c : cases) {
        // Each case gets a new host so that no sensor told in an earlier case carries over.
        ConfigHost host(root());
        ASSERT_EQ(host.send(DB_INITIALIZE), 0);
        const SensorChoice choice = tell_sensors(host, c.named, c.in_files);
        EXPECT_EQ(choice.refused, "") << c.name;
        EXPECT_EQ(choice.id, c.id) << c.name;
        EXPECT_EQ(choice.named, c.named_only) << c.name;
        EXPECT_EQ(choice.others, c.others) << c.name;
        EXPECT_EQ(known_sensor(host), c.id) << c.name;
    }
}

TEST_F(SampleRootTest, ANamedSensorIdIsCheckedByTheDatabasesRule) {
    // This rule text follows every refusal message.
    const std::string rule = "; a sensor id is 1 to 259 characters without white space";
    const struct {
        std::vector<std::string> named;
        std::string refused;
    } cases[] = {
        {{"a b"}, "the sensor id \"a b\" holds white space" + rule},
        {{"7", "x\ty"}, "the sensor id \"x\\x09y\" holds white space" + rule},
        {{""}, "the sensor id \"\" is empty" + rule},
        {{std::string(260, '9')}, "the sensor id of 260 characters is too long" + rule},
        // The database's word for "no sensor", in any letter case, is no sensor id.
        {{"INVALID"}, "the sensor id \"INVALID\" means no sensor" + rule},
        {{"7", "invalid"}, "the sensor id \"invalid\" means no sensor" + rule},
        {{"InValid"}, "the sensor id \"InValid\" means no sensor" + rule},
    };
    // Every case is refused with an empty id, even when an earlier named id such as "7" was valid.
    for (const auto& c : cases) {
        ConfigHost host(root());
        ASSERT_EQ(host.send(DB_INITIALIZE), 0);
        const SensorChoice choice = tell_sensors(host, c.named, {"1"});
        EXPECT_EQ(choice.id, "") << c.refused;
        EXPECT_NE(choice.refused.find(c.refused), std::string::npos) << choice.refused;
    }
    // The longest id the rule allows is taken whole.
    ConfigHost host(root());
    ASSERT_EQ(host.send(DB_INITIALIZE), 0);
    const std::string longest(259, '9');
    // 259 characters is the boundary: it is taken whole here, while 260 is refused above.
    EXPECT_EQ(tell_sensors(host, {longest}, {}).id, longest);
    EXPECT_EQ(known_sensor(host), longest);
}

}  // namespace
