/*
 * Tests how write_message, post_error, post_status, append_log_line, flush_log and trim_log_file
 * fill the shared ERShare block that CellHost creates. Each test builds a CellHost, creates the
 * block from a log path, a size limit and a window flag, then checks the block through snapshots
 * or direct fields, the messages posted or sent to the host window, and the log file. Origin "#0"
 * gives an error line, kept in last_error and the error ring; origins such as "main" and "process"
 * give a status line prefixed "MESSAGE : ". Lines that cannot reach the file wait in the log ring,
 * and a stamped notice later counts the ones that did not fit.
 */
#include "MessageChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "CellHost.h"
#include "FixedClock.h"
#include "LocalClock.h"
#include "LogFile.h"

namespace {

using cellhost::CellHost;
using cellhost::ERShareSettings;
using cellhost::readFile;

// 1 << 30 is 1073741824 bytes, far above the size of any log these tests write.
constexpr std::int32_t kLargeLimit = 1 << 30;

// Copies the raw bytes of the whole block, so a test can show that a call left every field
// unchanged.
std::vector<char> block_bytes(const ERShare& block) {
    const char* begin = reinterpret_cast<const char*>(&block);
    return std::vector<char>(begin, begin + sizeof block);
}

// Splits a log into its lines, each with its CR LF.
std::vector<std::string> log_lines(const std::string& log) {
    // CR LF stays on each line, so a caller can see that every line ended exactly once.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = log.find("\r\n", start);
        // Trailing text without CR LF becomes a last line as it is; for example "a\r\nb" gives
        // "a\r\n" and "b".
        if (end == std::string::npos) {
            lines.push_back(log.substr(start));
            break;
        }
        // end + 2 keeps the CR LF on the line and moves the start past it.
        lines.push_back(log.substr(start, end + 2 - start));
        start = end + 2;
    }
    return lines;
}

std::string numbered_lines(const char* name, int first, int last) {
    std::string text;
    for (int k = first; k <= last; ++k) {
        text += name + std::to_string(k) + "\r\n";
    }
    return text;
}

}  // namespace

// With the window flag off, an error line is stored and also written to the file; logSize 5 is the
// length of "abc\r\n", and logCount 0 shows that nothing was left waiting.
TEST(write_message, StoresAnErrorLineAndLogsItWithoutWindow) {
    CellHost host;
    const std::string log = host.path("run.log");
    host.createERShare({log, kLargeLimit, false});

    write_message("#0", "%s", "abc");

    const cellhost::ERShareSnapshot s = host.snapshot();
    EXPECT_EQ("abc\r\n", s.lastError);
    EXPECT_EQ(1, s.errorCount);
    EXPECT_EQ(std::vector<std::string>{"abc\r\n"}, s.errorRing);
    EXPECT_EQ("", s.lastStatus);
    EXPECT_EQ("abc\r\n", readFile(log));
    EXPECT_EQ(0, s.logCount);
    EXPECT_EQ(5, s.logSize);
}

// With the window flag on, an error line is posted to the host window with zero parameters and is
// not logged, so the file is never created.
TEST(write_message, PostsAnErrorLineToTheWindowAndDoesNotLogIt) {
    CellHost host;
    const std::string log = host.path("run.log");
    host.createERShare({log, kLargeLimit, true});

    write_message("#0", "code %d", 7);

    MSG message;
    ASSERT_TRUE(host.takePosted(message));
    EXPECT_EQ(0x590u, message.message);
    EXPECT_EQ(0u, message.wParam);
    EXPECT_EQ(0, message.lParam);
    EXPECT_EQ(host.hostWindow(), message.hwnd);
    // takePosted removed the only posted message, so the queue is now empty.
    EXPECT_EQ(0u, host.postedCount());
    EXPECT_TRUE(host.sentMessages().empty());

    const cellhost::ERShareSnapshot s = host.snapshot();
    EXPECT_EQ("code 7\r\n", s.lastError);
    EXPECT_EQ(1, s.errorCount);
    EXPECT_EQ(0, s.logCount);
    EXPECT_FALSE(cellhost::fileExists(log));
}

// A status line is sent rather than posted, and the snapshot taken during the send shows that
// last_status was already written when the window handled the message.
TEST(write_message, SendsAStatusLineThatTheWindowFindsStoredAndLogsIt) {
    CellHost host;
    const std::string log = host.path("run.log");
    host.createERShare({log, kLargeLimit, true});

    write_message("process", "Model #%d, Phase #%d being run in Cycle Mode", 2, 0);

    const std::string line = "MESSAGE : Model #2, Phase #0 being run in Cycle Mode\r\n";
    const std::vector<cellhost::SentMessage> sent = host.sentMessages();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0x591u, sent[0].message);
    EXPECT_EQ(0u, sent[0].wParam);
    EXPECT_EQ(0, sent[0].lParam);
    EXPECT_EQ(line, sent[0].lastStatus);  // stored before the send
    EXPECT_EQ(0u, host.postedCount());

    const cellhost::ERShareSnapshot s = host.snapshot();
    EXPECT_EQ(line, s.lastStatus);
    EXPECT_EQ("", s.lastError);
    EXPECT_EQ(0, s.errorCount);
    EXPECT_EQ(line, readFile(log));
}

// Without a window a status line is still stored and logged.
TEST(write_message, LogsAStatusLineWithoutWindow) {
    CellHost host;
    const std::string log = host.path("run.log");
    host.createERShare({log, kLargeLimit, false});

    write_message("main", "ready");

    EXPECT_EQ("MESSAGE : ready\r\n", host.snapshot().lastStatus);
    EXPECT_EQ("MESSAGE : ready\r\n", readFile(log));
}

// A 600-byte text is cut so the whole line is 519 characters: 517 text bytes plus CR LF for an
// error line, or 10 prefix bytes, 507 text bytes and CR LF for a status line.
TEST(write_message, CutsLongTextsToFitASlot) {
    CellHost host;
    host.createERShare();  // no log file: logged lines wait in the ring
    const std::string text(600, 't');

    write_message("#0", "%s", text.c_str());
    write_message("main", "%s", text.c_str());

    const cellhost::ERShareSnapshot s = host.snapshot();
    EXPECT_EQ(std::string(517, 't') + "\r\n", s.lastError);
    EXPECT_EQ("MESSAGE : " + std::string(507, 't') + "\r\n", s.lastStatus);
    // With no log file, both the error line and the status line wait in the log ring, in call
    // order.
    ASSERT_EQ(2u, s.logRing.size());
    EXPECT_EQ(519u, s.logRing[0].size());
    EXPECT_EQ(s.lastError, s.logRing[0]);
    EXPECT_EQ(s.lastStatus, s.logRing[1]);
}

// A null origin or format returns before touching the block, so its bytes are unchanged and
// nothing is posted or sent.
TEST(write_message, IgnoresANullOriginOrFormat) {
    CellHost host;
    ERShare& block = host.createERShare({host.path("run.log"), kLargeLimit, true});
    const std::vector<char> before = block_bytes(block);

    write_message(nullptr, "%s", "abc");
    write_message("#0", nullptr);
    write_message("main", nullptr);

    EXPECT_EQ(before, block_bytes(block));
    EXPECT_EQ(0u, host.postedCount());
    EXPECT_TRUE(host.sentMessages().empty());
}

// Without a block, every call returns without creating one under ERSHARE_NAME.
TEST(write_message, LosesTheLineWithoutBlock) {
    CellHost host;
    write_message("#0", "%s", "abc");
    write_message("main", "%s", "abc");
    post_error("x\r\n");
    post_status("x\r\n");
    append_log_line("x\r\n");
    flush_log();
    EXPECT_FALSE(win32ctl::exists(ERSHARE_NAME));
}

// The block ends just before log_size, so the calls reject it; the bytes from offset 24 onward are
// compared with zero to show that nothing was written there.
TEST(write_message, LosesTheLineWhenTheBlockIsTooSmall) {
    CellHost host;
    const std::size_t size = offsetof(ERShare, log_size);  // the last field is missing
    const char* block = static_cast<const char*>(host.createERShareOfSize(size));
    write_message("#0", "%s", "abc");
    write_message("main", "%s", "abc");
    EXPECT_EQ(std::string(size, '\0').substr(24), std::string(block + 24, size - 24));
}

// Handle and view counts are taken after the block exists and must be the same after the calls, so
// these calls leave no handle or view of their own open.
TEST(write_message, ClosesTheBlockAfterEveryOperation) {
    CellHost host;
    host.createERShare({host.path("run.log"), kLargeLimit, true});
    const int handles = win32ctl::handleCount(ERSHARE_NAME);
    const int views = win32ctl::viewCount(ERSHARE_NAME);

    write_message("#0", "%s", "abc");
    write_message("main", "%s", "abc");
    std::string ignored;
    trim_log_file(ignored);

    EXPECT_EQ(handles, win32ctl::handleCount(ERSHARE_NAME));
    EXPECT_EQ(views, win32ctl::viewCount(ERSHARE_NAME));
}

// Starting at count 97: e97 goes to slot 97 and the count becomes 98, e98 goes to slot 98 and the
// count becomes 99, then both e99 lines overwrite slot 99 while the count stays 99; all four lines
// are posted.
TEST(post_error, FollowsTheRingRuleAroundNinetyNine) {
    CellHost host;
    ERShare& block = host.createERShare({"", 0, true});
    block.error_count = 97;

    const char* lines[] = {"e97\r\n", "e98\r\n", "e99a\r\n", "e99b\r\n"};
    for (const char* line : lines) {
        post_error(line);
    }

    EXPECT_EQ(99, block.error_count);
    EXPECT_STREQ("e97\r\n", block.error_ring[97]);
    EXPECT_STREQ("e98\r\n", block.error_ring[98]);
    EXPECT_STREQ("e99b\r\n", block.error_ring[99]);  // replaced, never counted
    EXPECT_STREQ("e99b\r\n", block.last_error);
    EXPECT_EQ(4u, host.postedCount());
}

// A negative count is taken as 0, so the line lands in slot 0 and the count becomes 1; a count
// above the ring is taken as 99, so slot 99 is overwritten and the count stays 99.
TEST(post_error, TakesAnOutOfRangeCountAsTheNearestValidOne) {
    struct Case {
        std::int32_t count;
        int slot;
        std::int32_t after;
    };
    const Case cases[] = {
        {-5, 0, 1},     // negative count written by the host
        {500, 99, 99},  // beyond the ring
        {INT32_MAX, 99, 99},
    };
    for (const Case& c : cases) {
        CellHost host;
        ERShare& block = host.createERShare({"", 0, true});
        block.error_count = c.count;
        post_error("line\r\n");
        EXPECT_STREQ("line\r\n", block.error_ring[c.slot]) << c.count;
        EXPECT_EQ(c.after, block.error_count) << c.count;
    }
}

// post_error only bounds the text it is given, so 700 x's become 519 x's with no line end added;
// only slot 0 of the ring is used.
TEST(post_error, BoundsALongLineToTheField) {
    CellHost host;
    ERShare& block = host.createERShare({"", 0, true});
    const std::string line(700, 'x');
    post_error(line.c_str());
    EXPECT_EQ(std::string(519, 'x'), block.last_error);
    EXPECT_EQ(std::string(519, 'x'), block.error_ring[0]);
    EXPECT_EQ('\0', block.error_ring[1][0]);
}

// Without a window, post_status only stores the line.
TEST(post_status, SendsNothingWithoutWindow) {
    CellHost host;
    ERShare& block = host.createERShare();
    post_status("MESSAGE : x\r\n");
    EXPECT_STREQ("MESSAGE : x\r\n", block.last_status);
    EXPECT_EQ(0, block.log_count);  // post_status alone logs nothing
}

// A line ending in LF keeps it, a line with no end gets CR LF, a lone CR is escaped before CR LF,
// and a long line is cut to fit its end: 517 bytes before CR LF, or 518 before a single LF.
TEST(append_log_line, GivesEveryStoredLineALineEnd) {
    struct Case {
        std::string line;
        std::string stored;
    };
    const Case cases[] = {
        {"abc\r\n", "abc\r\n"},
        {"abc\n", "abc\n"},
        {"abc", "abc\r\n"},
        {"", "\r\n"},
        {"abc\r", "abc\\x0d\r\n"},
        {std::string(600, 'a'), std::string(517, 'a') + "\r\n"},
        {std::string(600, 'a') + "\n", std::string(518, 'a') + "\n"},
        {std::string(600, 'a') + "\r\n", std::string(517, 'a') + "\r\n"},
        {std::string(517, 'a') + "\r\n", std::string(517, 'a') + "\r\n"},
    };
    CellHost host;
    host.createERShare();
    for (const Case& c : cases) {
        append_log_line(c.line.c_str());
    }
    const cellhost::ERShareSnapshot s = host.snapshot();
    ASSERT_EQ(std::size(cases), s.logRing.size());
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(cases[k].stored, s.logRing[k]) << k;
    }
}

// The fixed clock makes the stamp before the notice equal kStamp. Lines without CR LF get one
// added; of 101 lines with no log file, 99 are kept and 2 are counted, and the notice fills slot
// 99.
TEST(append_log_line, KeepsTheFirstNinetyNineLinesAndCountsTheRest) {
    const FixedClock clock;
    CellHost host;
    const std::string log = host.path("run.log");
    ERShare& block = host.createERShare();
    for (int k = 1; k <= 101; ++k) {
        append_log_line(("line " + std::to_string(k)).c_str());
    }
    // The host sees the kept lines and, after them, how many could not be kept.
    const std::string notice = "Log: 2 lines lost while the log file could not be written\r\n";
    EXPECT_EQ(99, block.log_count);
    EXPECT_EQ(notice, block.log_ring[99]);

    // Once a path and a limit are set, flush_log writes the kept lines, the stamp and the notice,
    // then empties the ring and clears slot 99; log_size then equals the file length.
    host.setLogFile(log, kLargeLimit);
    flush_log();

    const std::string expected = numbered_lines("line ", 1, 99) + kStamp + notice;
    EXPECT_EQ(expected, readFile(log));
    EXPECT_EQ(0, block.log_count);
    EXPECT_EQ(static_cast<std::int32_t>(expected.size()), block.log_size);
    EXPECT_EQ('\0', block.log_ring[99][0]);
}

// Lines wait until the path is set, the limit is positive and the file opens; the fifth call then
// writes all five lines in their order.
TEST(append_log_line, DefersLinesUntilALogFileAndALimitAreSet) {
    CellHost host;
    const std::string log = host.path("run.log");
    ERShare& block = host.createERShare();

    append_log_line("one\r\n");
    EXPECT_EQ(1, block.log_count);
    EXPECT_FALSE(cellhost::fileExists(log));

    // With a path but no positive limit the file is created empty; the lines wait.
    host.setLogFile(log, 0);
    append_log_line("two\r\n");
    host.setLogFile(log, -1);
    append_log_line("three\r\n");
    EXPECT_EQ(3, block.log_count);
    EXPECT_TRUE(cellhost::fileExists(log));
    EXPECT_EQ("", readFile(log));

    // A file that cannot be opened keeps them waiting too.
    host.setLogFile(host.path("missing/run.log"), kLargeLimit);
    append_log_line("four\r\n");
    EXPECT_EQ(4, block.log_count);

    host.setLogFile(log, kLargeLimit);
    append_log_line("five\r\n");
    EXPECT_EQ("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n", readFile(log));
    EXPECT_EQ(0, block.log_count);
}

// A log_path filled to its end with no terminator is treated as no path, so the line waits in the
// ring.
TEST(append_log_line, TakesAPathWithoutTerminatorAsNoPath) {
    CellHost host;
    ERShare& block = host.createERShare({"", 100000, false});
    std::memset(block.log_path, 'p', sizeof block.log_path);
    append_log_line("x");
    EXPECT_EQ(1, block.log_count);
}

// log_size is set to the 5 bytes already in the file, so after the append it is 5 + 5 = 10.
TEST(append_log_line, AppendsToAnExistingLog) {
    CellHost host;
    const std::string log = host.path("run.log");
    cellhost::writeFile(log, "old\r\n");
    ERShare& block = host.createERShare({log, kLargeLimit, false});
    block.log_size = 5;
    append_log_line("new\r\n");
    EXPECT_EQ("old\r\nnew\r\n", readFile(log));
    EXPECT_EQ(10, block.log_size);
}

// With the window flag off, error lines are logged too. Eight threads write 300 lines each, and
// every third line is a status line, so 2400 lines must appear once each and whole.
TEST(write_message, WritesEveryLineOfManyThreadsOnceAndWhole) {
    CellHost host;
    const std::string log = host.path("run.log");
    host.createERShare({log, kLargeLimit, false});  // error and status lines are logged

    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int k = 0; k < kLines; ++k) {
                if (k % 3 == 0) {
                    write_message("main", "thread %d line %d", t, k);
                } else {
                    write_message("#0", "thread %d line %d %s", t, k, std::string(40, 'z').c_str());
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    const std::string content = readFile(log);
    std::map<std::string, int> seen;
    std::vector<int> next(kThreads, 0);
    // log_lines keeps CR LF, so a line torn by another thread would fail the match with the
    // expected text.
    for (const std::string& line : log_lines(content)) {
        ++seen[line];
        int t = -1;
        int k = -1;
        // rfind with position 0 is a prefix test; 10 is the length of "MESSAGE : ".
        const bool status = line.rfind("MESSAGE : ", 0) == 0;
        ASSERT_EQ(2, std::sscanf(line.c_str() + (status ? 10 : 0), "thread %d line %d", &t, &k))
            << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        const std::string expected =
            k % 3 == 0
                ? "MESSAGE : thread " + std::to_string(t) + " line " + std::to_string(k) + "\r\n"
                : "thread " + std::to_string(t) + " line " + std::to_string(k) + " " +
                      std::string(40, 'z') + "\r\n";
        EXPECT_EQ(expected, line);
        // k must equal the thread's next number, so no line of a thread is lost or reordered.
        EXPECT_EQ(next[t], k) << "lines of one thread keep their order";
        next[t] = k + 1;
    }
    EXPECT_EQ(static_cast<std::size_t>(kThreads * kLines), seen.size());
    for (const auto& entry : seen) {
        EXPECT_EQ(1, entry.second) << entry.first;
    }
    const cellhost::ERShareSnapshot s = host.snapshot();
    EXPECT_EQ(0, s.logCount);
    EXPECT_EQ(static_cast<std::int32_t>(content.size()), s.logSize);
    // About 2000 error lines pass through a ring that holds 99, so the count rests at 99.
    EXPECT_EQ(99, s.errorCount);
}

TEST(write_message, WritesEveryMessageAndEverySlotAsOneLine) {
    // A message comes from write_message; a posted line is handed to post_error or
    // post_status as it is; a slot is a text that a peer left in the log ring, followed
    // by the next message. Control bytes are written as \xHH, every line
    // ends once, and nothing else changes.
    enum class From { Error, Status, PostedError, PostedStatus, Slot };
    struct Case {
        const char* name;
        From from;
        std::string input;
        std::string logged;
    };
    // A control byte becomes a four-character \xHH escape; an escape that would push the text past
    // 517 bytes is dropped, and so is the text after it; for example 515 a's, ESC and z give the
    // 515 a's and CR LF.
    const Case cases[] = {
        {"CR", From::Error, "a\rb", "a\\x0db\r\n"},
        {"LF", From::Error, "a\nb", "a\\x0ab\r\n"},
        {"CR LF forging an error line", From::Error, "ok\r\n12:00:00 01/01/2026 ERROR - forged",
         "ok\\x0d\\x0a12:00:00 01/01/2026 ERROR - forged\r\n"},
        {"CR LF in a status line", From::Status, "ok\r\nMESSAGE : forged",
         "MESSAGE : ok\\x0d\\x0aMESSAGE : forged\r\n"},
        {"CR LF at the end of a message", From::Error, "ok\r\n", "ok\\x0d\\x0a\r\n"},
        {"ESC clearing a terminal", From::Error, "\x1b[2Jx", "\\x1b[2Jx\r\n"},
        {"BEL, backspace, tab, DEL and the other ends of the range", From::Status,
         "\a\b\t\x7f\x01\x1f", "MESSAGE : \\x07\\x08\\x09\\x7f\\x01\\x1f\r\n"},
        {"text that holds no control byte", From::Error, "back\\slash \xc3\xa9 100% ~",
         "back\\slash \xc3\xa9 100% ~\r\n"},
        {"an escape that does not fit whole is left out", From::Error,
         std::string(515, 'a') + "\x1b" + "z", std::string(515, 'a') + "\r\n"},
        {"CR LF inside a posted error line", From::PostedError, "ok\r\nforged\r\n",
         "ok\\x0d\\x0aforged\r\n"},
        {"ESC in a posted status line", From::PostedStatus, "MESSAGE : \x1b[2J\r\n",
         "MESSAGE : \\x1b[2J\r\n"},
        {"a slot without a line end", From::Slot, "abc", "abc\r\n"},
        {"a slot ending in a line feed", From::Slot, "abc\n", "abc\n"},
        {"a slot with CR LF inside", From::Slot, "a\r\nb\r\n", "a\\x0d\\x0ab\r\n"},
        {"a slot ending in a lone CR", From::Slot, "abc\r", "abc\\x0d\r\n"},
        {"a slot with ESC and BEL", From::Slot, "\x1b]0;title\a", "\\x1b]0;title\\x07\r\n"},
        {"a slot filled to its end without terminator", From::Slot, std::string(520, 's'),
         std::string(517, 's') + "\r\n"},
    };
    for (const Case& c : cases) {
        CellHost host;
        const std::string log = host.path("run.log");
        ERShare& block = host.createERShare({log, kLargeLimit, false});
        switch (c.from) {
            case From::Error:
                write_message("#0", "%s", c.input.c_str());
                EXPECT_EQ(c.logged, host.snapshot().lastError) << c.name;
                EXPECT_EQ(std::vector<std::string>{c.logged}, host.snapshot().errorRing) << c.name;
                EXPECT_EQ(c.logged, readFile(log)) << c.name;
                break;
            case From::Status:
                write_message("main", "%s", c.input.c_str());
                EXPECT_EQ(c.logged, host.snapshot().lastStatus) << c.name;
                EXPECT_EQ(c.logged, readFile(log)) << c.name;
                break;
            case From::PostedError:
                post_error(c.input.c_str());
                EXPECT_EQ(c.logged, host.snapshot().lastError) << c.name;
                EXPECT_EQ(std::vector<std::string>{c.logged}, host.snapshot().errorRing) << c.name;
                EXPECT_EQ(c.logged, readFile(log)) << c.name;
                break;
            case From::PostedStatus:
                post_status(c.input.c_str());
                EXPECT_EQ(c.logged, host.snapshot().lastStatus) << c.name;
                break;
            case From::Slot:
                // The copy includes the terminator when it fits the slot, so the 520-byte input
                // fills the slot with no terminator; a count of 1 makes the slot waiting, and the
                // next message writes it first.
                std::memcpy(block.log_ring[0], c.input.data(),
                            std::min<std::size_t>(c.input.size() + 1, ERSHARE_LINE_SIZE));
                block.log_count = 1;
                write_message("#0", "%s", "next");
                EXPECT_EQ(c.logged + "next\r\n", readFile(log)) << c.name;
                break;
        }
    }
}

TEST(write_message, WritesTheKeptLinesAndHowManyWereLostOnceTheLogIsBack) {
    const FixedClock clock;
    CellHost host;
    const std::string folder = host.path("logs");
    const std::string log = folder + "/run.log";
    host.createERShare({log, kLargeLimit, false});

    for (int k = 0; k < 120; ++k) {
        write_message("#0", "line %d", k);
    }
    const std::string notice = "Log: 21 lines lost while the log file could not be written\r\n";
    const cellhost::ERShareSnapshot waiting = host.snapshot();
    EXPECT_EQ(99, waiting.logCount);
    ASSERT_EQ(100u, waiting.logRing.size());
    EXPECT_EQ(notice, waiting.logRing[99]);

    // Once the folder exists, the next message writes the kept lines, the stamp, the notice and
    // then itself.
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    write_message("#0", "%s", "after");
    const std::string expected = numbered_lines("line ", 0, 98) + kStamp + notice + "after\r\n";
    EXPECT_EQ(expected, readFile(log));

    // Said once: the next line follows alone.
    write_message("main", "%s", "again");
    EXPECT_EQ(expected + "MESSAGE : again\r\n", readFile(log));
    EXPECT_EQ(0, host.snapshot().logCount);
}

// All 99 slots are filled with peer lines before the count is set out of range. A count of 100 or
// INT32_MAX is taken as 99, so every peer line is written; -5 is taken as 0, so none is. One
// notice reports the bad count, plus any lines lost while the folder was missing.
TEST(append_log_line, TakesACountLeftOutOfRangeAsTheBoundAndSaysSoOnce) {
    struct Case {
        std::int32_t count;
        int lost;  // lines logged while the log file cannot be written
        std::string kept;
        std::string notice;
    };
    const std::string peers = numbered_lines("peer ", 0, 98);
    const Case cases[] = {
        {100, 0, peers, "Log: the count of waiting lines was 100, out of range; taken as 99\r\n"},
        {INT32_MAX, 0, peers,
         "Log: the count of waiting lines was 2147483647, out of range; taken as 99\r\n"},
        {100, 3, peers,
         "Log: the count of waiting lines was 100, out of range; taken as 99; 3 lines lost while "
         "the log file could not be written\r\n"},
        {-5, 0, "", "Log: the count of waiting lines was -5, out of range; taken as 0\r\n"},
    };
    const FixedClock clock;
    for (const Case& c : cases) {
        CellHost host;
        const std::string folder = host.path("logs");
        const std::string log = folder + "/run.log";
        ERShare& block = host.createERShare({log, kLargeLimit, false});
        for (int k = 0; k < ERSHARE_MAX_COUNT; ++k) {
            std::snprintf(block.log_ring[k], ERSHARE_LINE_SIZE, "peer %d\r\n", k);
        }
        block.log_count = c.count;
        // With the ring full, each of these lines can only be counted as lost.
        for (int k = 0; k < c.lost; ++k) {
            append_log_line("lost\r\n");
        }
        ASSERT_TRUE(std::filesystem::create_directory(folder));

        append_log_line("after\r\n");
        const std::string expected = c.kept + kStamp + c.notice + "after\r\n";
        EXPECT_EQ(expected, readFile(log)) << c.count;
        // The notice is written once, so the next line follows alone and the ring is empty.
        append_log_line("again\r\n");
        EXPECT_EQ(expected + "again\r\n", readFile(log)) << c.count;
        EXPECT_EQ(0, block.log_count) << c.count;
    }
}

// Five rounds repeat the race to give more interleavings. Unlike the earlier thread test, the
// order check allows gaps, since lost lines leave holes in a thread's numbers.
TEST(write_message, AccountsForEveryLineOfManyThreadsWhileTheLogComesBack) {
    // Threads log while the log folder is missing; it is made again while they run.
    // Every line is in the file once, in its thread's order, or counted as lost.
    constexpr int kRounds = 5;
    constexpr int kThreads = 8;
    constexpr int kLines = 150;
    for (int round = 0; round < kRounds; ++round) {
        CellHost host;
        const std::string folder = host.path("logs");
        const std::string log = folder + "/run.log";
        host.createERShare({log, kLargeLimit, false});
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                for (int k = 0; k < kLines; ++k) {
                    write_message("#0", "thread %d line %d", t, k);
                }
            });
        }
        // Once the ring is full, or after a bounded wait.
        for (int wait = 0; wait < 10000 && host.snapshot().logRing.size() < 100u; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        for (std::thread& thread : threads) {
            thread.join();
        }
        // This last line flushes whatever still waits in the ring, so it must end the file.
        write_message("#0", "%s", "after");

        std::vector<int> next(kThreads, 0);
        std::size_t written = 0;
        long long lost = 0;
        const std::vector<std::string> lines = log_lines(readFile(log));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("after\r\n", lines.back());
        // The last line, "after", is left out of the count.
        for (std::size_t n = 0; n + 1 < lines.size(); ++n) {
            const std::string& line = lines[n];
            int t = -1;
            int k = -1;
            int count = 0;
            if (std::sscanf(line.c_str(), "thread %d line %d", &t, &k) == 2) {
                ASSERT_TRUE(t >= 0 && t < kThreads) << line;
                EXPECT_EQ("thread " + std::to_string(t) + " line " + std::to_string(k) + "\r\n",
                          line);
                EXPECT_GE(k, next[t]) << "lines of one thread keep their order";
                next[t] = k + 1;
                ++written;
            } else {
                // A line that is not a thread line must be a stamped notice; the number after
                // "Log: " is added to the lost lines.
                ASSERT_EQ(1, std::sscanf(line.c_str() + kStamp.size(), "Log: %d line", &count))
                    << line;
                lost += count;
            }
        }
        // Written and lost lines together must equal the 1200 lines written, so every line is
        // accounted for.
        EXPECT_EQ(static_cast<long long>(kThreads * kLines), static_cast<long long>(written) + lost)
            << "round " << round;
    }
}
