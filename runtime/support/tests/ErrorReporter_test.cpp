/*
 * Tests report_error and stamp_message through a CellHost that provides ERShare and a log file,
 * with the fixed clock so each line starts with kStamp. The cases check the report format
 * "title:line ERROR - text (detail)", the cut of each stage and of the format, what code zero
 * leaves untouched, posting to a host window, and ReportCapture. Each TEST_F starts from a new
 * fixture, and TearDown puts the system clock back.
 */
#include "ErrorReporter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CellHost.h"
#include "FixedClock.h"
#include "LocalClock.h"

namespace {

using cellhost::CellHost;
using cellhost::readFile;

// A limit so large that no test here reaches it, so the log is never trimmed.
constexpr std::int32_t kLargeLimit = 1 << 30;

// A host with ERShare and a log file, and the fixed clock, for each test.
class Reporter : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock is fixed before the block is made, so that every line written in the test
        // carries kStamp.
        set_local_time_source(&fixed_clock);
        log_ = host_.path("run.log");
        host_.createERShare({log_, kLargeLimit, false});
    }
    void TearDown() override { set_local_time_source(nullptr); }

    std::string lastError() const { return host_.snapshot().lastError; }

    CellHost host_;
    std::string log_;
};

// The raw bytes of the block, so that a test can show that no field changed.
std::vector<char> block_bytes(const ERShare& block) {
    const char* begin = reinterpret_cast<const char*>(&block);
    return std::vector<char>(begin, begin + sizeof block);
}

}  // namespace

TEST_F(Reporter, WritesTheErrorLineAndReturnsTheCode) {
    EXPECT_EQ(3003, report_error(3003, "/work/src/db_read.cpp", 77, "Model %d not found", 5));

    // The title is the part of the path after its last folder, and the line number is padded to
    // four places.
    const std::string line =
        kStamp + "db_read.cpp:  77 ERROR - Parameter error (Model 5 not found)\r\n";
    const cellhost::ERShareSnapshot s = host_.snapshot();
    EXPECT_EQ(line, s.lastError);
    // With no host window, the same line is stored as the last error, placed in the error ring and
    // written to the log file.
    EXPECT_EQ(std::vector<std::string>{line}, s.errorRing);
    EXPECT_EQ(line, readFile(log_));
}

TEST_F(Reporter, FormatsTitleLineAndText) {
    struct Case {
        ErrorCode code;
        const char* source;
        int line;
        const char* report;
    };
    const Case cases[] = {
        {3006, "database", 7, "database:   7 ERROR - Database error"},
        {3005, "main", 12345, "main:12345 ERROR - Main error"},  // five digits in full
        {1, "C:\\korv\\src\\process.cpp", 1234, "process.cpp:1234 ERROR - General error"},
        {3009, "a/b\\c/VrdSensorApi.cpp", 0, "VrdSensorApi.cpp:   0 ERROR - Sensor error"},
        {3007, nullptr, 42, ":  42 ERROR - Locator error"},      // null source: empty title
        {3010, "folder/", -5, ":  -5 ERROR - Algorithm error"},  // nothing after the folder
        {2, "x", 1, "x:   1 ERROR - Undefined error"},
        {3004, "x", 1, "x:   1 ERROR - Undefined error"},
        {3013, "x", 1, "x:   1 ERROR - Undefined error"},
        {-1, "x", 1, "x:   1 ERROR - Undefined error"},
    };
    for (const Case& c : cases) {
        // A null format gives no detail, so the report carries no parentheses.
        EXPECT_EQ(c.code, report_error(c.code, c.source, c.line, nullptr));
        EXPECT_EQ(kStamp + c.report + "\r\n", lastError()) << c.report;
    }
}

TEST_F(Reporter, LeavesOutTheParenthesesForAnEmptyDetail) {
    report_error(3006, "db_rdwr", 10, "%s", "");
    EXPECT_EQ(kStamp + "db_rdwr:  10 ERROR - Database error\r\n", lastError());
    report_error(3006, "db_rdwr", 11, nullptr);
    EXPECT_EQ(kStamp + "db_rdwr:  11 ERROR - Database error\r\n", lastError());
}

TEST_F(Reporter, PassesPathsAsArgumentsUnformatted) {
    // The conversions in the argument are copied as they stand, because only `format` is
    // formatted.
    report_error(3000, "db_rdwr", 5, "cannot open %s", "C:/data/%s%n%d.mod");
    EXPECT_EQ(kStamp + "db_rdwr:   5 ERROR - File I/O error (cannot open C:/data/%s%n%d.mod)\r\n",
              lastError());
}

TEST_F(Reporter, UsesOnlyTheFirst200CharactersOfTheFormat) {
    // 200 characters of text, then a conversion that lies beyond the cut.
    const std::string format = std::string(200, 'f') + "%s" + std::string(48, 'g');
    report_error(1, "x", 1, format.c_str(), "ARG");
    EXPECT_EQ(kStamp + "x:   1 ERROR - General error (" + std::string(200, 'f') + ")\r\n",
              lastError());
}

TEST_F(Reporter, DropsAConversionThatTheCutLeavesUnfinished) {
    // 197 'f' characters plus "%-8d!" is 203 characters. The cut at 200 leaves "%-8" unfinished,
    // so it is dropped and 197 characters remain.
    const std::string format = std::string(197, 'f') + "%-8d!";  // cut inside "%-8d"
    report_error(1, "x", 1, format.c_str(), 5);
    EXPECT_EQ(kStamp + "x:   1 ERROR - General error (" + std::string(197, 'f') + ")\r\n",
              lastError());

    // 196 'f' characters plus "%04d" is exactly 200 characters, so the conversion is kept and
    // formats 5 as "0005".
    const std::string whole = std::string(196, 'f') + "%04d!";  // the conversion fits
    report_error(1, "x", 1, whole.c_str(), 5);
    EXPECT_EQ(kStamp + "x:   1 ERROR - General error (" + std::string(196, 'f') + "0005)\r\n",
              lastError());
}

TEST_F(Reporter, CutsEveryPartAt519CharactersAndTheLineToASlot) {
    // Worked out stage by stage: detail, text with detail, report, line.
    const std::string detail(600, 'd');
    const std::string text = ("Main error (" + detail + ")").substr(0, 519);
    const std::string report = ("db:  99 ERROR - " + text).substr(0, 519);
    // The stamp is 18 characters. The line is cut to 517 characters and given CR LF, which gives
    // the 519 characters checked below.
    const std::string line = (kStamp + report).substr(0, 517) + "\r\n";

    report_error(3005, "db", 99, "%s", detail.c_str());
    EXPECT_EQ(line, lastError());
    EXPECT_EQ(519u, lastError().size());
}

TEST_F(Reporter, CutsTheTitleAt255Characters) {
    const std::string source = "/src/" + std::string(300, 't');
    report_error(1, source.c_str(), 1, nullptr);
    // Only the 300 characters after the folder count as the title, and 255 of them are kept.
    EXPECT_EQ(kStamp + std::string(255, 't') + ":   1 ERROR - General error\r\n", lastError());
}

// Code zero writes nothing and posts nothing even with a host window set, and the log file is
// never created.
TEST_F(Reporter, LeavesTheBlockByteIdenticalForCodeZero) {
    host_.setHostWindow(true);
    const ERShare& block = host_.erShare();
    const std::vector<char> before = block_bytes(block);

    EXPECT_EQ(0, report_error(0, "/src/db_read.cpp", 77, "Model %d not found", 5));
    EXPECT_EQ(0, report_error(0, nullptr, 0, nullptr));
    EXPECT_EQ(0, no_error());

    EXPECT_EQ(before, block_bytes(block));
    EXPECT_EQ(0u, host_.postedCount());
    EXPECT_TRUE(host_.sentMessages().empty());
    EXPECT_FALSE(cellhost::fileExists(log_));
}

TEST_F(Reporter, PostsTheLineWhenAWindowIsSet) {
    host_.setHostWindow(true);
    report_error(3008, "main", 300, "no answer from %s", "MStoMN");
    MSG message;
    // With a window set, the line is posted as 0x590 and not logged, so the log file stays absent.
    ASSERT_TRUE(host_.takePosted(message));
    EXPECT_EQ(0x590u, message.message);
    EXPECT_EQ(kStamp + "main: 300 ERROR - Master error (no answer from MStoMN)\r\n", lastError());
    EXPECT_FALSE(cellhost::fileExists(log_));
}

// Without a block, the line is lost but the code is still returned.
TEST(report_error, ReturnsTheCodeWithoutBlock) {
    CellHost host;
    EXPECT_EQ(3006, report_error(3006, "database", 1, "lost %d", 1));
    EXPECT_EQ(0, no_error());
}

TEST(stamp_message, StampsTheReportWithTheLocalTime) {
    CellHost host;
    host.createERShare();
    set_local_time_source(&fixed_clock);
    stamp_message("%s:%4d ERROR - %s", "T", 77, "Parameter error (Model 5 not found)");
    set_local_time_source(nullptr);
    EXPECT_EQ(kStamp + "T:  77 ERROR - Parameter error (Model 5 not found)\r\n",
              host.snapshot().lastError);
}

TEST(stamp_message, UsesTheSystemClockByDefault) {
    CellHost host;
    host.createERShare();
    const std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    stamp_message("%s", "r");
    const std::string line = host.snapshot().lastError;
    // 8 characters of time, a space, 8 characters of date, a space, "r" and CR LF make 21
    // characters.
    ASSERT_EQ(21u, line.size()) << line;
    EXPECT_EQ(':', line[2]);
    EXPECT_EQ(':', line[5]);
    // substr(8) starts at the space after the time, which is not compared because the clock may
    // have moved on.
    EXPECT_EQ(std::string(" ") + date + " r\r\n", line.substr(8));
}

// A capture keeps the details of the reports of its own thread while it lives, each
// capture alive keeping them; success and other threads' reports add nothing.
TEST(ReportCapture, KeepsTheDetailsOfItsThreadsReportsWhileItLives) {
    CellHost host;
    host.createERShare();
    // This report comes before any capture exists, so no capture keeps it.
    report_error(3000, "a", 1, "before %d", 0);
    ReportCapture outer;
    report_error(3000, "a", 2, "can't write %s", "/x/y.mod");
    // A success adds nothing to either capture.
    no_error();
    {
        ReportCapture inner;
        report_error(3003, "a", 3, "%s", "second");
        // A report from another thread is not kept by this thread's captures.
        std::thread([] { report_error(3000, "a", 4, "elsewhere"); }).join();
        EXPECT_EQ(inner.details(), std::vector<std::string>{"second"});
    }
    // The inner capture is gone by now, but the outer one still keeps this report.
    report_error(3000, "a", 5, "after");
    EXPECT_EQ(outer.details(),
              (std::vector<std::string>{"can't write /x/y.mod", "second", "after"}));
}
