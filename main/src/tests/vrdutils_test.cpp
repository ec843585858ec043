#include "vrdutils.h"

#include <gtest/gtest.h>

#include "Cell.h"

using namespace cellpeers;
using namespace std::chrono_literals;

// The start-up queries are driven through MNmain; their order and arguments are
// checked with the start-up (main_test.cpp). Here: what a query does not read.

TEST(query_model, ReadsTheFirstEntryWhateverTheStatus) {
    Cell cell(MAIN_LIBRARY_PATH);
    TestModel model;
    model.number = 21;
    model.phase_number = 5;
    cell.db.models = {model};
    cell.db.statusOf[DB_GET_MODELS] = 3003;  // not read at start-up
    cell.db.statusOf[DB_GET_PHASES] = 3003;
    ASSERT_TRUE(run_start_and_shut_down(cell));
    EXPECT_EQ(cell.peerFailures(), "");
    const std::vector<Entry> db = cell.journal.of("DB");
    ASSERT_GE(db.size(), 5u);
    EXPECT_EQ(db[3].words[1], 21);
    EXPECT_EQ(db[4].words[1], 21);
    EXPECT_EQ(db[4].words[2], 5);
    EXPECT_FALSE(cell.startFailureSent());
    EXPECT_TRUE(cell.errors().empty());
}
