/*
 * Checks what ShowConfig reports. With the table freed, it reports only that ALShare is not open.
 * With models loaded, the model list shows process types from the host's DBShare and nothing is
 * reported.
 */
#include "ConfigDialog.h"

#include <gtest/gtest.h>

#include "DialogFixture.h"

namespace {

using namespace mfctest;
using dbtest::Texts;

class ShowConfigTest : public dbtest::DialogTest {};

}  // namespace

// Each queued action has to be used up, which pendingActions checks.
TEST_F(ShowConfigTest, BeforeTheTaskOpenedALShareTheNoticeIsReported) {
    freeTable();
    click(ID_CANCEL);
    ShowConfig();
    EXPECT_EQ(pendingActions(), 0u);
    EXPECT_EQ(texts(),
              Texts({"Database error (the algorithm task can't be told: ALShare is not open)"}));
}

TEST_F(ShowConfigTest, ProcessTypesComeFromTheHostsBlockBeforeTheTaskRuns) {
    loadConfig();
    setProcessType(0, "Inspection", PROCESS_TYPE_DEFAULT);
    // Column 3 of row 0 is the process type set just above.
    check([](DialogView& view) { EXPECT_EQ(view.rows(ID_LIST)[0][3], "Inspection"); });
    click(ID_CANCEL);
    ShowConfig();  // models before and after: no notice
    EXPECT_EQ(pendingActions(), 0u);
    EXPECT_TRUE(texts().empty());
}
