/*
 * Checks how start-up finds and starts the sensor driver module. Each test builds a Cell around
 * the main library and chooses which fake driver module is present. It also sets where the
 * driver's name is configured, through the profile or the registry. The test then runs a full
 * start-up and shut-down and checks how often the driver's init ran and what was logged. A missing
 * module, a missing InitSensor export and a failing init are each logged, yet none of them sends
 * the start-up failure to the host.
 */
#include "VrdSensorApi.h"

#include <gtest/gtest.h>

#include "Cell.h"
#include "win32_control.h"

using namespace cellpeers;
using namespace std::chrono_literals;

namespace {

// Runs the start-up and the shut-down of a cell whose driver the test has set up.
void run_cell(Cell& cell) {
    // An ASSERT in this helper returns only from the helper, so the calling test's own checks
    // still run after a failed start-up.
    ASSERT_TRUE(run_start_and_shut_down(cell));
    // Any failure text gathered from the peer scripts fails the test as well.
    EXPECT_EQ(cell.peerFailures(), "");
}

}  // namespace

TEST(init_sensor, FindsTheDriverByItsConfiguredName) {
    struct Case {
        const char* profile;   // "" for no profile entry
        const char* registry;  // "" for no registry value
        const char* loaded;    // the module present in the process
        bool found;
    };
    // The rows show the lookup rules: a profile entry wins over a registry value, and a configured
    // name is never replaced by the default. Case and a missing ".dll" do not matter, and a path
    // never matches. Example row {"", "other.dll", "quartzhead.dll", false}: the registry names
    // other.dll, which is not loaded, so init is never called and both messages are logged.
    const Case cases[] = {
        {"", "", "quartzhead.dll", true},
        {"", "", "QUARTZHEAD", true},  // found without regard to case, ".dll" added
        {"lasersensor.dll", "", "lasersensor.dll", true},
        {"lasersensor.dll", "other.dll", "lasersensor.dll", true},  // the profile comes first
        {"", "other.dll", "other.dll", true},
        {"", "other.dll", "quartzhead.dll", false},        // the registry's name is taken
        {"lasersensor.dll", "", "quartzhead.dll", false},  // no fallback past a name
        {"/opt/drivers/quartzhead.dll", "", "quartzhead.dll", false},  // never a path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + "|" + c.registry + "|" + c.loaded);
        Cell cell(MAIN_LIBRARY_PATH);
        cell.driver.reset();
        cell.driver = std::make_unique<FakeDriver>(c.loaded);
        // An empty string in the table means the entry stays unset, so only a non-empty name is
        // written.
        if (c.profile[0] != '\0') {
            win32ctl::setProfileString("Config", "Sensor", c.profile);
        }
        if (c.registry[0] != '\0') {
            win32ctl::setRegistryString(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Fennic\\config",
                                        "Sensor", c.registry);
        }
        run_cell(cell);
        // Found cases call init exactly once; the others log both the lookup message and the
        // start-up message instead.
        EXPECT_EQ(cell.driver->initCalls(), c.found ? 1 : 0);
        EXPECT_EQ(cell.logged("(GetModuleHandle() failed for sensor dll.)"), !c.found);
        EXPECT_EQ(cell.logged("(error initializing sensor task)"), !c.found);
        // Even a driver that is not found does not make the start-up fail.
        EXPECT_FALSE(cell.startFailureSent());
    }
}

TEST(init_sensor, RegistryValueThatIsNoTextNamesNoDriver) {
    Cell cell(MAIN_LIBRARY_PATH);
    // The value is stored as a DWORD, not a string, so the lookup falls back to the default name
    // and finds the cell's default driver.
    win32ctl::setRegistryDword(HKEY_LOCAL_MACHINE, "Software\\Orvane\\Fennic\\config", "Sensor",
                               0x74786574);
    run_cell(cell);
    EXPECT_EQ(cell.driver->initCalls(), 1);  // the default name
}

TEST(init_sensor, MissingDriverIsLoggedAndTheLoopStillRuns) {
    Cell cell(MAIN_LIBRARY_PATH);
    // No fake driver is put back, so no sensor module is present at all.
    cell.driver.reset();
    run_cell(cell);
    EXPECT_TRUE(cell.logged("VrdSensorApi:"));
    EXPECT_TRUE(cell.logged("ERROR - Main error (GetModuleHandle() failed for sensor dll.)"));
    EXPECT_TRUE(cell.logged("main:"));
    EXPECT_TRUE(cell.logged("ERROR - Main error (error initializing sensor task)"));
    EXPECT_FALSE(cell.startFailureSent());
    // The last database instruction is DB_TERMINATE, which only the shut-down after the
    // instruction loop sends, so the loop ran.
    EXPECT_EQ(cell.journal.codes("DB").back(), DB_TERMINATE);
}

TEST(init_sensor, MissingExportIsLogged) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.driver.reset();
    // With the first export flag false, GetProcAddress finds no InitSensor, as the first log line
    // checks.
    cell.driver = std::make_unique<FakeDriver>("quartzhead.dll", FakeDriver::Exports{false, true});
    run_cell(cell);
    EXPECT_TRUE(cell.logged("(GetProcAddress() failed for InitSensor in sensor dll.)"));
    EXPECT_TRUE(cell.logged("(error initializing sensor task)"));
    EXPECT_FALSE(cell.startFailureSent());
}

TEST(init_sensor, FailingInitSensorIsLoggedButNotFatal) {
    Cell cell(MAIN_LIBRARY_PATH);
    cell.driver->setInitResult(42);
    run_cell(cell);
    EXPECT_EQ(cell.driver->initCalls(), 1);
    // One error only: the lookup succeeded, so only the start-up message is recorded.
    EXPECT_EQ(cell.errors().size(), 1u);
    EXPECT_TRUE(cell.logged("(error initializing sensor task)"));
    EXPECT_FALSE(cell.startFailureSent());
}
