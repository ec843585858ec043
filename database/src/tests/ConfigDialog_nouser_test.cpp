// The configuration run in a host with nobody to answer its dialogs: no test driver is
// linked and no display is named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ConfigDialog.h"
#include "TaskHost.h"
#include "mfc_modal.h"

namespace {

using namespace dbtest;

class NobodyTest : public TaskTest {
  protected:
    NobodyTest() {
        // With these variables unset, no display is named, so the dialogs have nobody to show them
        // to.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            unsetenv(name);
        }
        win32ctl::registerModule("database.dll", {});
        writeConfig();
        start();
        send(DB_INITIALIZE);
    }

    // Lists all models over the MAIN pair; the written configuration holds four.
    int modelCount() {
        EXPECT_EQ(send(
                      DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }, MAIN),
                  0);
        return share->entry_count;
    }

    static int occurrences(const std::string& text, const std::string& part) {
        int n = 0;
        // The search resumes one character past each hit, so overlapping hits count: "aa" occurs
        // twice in "aaa".
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    }
};

constexpr const char* kReport =
    "dialog 101 \"ZRN Model Configuration\" has nobody to answer it (no display and no test "
    "driver); it ends as Cancel";

TEST_F(NobodyTest, ShowConfigEndsAsCancelReportsOnceAndReturns) {
    // No modal test driver is plugged in.
    ASSERT_EQ(mfcmodal::pluggedIn(), nullptr);
    testing::internal::CaptureStderr();
    ShowConfig();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(err, kReport), 1) << err;
    // A single newline means the report is the only line written to stderr.
    EXPECT_EQ(occurrences(err, "\n"), 1) << err;
    EXPECT_EQ(modelCount(), 4);
    // ALEvent is never set, since the model table is unchanged.
    EXPECT_EQ(win32ctl::counts("ALEvent").sets, 0);  // models before and after
    EXPECT_TRUE(texts().empty());
}

TEST_F(NobodyTest, ShowConfigCommandEndsAsCancelAndTheTaskServesOn) {
    testing::internal::CaptureStderr();
    // The show-config request is expected not to report success within 300 ms.
    EXPECT_FALSE(requestors[GENERAL]->request(
        [&] {
            share->command = DB_SHOW_CONFIG;
            share->status = 41;
        },
        milliseconds(300)));
    // DB_ALIVE answers 41, the status written along with the show-config command, which shows the
    // task still serves commands.
    EXPECT_EQ(send(DB_ALIVE), 41);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(err, kReport), 1) << err;
    EXPECT_EQ(modelCount(), 4);
}

}  // namespace
