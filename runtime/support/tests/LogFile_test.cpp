/*
 * Tests the path from append_log_line through the log ring (flush_log) into the log file, and the
 * cut of that file (trim_log_file) once it passes its limit. Each test makes its own CellHost with
 * an ERShare naming the log file and its limit, then checks the file, log_size, log_count and the
 * ring's slots. kept_by_rule works out independently what a trim keeps. Tests that need permission
 * bits to hold run as an unprivileged user through Unprivileged, and skip if that cannot be done.
 */
#include "LogFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CellHost.h"
#include "FixedClock.h"
#include "LocalClock.h"
#include "MessageChannel.h"

namespace {

using cellhost::CellHost;
using cellhost::readFile;
using cellhost::writeFile;

// A limit no test here reaches, so no flush trims the log.
constexpr std::int32_t kLargeLimit = 1 << 30;

// Lines of ten bytes: "line 0001" and a line feed.
std::string ten_byte_lines(int count) {
    std::string text;
    char line[32];
    for (int k = 1; k <= count; ++k) {
        std::snprintf(line, sizeof line, "line %04d\n", k);
        text += line;
    }
    return text;
}

// What a trim keeps of `content`, worked out from the rule: the newer half, from just
// after its first line feed unless that is missing or its last byte.
std::string kept_by_rule(const std::string& content) {
    // The half is the newer floor(size / 2) bytes. For 1001 bytes it is the last 500 bytes,
    // starting at byte 501.
    const std::string half = content.substr(content.size() - content.size() / 2);
    const std::size_t feed = half.find('\n');
    // With no line feed in the half, or one only as its last byte, the whole half is kept.
    // Otherwise the half is kept from just after its first line feed.
    if (feed == std::string::npos || feed + 1 == half.size()) {
        return half;
    }
    return half.substr(feed + 1);
}

std::size_t files_in(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

// Runs the test as an unprivileged user while it lives, so that permission bits hold
// (they do not for root). Files made before keep their owner.
class Unprivileged {
  public:
    // The user changes only when the effective user is root and seteuid to 65534 succeeds. holds()
    // then tells whether the test really runs without root, and the tests skip when it does not.
    Unprivileged() : dropped_(::geteuid() == 0 && ::seteuid(kNobody) == 0) {}
    ~Unprivileged() {
        if (dropped_) {
            EXPECT_EQ(0, ::seteuid(0));
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    bool holds() const { return ::geteuid() != 0; }

  private:
    static constexpr uid_t kNobody = 65534;
    bool dropped_;
};

std::vector<std::string> error_lines(const CellHost& host) {
    return host.snapshot().errorRing;
}

}  // namespace

TEST(flush_log, KeepsLinesThatCouldNotBeWritten) {
    CellHost host;
    const std::string log = host.path("run.log");
    // Every write to /dev/full fails, so both lines stay in the ring and log_size stays 0.
    ERShare& block = host.createERShare({"/dev/full", kLargeLimit, false});

    append_log_line("one\r\n");
    append_log_line("two\r\n");
    EXPECT_EQ(2, block.log_count);
    EXPECT_EQ(0, block.log_size);

    // Once the block names a writable file, a single flush writes the waiting lines in their order
    // and empties the ring.
    host.setLogFile(log, kLargeLimit);
    flush_log();
    EXPECT_EQ("one\r\ntwo\r\n", readFile(log));
    EXPECT_EQ(0, block.log_count);
}

TEST(flush_log, KeepsTheUnwrittenRestAfterAShortWrite) {
    // The file-size limit of the process stops the write in the middle of a line.
    CellHost host;
    const std::string log = host.path("run.log");
    ERShare& block = host.createERShare();
    const char* lines[] = {"first line\r\n", "second line\r\n", "third line\r\n"};
    for (const char* line : lines) {
        append_log_line(line);
    }
    host.setLogFile(log, kLargeLimit);

    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    // Ignoring SIGXFSZ makes a write past the file-size limit return short instead of ending the
    // process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // "first line\r\n" is 12 bytes, so 17 bytes stop after "secon". The unwritten rest "d
    // line\r\n" becomes slot 0.
    small.rlim_cur = 17;  // inside the second line
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    flush_log();
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ("first line\r\nsecon", readFile(log));
    // log_size counts only the bytes that actually reached the file.
    EXPECT_EQ(17, block.log_size);
    ASSERT_EQ(2, block.log_count);
    EXPECT_STREQ("d line\r\n", block.log_ring[0]);
    EXPECT_STREQ("third line\r\n", block.log_ring[1]);

    // With the limit raised again, the next flush writes the kept rest and then the third line, so
    // the file reads as if nothing was cut.
    flush_log();
    EXPECT_EQ("first line\r\nsecond line\r\nthird line\r\n", readFile(log));
    EXPECT_EQ(0, block.log_count);
}

TEST(flush_log, WritesTheLostCountAfterTheKeptLinesWhereverAWriteStopsShort) {
    // A full ring, two lines lost; the file-size limit of the process stops the first
    // flush inside the first line, between lines, inside the last kept line and inside
    // the line that says how many were lost. The next flush writes the rest, in order.
    set_local_time_source(&fixed_clock);
    std::string kept;
    for (int k = 1; k <= 99; ++k) {
        kept += "line " + std::to_string(k) + "\r\n";
    }
    // 101 lines meet a ring that keeps 99 lines, with slot 99 used for the count, so 2 lines are
    // lost. The stamped notice follows the kept lines.
    const std::string expected = kept +
                                 "09:05:01 03/07/24 Log: 2 lines lost while the log file could "
                                 "not be written\r\n";
    // kept.size() ends exactly between the last kept line and the notice. kept.size() + 30 falls
    // inside the notice.
    const std::size_t cuts[] = {5, 10, kept.size() - 3, kept.size(), kept.size() + 30};
    for (std::size_t cut : cuts) {
        CellHost host;
        const std::string log = host.path("run.log");
        ERShare& block = host.createERShare();
        // No file can be written yet, so the lines fill the ring and the last two are counted as
        // lost.
        for (int k = 1; k <= 101; ++k) {
            append_log_line(("line " + std::to_string(k)).c_str());
        }
        host.setLogFile(log, kLargeLimit);

        struct rlimit saved;
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = cut;
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
        flush_log();
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));
        std::signal(SIGXFSZ, previous);

        EXPECT_EQ(expected.substr(0, cut), readFile(log)) << cut;
        // A short flush leaves between 1 and 99 slots waiting, whatever the cut.
        EXPECT_GE(block.log_count, 1) << cut;
        EXPECT_LE(block.log_count, 99) << cut;

        flush_log();
        EXPECT_EQ(expected, readFile(log)) << cut;
        EXPECT_EQ(0, block.log_count) << cut;
        // After the rest is written, the ring takes and writes new lines as usual.
        append_log_line("after\r\n");
        EXPECT_EQ(expected + "after\r\n", readFile(log)) << cut;
    }
    set_local_time_source(nullptr);
}

TEST(flush_log, HoldsTheRunningSizeInRange) {
    CellHost host;
    const std::string log = host.path("run.log");
    ERShare& block = host.createERShare({log, INT32_MAX, false});
    // log_size INT32_MAX - 2 plus 8 bytes would pass INT32_MAX, so the size is held at INT32_MAX.
    // Since that is not past the limit INT32_MAX, no trim follows.
    block.log_size = INT32_MAX - 2;
    append_log_line("abcdef\r\n");
    EXPECT_EQ(INT32_MAX, block.log_size);
}

TEST(trim_log_file, KeepsTheNewerHalfFromItsFirstWholeLine) {
    // 100 lines of 10 bytes, limit 900: H = 500, the half starts on a line boundary, so
    // its first line feed ends its first line and 490 bytes are kept.
    CellHost host;
    const std::string log = host.path("run.log");
    const std::string content = ten_byte_lines(100);
    ASSERT_EQ(1000u, content.size());
    writeFile(log, content);
    ERShare& block = host.createERShare({log, 900, false});

    std::string error = "untouched";
    EXPECT_TRUE(trim_log_file(error));
    EXPECT_EQ("untouched", error);
    EXPECT_EQ(content.substr(510), readFile(log));
    EXPECT_EQ(490, block.log_size);
    // A single entry shows that the trim left no temporary file beside the log.
    EXPECT_EQ(1u, files_in(host.folder()));  // no temporary file left behind
}

TEST(trim_log_file, FollowsTheRuleForEveryShape) {
    struct Case {
        const char* name;
        std::string content;
        std::int32_t limit;
    };
    // In the large case the half starts at byte 200000 and its first line feed is at byte 270000,
    // 70000 bytes in, beyond 65536.
    const Case cases[] = {
        {"odd size: H rounds down", "X" + ten_byte_lines(100), 900},
        {"no line feed in the half", std::string(500, 'a') + "\n" + std::string(600, 'b'), 900},
        {"line feed only as the last byte", std::string(999, 'c') + "\n", 900},
        {"line feed as the first byte", std::string(500, 'd') + "\n" + std::string(499, 'e'), 900},
        {"size equal to the limit", ten_byte_lines(90), 900},
        {"one byte, limit 1", "z", 1},
        {"lines of CR LF", std::string(30, 'f') + "\r\n" + std::string(800, 'g') + "\r\n", 100},
        {"large, first line feed past 64 KiB into the half",
         std::string(270000, 'x') + "\n" + std::string(129999, 'y'), 1000},
        {"large, no line feed", std::string(400001, 'w'), 1000},
    };
    for (const Case& c : cases) {
        CellHost host;
        const std::string log = host.path("run.log");
        writeFile(log, c.content);
        ERShare& block = host.createERShare({log, c.limit, false});
        std::string error;
        EXPECT_TRUE(trim_log_file(error)) << c.name;
        // The expected text comes from kept_by_rule, not from the code under test, so each shape
        // is checked against the stated rule.
        const std::string expected = kept_by_rule(c.content);
        EXPECT_EQ(expected, readFile(log)) << c.name;
        EXPECT_EQ(static_cast<std::int32_t>(expected.size()), block.log_size) << c.name;
    }
}

// 890 bytes are not past the limit 900, so the file is left as it is. log_size takes the measured
// 890 in place of the stale 123456.
TEST(trim_log_file, OnlyMeasuresAFileBelowTheLimit) {
    CellHost host;
    const std::string log = host.path("run.log");
    writeFile(log, ten_byte_lines(89));
    ERShare& block = host.createERShare({log, 900, false});
    block.log_size = 123456;
    std::string error;
    EXPECT_TRUE(trim_log_file(error));
    EXPECT_EQ(ten_byte_lines(89), readFile(log));
    EXPECT_EQ(890, block.log_size);
}

// A limit of 0 or below only sets log_size to 0. The file is not cut.
TEST(trim_log_file, ResetsTheSizeWithoutPositiveLimit) {
    for (std::int32_t limit : {0, -1}) {
        CellHost host;
        const std::string log = host.path("run.log");
        writeFile(log, ten_byte_lines(100));
        ERShare& block = host.createERShare({log, limit, false});
        block.log_size = 5000;
        std::string error;
        EXPECT_TRUE(trim_log_file(error));
        EXPECT_EQ(0, block.log_size);
        EXPECT_EQ(ten_byte_lines(100), readFile(log)) << "a log that is never written is not cut";
    }
}

// When the log cannot be opened, the error names its path, log_size keeps its value and no file is
// created.
TEST(trim_log_file, FailsOnAFileThatCannotBeOpened) {
    CellHost host;
    const std::string log = host.path("missing.log");
    ERShare& block = host.createERShare({log, 900, false});
    block.log_size = 1000;
    std::string error;
    EXPECT_FALSE(trim_log_file(error));
    EXPECT_EQ("Error: Unable to open log file <" + log + ">. ", error);
    EXPECT_EQ(1000, block.log_size);
    EXPECT_FALSE(cellhost::fileExists(log));
}

TEST(trim_log_file, FailsWithoutBlock) {
    CellHost host;
    std::string error;
    EXPECT_FALSE(trim_log_file(error));
    EXPECT_EQ("Error: Unable to open ERShare.", error);
}

// 250 characters plus a suffix would pass the 255-character limit on names, so no new file can be
// made beside the log.
TEST(trim_log_file, TrimsInPlaceWhenTheNewFileWouldHaveTooLongAName) {
    // A log name of 250 characters leaves no room for the name of the new file beside
    // it (names are limited to 255 characters): the log is cut where it is.
    CellHost host;
    const std::string log(250, 'n');  // relative, in the working folder of the test
    const std::string content = ten_byte_lines(100);
    writeFile(log, content);
    ERShare& block = host.createERShare({log, 900, false});

    std::string error;
    EXPECT_TRUE(trim_log_file(error)) << error;
    EXPECT_EQ(kept_by_rule(content), readFile(log));
    EXPECT_EQ(490, block.log_size);
    std::remove(log.c_str());
}

// The link stays a link and the file it names is trimmed, so later appends still reach the real
// file through the link.
TEST(trim_log_file, TrimsTheFileThatASymbolicLinkNames) {
    CellHost host;
    const std::string real = host.path("real.log");
    const std::string link = host.path("run.log");
    const std::string content = ten_byte_lines(100);
    writeFile(real, content);
    ASSERT_EQ(0, ::symlink(real.c_str(), link.c_str()));
    ERShare& block = host.createERShare({link, 900, false});

    std::string error;
    EXPECT_TRUE(trim_log_file(error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(kept_by_rule(content), readFile(real));
    EXPECT_EQ(490, block.log_size);
    append_log_line("line 0101\n");
    EXPECT_EQ(kept_by_rule(content) + "line 0101\n", readFile(real));
}

// Cutting in place keeps the one file behind both names, so both read the kept text and the link
// count stays 2.
TEST(trim_log_file, TrimsAFileOfSeveralNamesForEveryName) {
    CellHost host;
    const std::string first = host.path("first.log");
    const std::string log = host.path("run.log");
    const std::string content = ten_byte_lines(100);
    writeFile(first, content);
    ASSERT_EQ(0, ::link(first.c_str(), log.c_str()));
    ERShare& block = host.createERShare({log, 900, false});

    std::string error;
    EXPECT_TRUE(trim_log_file(error)) << error;
    EXPECT_EQ(kept_by_rule(content), readFile(first));
    EXPECT_EQ(kept_by_rule(content), readFile(log));
    EXPECT_EQ(2u, std::filesystem::hard_link_count(log));
    EXPECT_EQ(490, block.log_size);
    EXPECT_EQ(2u, files_in(host.folder()));
}

// The folder at 0555 takes no new file while the log at 0666 stays writable, so the trim can only
// work in place.
TEST(trim_log_file, TrimsInPlaceInAFolderThatTakesNoFiles) {
    CellHost host;
    const std::string folder = host.path("locked");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string log = folder + "/run.log";
    const std::string content = ten_byte_lines(100);
    writeFile(log, content);
    ASSERT_EQ(0, ::chmod(log.c_str(), 0666));
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0555));
    // 0755 on the test's folder lets the unprivileged user reach the locked folder inside it.
    ASSERT_EQ(0, ::chmod(host.folder().c_str(), 0755));
    ERShare& block = host.createERShare({log, 900, false});
    {
        Unprivileged user;
        if (!user.holds()) {
            GTEST_SKIP() << "permission bits do not hold for this user";
        }
        std::string error;
        EXPECT_TRUE(trim_log_file(error)) << error;
    }
    EXPECT_EQ(kept_by_rule(content), readFile(log));
    EXPECT_EQ(490, block.log_size);
    EXPECT_EQ(1u, files_in(folder));
    ::chmod(folder.c_str(), 0755);
}

// 2000 lines of 10 bytes are 20000 bytes written against a limit of 900, so each case goes through
// many trims, all of them in place.
TEST(flush_log, KeepsTheLogBelowItsLimitWhereNoNewFileCanBeMade) {
    // Every flush past the limit trims, so the log never holds more than the limit; the
    // three cases in which no replacement can be made beside the log.
    CellHost host;
    ASSERT_EQ(0, ::chmod(host.folder().c_str(), 0755));
    const std::string locked = host.path("locked");
    ASSERT_TRUE(std::filesystem::create_directory(locked));
    struct Case {
        const char* name;
        std::string log;
        bool unprivileged;  // so that the folder's permission bits hold
    };
    const Case cases[] = {
        {"name too long for the new file", std::string(250, 'g'), false},  // relative
        {"folder that takes no files", locked + "/run.log", true},
        {"second name", host.path("second.log"), false},
    };
    writeFile(cases[1].log, "");
    ASSERT_EQ(0, ::chmod(cases[1].log.c_str(), 0666));
    ASSERT_EQ(0, ::chmod(locked.c_str(), 0555));
    writeFile(host.path("first.log"), "");
    ASSERT_EQ(0, ::link(host.path("first.log").c_str(), cases[2].log.c_str()));
    ERShare& block = host.createERShare();
    for (const Case& c : cases) {
        host.setLogFile(c.log, 900);
        // log_size is reset because the size left by the previous case belongs to another file.
        block.log_size = 0;
        {
            std::unique_ptr<Unprivileged> user;
            if (c.unprivileged) {
                user = std::make_unique<Unprivileged>();
                if (!user->holds()) {
                    continue;  // permission bits do not hold for this user
                }
            }
            for (int k = 1; k <= 2000; ++k) {
                char line[32];
                std::snprintf(line, sizeof line, "line %04d\n", k);
                append_log_line(line);
            }
        }
        const std::string kept = readFile(c.log);
        EXPECT_LE(kept.size(), 900u) << c.name;
        EXPECT_EQ(static_cast<std::int32_t>(kept.size()), block.log_size) << c.name;
        // After every trim the file still starts with a whole line and ends with the newest line.
        EXPECT_EQ(0u, kept.rfind("line ", 0)) << c.name;
        EXPECT_NE(std::string::npos, kept.find("line 2000\n")) << c.name;
        // No trim failed, because none wrote an error line.
        EXPECT_TRUE(error_lines(host).empty()) << c.name;
    }
    // first.log is the other name of the second case's file, so it holds the same trimmed text.
    EXPECT_EQ(readFile(cases[2].log), readFile(host.path("first.log")));
    std::remove(cases[0].log.c_str());
    ::chmod(locked.c_str(), 0755);
}

TEST(trim_log_file, KeepsThePermissionsOfTheLog) {
    CellHost host;
    const std::string log = host.path("run.log");
    writeFile(log, ten_byte_lines(100));
    // After the trim the file keeps mode 0640, as the stat below checks.
    ASSERT_EQ(0, ::chmod(log.c_str(), 0640));
    host.createERShare({log, 900, false});
    std::string error;
    ASSERT_TRUE(trim_log_file(error));
    struct stat status;
    ASSERT_EQ(0, ::stat(log.c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 07777);
}

TEST(flush_log, TrimsTheLogOnceItGrowsPastTheLimit) {
    CellHost host;
    const std::string log = host.path("run.log");
    ERShare& block = host.createERShare({log, 900, false});

    std::string written;
    for (int k = 1; k <= 90; ++k) {
        char line[32];
        std::snprintf(line, sizeof line, "line %04d\n", k);
        append_log_line(line);
        written += line;
    }
    // Exactly at the limit: not past it, so nothing is cut yet.
    EXPECT_EQ(written, readFile(log));
    EXPECT_EQ(900, block.log_size);

    append_log_line("line 0091\n");
    written += "line 0091\n";
    EXPECT_EQ(kept_by_rule(written), readFile(log));
    EXPECT_EQ(static_cast<std::int32_t>(readFile(log).size()), block.log_size);
}

TEST(flush_log, ReportsAFailedTrimOnceAndTriesAgain) {
    // A log that may be written but not read cannot be trimmed: the first flush past the
    // limit reports it as an error line, later flushes try again without a report; once
    // the log can be read, the next flush trims it.
    CellHost host;
    ASSERT_EQ(0, ::chmod(host.folder().c_str(), 0755));
    const std::string log = host.path("run.log");
    writeFile(log, ten_byte_lines(90));
    // Mode 0222 lets the unprivileged user append to the log but not read it, so the trim fails.
    ASSERT_EQ(0, ::chmod(log.c_str(), 0222));
    ERShare& block = host.createERShare({log, 900, false});
    // log_size 900 puts the first append past the limit, so each of the three flushes tries to
    // trim.
    block.log_size = 900;
    {
        Unprivileged user;
        if (!user.holds()) {
            GTEST_SKIP() << "permission bits do not hold for this user";
        }
        append_log_line("line 0091\n");
        append_log_line("line 0092\n");
        append_log_line("line 0093\n");
    }
    // One error line shows that the failed trim was reported by the first flush only.
    const std::vector<std::string> errors = error_lines(host);
    ASSERT_EQ(1u, errors.size());
    const std::string text = "Error: Unable to open log file <" + log + ">. ";
    EXPECT_NE(std::string::npos, errors[0].find(text)) << errors[0];
    ASSERT_EQ(0, ::chmod(log.c_str(), 0644));
    // The report itself was logged too (no host window is set).
    const std::string grown = readFile(log);
    EXPECT_EQ(0u, grown.rfind(ten_byte_lines(91), 0));
    EXPECT_NE(std::string::npos, grown.find(text));

    // Now that the log can be read, this flush trims the grown file by the rule, and no new error
    // line appears.
    append_log_line("line 0094\n");
    EXPECT_EQ(kept_by_rule(grown + "line 0094\n"), readFile(log));
    EXPECT_EQ(1u, error_lines(host).size());
}

// Six threads each write 400 error lines through write_message with the limit at 20000. With no
// host window every line is logged, so flushes and trims run together in many threads.
TEST(flush_log, KeepsEveryLineWholeWhileThreadsWriteAndTrim) {
    CellHost host;
    const std::string log = host.path("run.log");
    ERShare& block = host.createERShare({log, 20000, false});

    constexpr int kThreads = 6;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int k = 0; k < kLines; ++k) {
                write_message("#0", "thread %d line %04d ................................", t, k);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    const std::string content = readFile(log);
    EXPECT_LE(content.size(), 20000u);  // every flush past the limit trims
    EXPECT_EQ(static_cast<std::int32_t>(content.size()), block.log_size);
    ASSERT_GE(content.size(), 2u);
    // The file ends with CR LF, so no line was left half written at its end.
    EXPECT_EQ("\r\n", content.substr(content.size() - 2));
    std::set<std::string> seen;
    std::vector<int> last(kThreads, -1);
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        ASSERT_NE(std::string::npos, end);
        const std::string line = content.substr(start, end - start);
        start = end + 2;
        int t = -1;
        int k = -1;
        ASSERT_EQ(2, std::sscanf(line.c_str(), "thread %d line %d", &t, &k)) << line;
        char expected[80];
        std::snprintf(expected, sizeof expected,
                      "thread %d line %04d ................................", t, k);
        EXPECT_EQ(expected, line);
        // Each line appears once, and each thread's numbers only grow, so the trims dropped only
        // older lines.
        EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_GT(k, last[t]);
        last[t] = k;
    }
    // After all threads join, nothing is left waiting in the ring.
    EXPECT_EQ(0, block.log_count);
}

TEST(flush_log, WritesWhatSlot99OfAFullRingHolds) {
    // Slot 99 of a full ring holds the count of the lines lost; anything else there was
    // stored by someone else and is written as a line of its own, or counted as lost
    // when a further line replaces it.
    struct Case {
        const char* name;
        std::string slot;
        int lost;  // lines logged while the log file cannot be written
        std::string tail;
    };
    // kStamp, spelled out because this test writes the notice lines itself.
    const std::string stamp = "09:05:01 03/07/24 ";
    const std::string notice = "Log: 5 lines lost while the log file could not be written\r\n";
    const Case cases[] = {
        {"nothing", "", 0, ""},
        {"the count of lost lines", notice, 0, stamp + notice},
        {"the count, one more lost", notice, 1,
         stamp + "Log: 6 lines lost while the log file could not be written\r\n"},
        {"a line of a peer", "peer line\r\n", 0, "peer line\r\n"},
        {"a line of a peer with control bytes", "\x1b[2J\r\nforged", 0,
         "\\x1b[2J\\x0d\\x0aforged\r\n"},
        {"a line of a peer, replaced", "peer line\r\n", 1,
         stamp + "Log: 2 lines lost while the log file could not be written\r\n"},
        {"a count too large to be one", "Log: 99999999999999999999 lines lost\r\n", 0,
         "Log: 99999999999999999999 lines lost\r\n"},
        {"a count below zero", "Log: -3 lines lost while the log file could not be written\r\n", 0,
         "Log: -3 lines lost while the log file could not be written\r\n"},
    };
    set_local_time_source(&fixed_clock);
    for (const Case& c : cases) {
        CellHost host;
        const std::string log = host.path("run.log");
        ERShare& block = host.createERShare();
        std::string kept;
        // Slots 0 to ERSHARE_MAX_COUNT - 1 hold plain lines, and slot 99 is set by each case
        // below.
        for (int k = 0; k < ERSHARE_MAX_COUNT; ++k) {
            std::snprintf(block.log_ring[k], ERSHARE_LINE_SIZE, "line %d\r\n", k);
            kept += block.log_ring[k];
        }
        // Slot 99 is set only after the plain lines are written, so each case controls what the
        // last slot holds.
        std::snprintf(block.log_ring[99], ERSHARE_LINE_SIZE, "%s", c.slot.c_str());
        block.log_count = ERSHARE_MAX_COUNT;
        // With the ring full and no file to write, each of these lines is counted as lost. A
        // peer's line in slot 99 counts as one more lost line once it is replaced.
        for (int k = 0; k < c.lost; ++k) {
            append_log_line("lost\r\n");
        }
        host.setLogFile(log, kLargeLimit);
        flush_log();
        // A count that is too large or below zero is not taken as a count and is written as a peer
        // line. Control bytes in a peer line are written escaped.
        EXPECT_EQ(kept + c.tail, readFile(log)) << c.name;
        EXPECT_EQ(0, block.log_count) << c.name;
        append_log_line("after\r\n");
        EXPECT_EQ(kept + c.tail + "after\r\n", readFile(log)) << c.name;
    }
    set_local_time_source(nullptr);
}
