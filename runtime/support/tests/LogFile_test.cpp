#include "LogFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CellHost.h"
#include "MessageChannel.h"

namespace {

using cellhost::CellHost;
using cellhost::readFile;
using cellhost::writeFile;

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
    const std::string half = content.substr(content.size() - content.size() / 2);
    const std::size_t feed = half.find('\n');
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

}  // namespace

TEST(flush_log, KeepsLinesThatCouldNotBeWritten) {
    CellHost host;
    const std::string log = host.path("run.log");
    ERShare& block = host.createERShare({"/dev/full", kLargeLimit, false});

    append_log_line("one\r\n");
    append_log_line("two\r\n");
    EXPECT_EQ(2, block.log_count);
    EXPECT_EQ(0, block.log_size);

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
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 17;  // inside the second line
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    flush_log();
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ("first line\r\nsecon", readFile(log));
    EXPECT_EQ(17, block.log_size);
    ASSERT_EQ(2, block.log_count);
    EXPECT_STREQ("d line\r\n", block.log_ring[0]);
    EXPECT_STREQ("third line\r\n", block.log_ring[1]);

    flush_log();
    EXPECT_EQ("first line\r\nsecond line\r\nthird line\r\n", readFile(log));
    EXPECT_EQ(0, block.log_count);
}

TEST(flush_log, HoldsTheRunningSizeInRange) {
    CellHost host;
    const std::string log = host.path("run.log");
    ERShare& block = host.createERShare({log, INT32_MAX, false});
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
    EXPECT_EQ(1u, files_in(host.folder()));  // no temporary file left behind
}

TEST(trim_log_file, FollowsTheRuleForEveryShape) {
    struct Case {
        const char* name;
        std::string content;
        std::int32_t limit;
    };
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
        const std::string expected = kept_by_rule(c.content);
        EXPECT_EQ(expected, readFile(log)) << c.name;
        EXPECT_EQ(static_cast<std::int32_t>(expected.size()), block.log_size) << c.name;
    }
}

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

TEST(trim_log_file, LeavesTheLogAsItWasWhenTheNewFileCannotBeWritten) {
    // A log name of 250 characters leaves no room for the name of the new file beside
    // it (names are limited to 255 characters), so the replacement fails.
    CellHost host;
    const std::string name(250, 'n');
    const std::string log = name;  // relative, in the working folder of the test
    const std::string content = ten_byte_lines(100);
    writeFile(log, content);
    ERShare& block = host.createERShare({log, 900, false});

    std::string error;
    EXPECT_FALSE(trim_log_file(error));
    EXPECT_EQ("Error: Unable to write log file <" + log + ">. ", error);
    EXPECT_EQ(content, readFile(log));
    EXPECT_EQ(1000, block.log_size);
    std::remove(log.c_str());
}

TEST(trim_log_file, KeepsThePermissionsOfTheLog) {
    CellHost host;
    const std::string log = host.path("run.log");
    writeFile(log, ten_byte_lines(100));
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

TEST(flush_log, TriesTheTrimAgainAfterAFailure) {
    // The trim of a log with a 250-character name fails (see above); once the host has
    // renamed the log, the next flush over the limit trims it.
    CellHost host;
    const std::string long_name(250, 'r');
    writeFile(long_name, ten_byte_lines(100));
    ERShare& block = host.createERShare({long_name, 900, false});
    block.log_size = 1000;

    append_log_line("line 0101\n");
    EXPECT_EQ(ten_byte_lines(101), readFile(long_name));
    EXPECT_EQ(1010, block.log_size);
    EXPECT_EQ(0, block.log_count);

    const std::string log = host.path("run.log");
    ASSERT_EQ(0, std::rename(long_name.c_str(), log.c_str()));
    host.setLogFile(log, 900);
    append_log_line("line 0102\n");
    EXPECT_EQ(kept_by_rule(ten_byte_lines(102)), readFile(log));
    EXPECT_EQ(static_cast<std::int32_t>(kept_by_rule(ten_byte_lines(102)).size()), block.log_size);
}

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
        EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_GT(k, last[t]);
        last[t] = k;
    }
    EXPECT_EQ(0, block.log_count);
}
