/*
 * Checks the builder's output against the scan-file layout spelled out byte by byte: the header's
 * size and filler, the section header and record encoding, headers that disagree with their data,
 * refused names and uneven lines, grid generation and the boundary offsets. It then checks that
 * TemporaryFile holds exactly its bytes and that TemporaryFile and TemporaryDirectory, including
 * one made in a given folder, disappear with their objects.
 */
#include "ScanFileBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "TemporaryFile.h"
#include "ThrowAssert.h"

namespace {

using korvtest::ScanFileBuilder;
using korvtest::ScanFileRecord;
using korvtest::ScanFileSection;

// Little-endian int32, written out by hand in the expectations below.
std::string le(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3) {
    // Takes the bytes in file order, b0 first, so le(0, 1, 0, 0) is 256.
    return std::string{static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2),
                       static_cast<char>(b3)};
}

// Reads the file with a plain stream rather than korvtest::readFile.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(bytes, HeaderAloneIs256Bytes) {
    // Without header() the filler still gives exactly 256 bytes.
    EXPECT_EQ(ScanFileBuilder().bytes().size(), 256u);
    const std::string header(256, 'h');
    EXPECT_EQ(ScanFileBuilder().header(header).bytes(), header);
    // A 5-byte header is refused at once, before bytes() is called.
    korvtest::expectThrowWhat<std::invalid_argument>([] { ScanFileBuilder().header("short"); },
                                                     "a scan file header has 256 bytes");
}

TEST(bytes, SectionLayout) {
    const std::string header(256, '\0');
    // One line of two records, so the header below holds pointsPerLine 2 and numLines 1.
    const std::string bytes =
        ScanFileBuilder()
            .header(header)
            .section("ab", {{{1, -1, 256, 100}, {0x7fffffff, INT32_MIN, 2, 99}}})
            .bytes();
    std::string expected = header;
    expected += le(2, 0, 0, 0);                // pointsPerLine
    expected += le(1, 0, 0, 0);                // numLines
    expected += "ab" + std::string(74, '\0');  // name field
    // The first record is 1, -1, 256, 100: -1 has every bit set and 256 puts its 1 in the second
    // byte.
    expected += le(1, 0, 0, 0) + le(0xff, 0xff, 0xff, 0xff) + le(0, 1, 0, 0) + le(100, 0, 0, 0);
    // INT32_MAX ends in 0x7f in the top byte, and INT32_MIN has only 0x80 there.
    expected += le(0xff, 0xff, 0xff, 0x7f) + le(0, 0, 0, 0x80) + le(2, 0, 0, 0) + le(99, 0, 0, 0);
    EXPECT_EQ(bytes, expected);
}

TEST(bytes, HeadersThatLie) {
    // pointsPerLine -1, numLines 0x10000 and a 76-byte name, with no lines, so only the 84 header
    // bytes come before the 3 raw ones.
    const std::string bytes =
        ScanFileBuilder().sectionHeader(-1, 0x10000, std::string(76, 'n')).raw("xyz").bytes();
    ASSERT_EQ(bytes.size(), 256u + 84 + 3);
    // 0x10000 written least significant byte first is 00 00 01 00.
    EXPECT_EQ(bytes.substr(256, 8), le(0xff, 0xff, 0xff, 0xff) + le(0, 0, 1, 0));
    EXPECT_EQ(bytes.substr(264, 76), std::string(76, 'n'));  // no terminator
    // The raw bytes start at 256 + 84 = 340, right after the lying header.
    EXPECT_EQ(bytes.substr(340), "xyz");
}

TEST(bytes, RefusesWhatTheFormatCannotHold) {
    korvtest::expectThrowWhat<std::invalid_argument>(
        [] { ScanFileBuilder().section(std::string(77, 'n'), {}).bytes(); },
        "section name longer than 76 bytes: " + std::string(77, 'n'));
    korvtest::expectThrowWhat<std::invalid_argument>(
        [] {
            // The first line has two default records, the second one; the throw comes from
            // bytes(), not from section().
            ScanFileBuilder().section("uneven", {{{}, {}}, {{}}}).bytes();
        },
        "lines of section \"uneven\" differ in length");
}

TEST(grid, MakesEveryRecordInOrder) {
    const auto section = ScanFileSection::grid("g", 2, 3, [](int line, int point) {
        return ScanFileRecord{line, point, line * 10 + point, 100 + point};
    });
    ASSERT_EQ(section.lines.size(), 2u);
    // lines[1][2] gives z = 1 * 10 + 2 = 12, and lines[0][1] gives quality 100 + 1.
    EXPECT_EQ(section.lines[1][2].z, 12);
    EXPECT_EQ(section.lines[0][1].quality, 101);
    EXPECT_EQ(*section.pointsPerLine, 3);
    const auto empty =
        ScanFileSection::grid("none", 0, 5, [](int, int) { return ScanFileRecord{}; });
    const std::string bytes = ScanFileBuilder().section(empty).bytes();
    // With no lines the header still says 5 points per line, taken from grid's explicit field
    // rather than 0 from the data.
    EXPECT_EQ(bytes.substr(256, 8), le(5, 0, 0, 0) + le(0, 0, 0, 0));
}

TEST(boundaries, MarksHeaderSectionsAndLines) {
    ScanFileBuilder b;
    b.section("a", {{{}, {}}, {{}, {}}}).sectionHeader(3, 0).raw("zz");
    // 256 | a: header at 256, lines at 340 and 372, end 404 | header at 404, end 488 | raw end 490
    EXPECT_EQ(b.boundaries(), (std::vector<std::size_t>{256, 256, 340, 372, 404, 404, 488, 490}));
    // The file ends where the last boundary says.
    EXPECT_EQ(b.bytes().size(), 490u);
}

TEST(TemporaryFile, HoldsTheBytesAndGoesAway) {
    std::string path;
    {
        // A NUL and a CR LF in the content check that it is written and read in binary, without
        // newline changes or a cut at the NUL.
        const std::string bytes("a\0b\r\n", 5);
        korvtest::TemporaryFile file(bytes);
        path = file.path();
        EXPECT_EQ(readAll(path), bytes);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TemporaryDirectory, IsRemovedWithItsContents) {
    std::string path;
    {
        korvtest::TemporaryDirectory dir;
        path = dir.path();
        EXPECT_TRUE(std::filesystem::is_directory(path));
        // A file inside shows the whole tree is removed, not only an empty directory.
        korvtest::writeFile(path + "/inside", "x");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TemporaryDirectory, IsMadeInTheFolderGiven) {
    korvtest::TemporaryDirectory parent;
    std::string path;
    {
        korvtest::TemporaryDirectory dir(parent.path());
        path = dir.path();
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(parent.path()));
        EXPECT_TRUE(std::filesystem::is_directory(path));
        // A second directory in the same parent gets a different name.
        korvtest::TemporaryDirectory second(parent.path());
        EXPECT_NE(second.path(), path);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // Both inner directories are gone, leaving the parent empty.
    EXPECT_TRUE(std::filesystem::is_empty(parent.path()));
}
