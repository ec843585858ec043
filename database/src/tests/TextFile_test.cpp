#include "TextFile.h"

#include <gtest/gtest.h>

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

}  // namespace
