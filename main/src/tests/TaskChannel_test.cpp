/*
 * Checks that open_block fails and writes its error under the given source tag, at the caller's
 * line, in two cases: no mapping exists, or the mapping opens but mapping its view is made to
 * fail.
 */
#include "TaskChannel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "CellHost.h"
#include "win32_control.h"

TEST(open_block, ReportsAtTheCallersLineUnderItsSource) {
    struct Case {
        const char* name;
        bool blockExists;  // else the mapping cannot be opened
        const char* detail;
    };
    const Case cases[] = {
        {"no mapping", false, "can't open file mapping"},
        {"view refused", true, "can't map view of file"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        cellhost::CellHost host;
        host.createERShare();
        if (k.blockExists) {
            win32ctl::createBlock(LRSHARE_BLOCK_NAME, sizeof(LRShare));
            // Makes the next map of this block fail, so opening succeeds and only the view is
            // refused.
            win32ctl::failNext(win32ctl::Operation::Map, LRSHARE_BLOCK_NAME);
        }
        HANDLE mapping = nullptr;
        LRShare* view = nullptr;
        // Names the line of the open_block call just below; the two must stay adjacent.
        const int line = __LINE__ + 1;
        EXPECT_FALSE(open_block(LRSHARE_BLOCK_NAME, mapping, view, VRDUTILS_SOURCE));
        char expected[96];
        // %4d pads the line number to four columns, as the report writes it.
        std::snprintf(expected, sizeof expected, "vrdutils:%4d ERROR - Main error (%s)", line,
                      k.detail);
        const std::string error = host.snapshot().lastError;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
}
