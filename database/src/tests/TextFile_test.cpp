#include "TextFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "CellHost.h"

namespace {

std::vector<std::string> lines_of(const std::string& path) {
    TextLineReader in;
    EXPECT_TRUE(in.open(path));
    std::vector<std::string> lines;
    while (const char* line = in.read_line()) {
        lines.push_back(line);
    }
    return lines;
}

TEST(TextLineReader, ReadsWholeLinesOfAnyLength) {
    cellhost::CellHost host;
    const std::string path = host.path("lines.txt");
    const std::string long_line(300, 'x');
    const std::string longer_line(100000, 'y');
    cellhost::writeFile(
        path, "one\r\ntwo\nlone\rcr\r\n" + long_line + "\r\n\r\n" + longer_line + "\nlast");
    const std::vector<std::string> expected = {"one", "two",       "lone\rcr", long_line,
                                               "",    longer_line, "last"};
    EXPECT_EQ(lines_of(path), expected);
}

TEST(TextLineReader, FinalLineFeedEndsTheLastLine) {
    cellhost::CellHost host;
    const std::string path = host.path("lines.txt");
    cellhost::writeFile(path, "a\r\nb\r\n");
    EXPECT_EQ(lines_of(path), (std::vector<std::string>{"a", "b"}));
    cellhost::writeFile(path, "");
    EXPECT_TRUE(lines_of(path).empty());
}

TEST(TextLineReader, MissingFileDoesNotOpen) {
    cellhost::CellHost host;
    TextLineReader in;
    EXPECT_FALSE(in.open(host.path("none.txt")));
    EXPECT_EQ(in.read_line(), nullptr);
}

// A file larger than the bound is refused before it is read; one of the bound's size
// reads. The bound counts the bytes on disk, CR LF included.
TEST(TextLineReader, FileLargerThanTheBoundIsNotRead) {
    cellhost::CellHost host;
    const std::string path = host.path("lines.txt");
    cellhost::writeFile(path, "ab\r\ncd");  // 6 bytes
    TextLineReader in;
    EXPECT_TRUE(in.open(path, 6));
    EXPECT_FALSE(in.too_large());
    EXPECT_STREQ(in.read_line(), "ab");
    EXPECT_FALSE(in.open(path, 5));
    EXPECT_TRUE(in.too_large());
    EXPECT_EQ(in.read_line(), nullptr);
    EXPECT_FALSE(in.open(host.path("none.txt"), 5));
    EXPECT_FALSE(in.too_large());  // missing, not too large
}

// A NUL does not end a line: line() gives it whole, with its number; the first control
// character other than the tab is found with its line.
TEST(TextLineReader, LinesComeWholeWithTheirNumbersAndControlCharactersAreFound) {
    cellhost::CellHost host;
    const std::string path = host.path("lines.txt");
    cellhost::writeFile(path, std::string("a\tb\r\nc\0d\r\ne\x07\n", 13));
    TextLineReader in;
    ASSERT_TRUE(in.open(path));
    EXPECT_EQ(in.control_line(), 2);
    EXPECT_EQ(in.control_byte(), 0u);
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_EQ(in.line(), "a\tb");
    EXPECT_EQ(in.line_number(), 1);
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_EQ(in.line(), std::string_view("c\0d", 3));
    EXPECT_EQ(in.line_number(), 2);

    cellhost::writeFile(path, "tab\tonly\r\nbell\x07\r\n");
    ASSERT_TRUE(in.open(path));
    EXPECT_EQ(in.control_line(), 2);
    EXPECT_EQ(in.control_byte(), 0x07u);
    cellhost::writeFile(path, "tab\tonly\r\n");
    ASSERT_TRUE(in.open(path));
    EXPECT_EQ(in.control_line(), 0);
}

TEST(TextFileBuilder, WritesLineFeedsAsCrLf) {
    TextFileBuilder out;
    out.print("%d\t%-5s|\n", 7, "ab");
    out.print("x\n\n");
    EXPECT_EQ(out.text(), "7\tab   |\r\nx\r\n\r\n");
}

TEST(replace_file, ReplacesWholeAndKeepsTheMode) {
    cellhost::CellHost host;
    const std::string path = host.path("file.txt");
    cellhost::writeFile(path, "old content that is longer");
    ::chmod(path.c_str(), 0640);
    EXPECT_EQ(replace_file(path, "new"), WriteResult::Written);
    EXPECT_EQ(cellhost::readFile(path), "new");
    struct stat state;
    ASSERT_EQ(::stat(path.c_str(), &state), 0);
    EXPECT_EQ(state.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host.folder()),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left
}

TEST(replace_file, RefusesReadOnlyFilesFoldersAndMissingFolders) {
    cellhost::CellHost host;
    const std::string path = host.path("file.txt");
    cellhost::writeFile(path, "kept");
    ::chmod(path.c_str(), 0444);
    EXPECT_EQ(replace_file(path, "new"), WriteResult::CannotOpen);
    EXPECT_EQ(cellhost::readFile(path), "kept");
    std::filesystem::create_directory(host.path("folder"));
    EXPECT_EQ(replace_file(host.path("folder"), "new"), WriteResult::CannotOpen);
    EXPECT_EQ(replace_file(host.path("none/file.txt"), "new"), WriteResult::CannotOpen);
}

TEST(replace_file, FailedWriteKeepsTheOldFile) {
    cellhost::CellHost host;
    const std::string path = host.path("file.txt");
    cellhost::writeFile(path, "old");
    // Writes beyond 1000 bytes fail in this process, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old_limit;
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const WriteResult result = replace_file(path, std::string(5000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(result, WriteResult::CannotWrite);
    EXPECT_EQ(cellhost::readFile(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host.folder()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
