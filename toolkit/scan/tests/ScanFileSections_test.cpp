#include "ScanFileSections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ScanFileBuilder.h"
#include "ScanTestSupport.h"
#include "TKExceptions.h"
#include "TemporaryFile.h"

namespace {

using KORV::ScanFileSections;
using korvtest::ScanFileBuilder;
using korvtest::ScanFileLine;
using korvtest::TemporaryFile;
using Fault = ScanFileSections::Fault;

ScanFileLine line(int n, int quality = 100) {
    ScanFileLine records;
    for (int i = 0; i < n; ++i) {
        records.push_back({i, 2 * i, 3 * i, quality});
    }
    return records;
}

}  // namespace

TEST(ScanFileSections, ListsTheAcceptedSectionsInFileOrder) {
    ScanFileBuilder b;
    b.section("one", {line(3), line(3)});
    b.sectionHeader(5, 0);   // no lines: skipped
    b.sectionHeader(7, -5);  // no lines: skipped
    b.section("two", {line(2, 0)});
    const std::string bytes = b.bytes();
    const TemporaryFile file(bytes);
    const ScanFileSections sections(file.path());
    EXPECT_EQ(sections.fault(), Fault::kNone);
    EXPECT_NO_THROW(sections.throwFault());
    ASSERT_EQ(sections.sections().size(), 2u);
    const auto& one = sections.sections()[0];
    const auto& two = sections.sections()[1];
    EXPECT_EQ(one.header.pointsPerLine, 3);
    EXPECT_EQ(one.header.numLines, 2);
    EXPECT_EQ(one.dataOffset, 256u + 84u);
    EXPECT_EQ(one.dataBytes, 2u * 3u * 16u);
    EXPECT_EQ(two.dataOffset, 256u + 84u + 96u + 3u * 84u);
    EXPECT_EQ(two.dataBytes, 32u);
    // The second line of the first section starts with the record (0, 0, 0),
    // the first record of every line.
    const unsigned char* second = sections.lineData(one, 1);
    EXPECT_EQ(second - sections.file().data(), std::ptrdiff_t(256 + 84 + 48));
    EXPECT_EQ(KORV::decodeInt32(second + 16), 1);  // x of its second record
    EXPECT_EQ(KORV::decodeInt32(second + 16 + 4), 2);
}

TEST(ScanFileSections, FaultsOfTheContentAreKeptNotRaised) {
    const std::string kHeaderOnly(256, 'h');
    struct Case {
        const char* what;
        std::string bytes;
        Fault fault;
        bool accepted;
        std::size_t sections;
    };
    ScanFileBuilder good;
    good.section("good", {line(2)});
    const std::string g = good.bytes();
    ScanFileBuilder negative;
    negative.section("good", {line(2)}).sectionHeader(-1, 2);
    ScanFileBuilder huge;
    huge.section("good", {line(2)}).sectionHeader(INT32_MAX, INT32_MAX);
    const Case cases[] = {
        {"empty", "", Fault::kHeader, false, 0},
        {"255 bytes", std::string(255, 'h'), Fault::kHeader, false, 0},
        {"header only", kHeaderOnly, Fault::kNone, false, 0},
        {"partial section header", g + std::string(83, '\0'), Fault::kSection, false, 1},
        {"negative pointsPerLine", negative.bytes(), Fault::kSection, true, 1},
        {"line data past the end", g.substr(0, g.size() - 1), Fault::kSection, true, 0},
        {"sizes beyond 32 bits", huge.bytes(), Fault::kSection, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryFile file(c.bytes);
        const ScanFileSections sections(file.path());
        EXPECT_EQ(sections.fault(), c.fault);
        EXPECT_EQ(sections.faultSectionAccepted(), c.accepted);
        EXPECT_EQ(sections.sections().size(), c.sections);
        if (c.fault == Fault::kHeader) {
            EXPECT_THROW(sections.throwFault(), KORV::ETransReadHeaderFailed);
        } else if (c.fault == Fault::kSection) {
            EXPECT_THROW(sections.throwFault(), KORV::ETransReadScanSectionFailed);
        }
    }
}

TEST(ScanFileSections, FilesThatCannotBeMappedFailToOpen) {
    const korvtest::TemporaryDirectory dir;
    const std::string names[] = {"", dir.path(), dir.path() + "/missing.scan", "/dev/null"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ScanFileSections{name}, KORV::ETransFileOpenFailed);
    }
}

TEST(ScanFileSections, ReleasedDataReadsTheSameAgain) {
    ScanFileBuilder b;
    std::vector<ScanFileLine> lines(600, line(100));  // about 940 kB: many pages
    b.section("big", lines);
    const std::string bytes = b.bytes();
    const TemporaryFile file(bytes);
    const ScanFileSections sections(file.path());
    ASSERT_EQ(sections.sections().size(), 1u);
    sections.release(sections.sections()[0]);
    const std::string again(reinterpret_cast<const char*>(sections.file().data()),
                            sections.file().size());
    EXPECT_EQ(again, bytes);
}
