// The main task with the real database task: both libraries as the host loads them,
// exchanging DBShare as laid out by the database.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "Cell.h"
#include "CellTask.h"
#include "DatabaseApi.h"
#include "ModelFileText.h"
#include "win32_control.h"

using namespace cellpeers;

namespace {

// The database task's own events, beside those the main task opens.
constexpr const char* DATABASE_EVENTS[] = {"ALEvent", "ALReturn", "ALtoDB",
                                           "DBtoAL",  "SRtoDB",   "DBtoSR"};

}  // namespace

TEST(MNmain, RunsAPointFetchedFromTheDatabaseTask) {
    Cell cell(MAIN_LIBRARY_PATH);
    for (const char* name : DATABASE_EVENTS) {
        win32ctl::createEvent(name);
    }
    const std::string root = cell.host.folder() + "/";
    std::memcpy(cell.objects.db->root_folder, root.data(), root.size());
    std::filesystem::create_directory(cell.host.path("config"));
    // The three built-in models are numbered 0 to 2, Bracket 3.
    cellhost::writeFile(cell.host.path("config/defaultscan.mod"), dbtest::empty_model());
    cellhost::writeFile(cell.host.path("config/calibration.mod"), dbtest::empty_model());
    cellhost::writeFile(cell.host.path("config/shinyblack.mod"), dbtest::empty_model());
    cellhost::writeFile(cell.host.path("config/Bracket.mod"), dbtest::two_point_model());

    ALShare data{};
    cell.al.start([&data](AlgorithmPeer& al) {
        start_up(al);
        data = ask_for_point(al, AL_ACQUIRE_SINGLE, 3, 20, 0);
        take_single_frame(al, false);
        shut_down(al);
    });
    cell.ms.start([](MasterPeer& ms) { serve_until_terminated(ms); });
    cell.lr.start([](LocatorPeer& lr) { serve_until_terminated(lr); });
    unsigned int databaseResult = 99;
    std::thread database([&databaseResult] { databaseResult = DBmain(nullptr); });
    cell.startMain(false);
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
