/*
 * Tests that ScanFileSections walks a scan file made of a 256-byte file header and 84-byte section
 * headers, each followed by its line data, and keeps the sections it accepts with their data
 * offsets and sizes. Faults in the content are stored by the constructor and raised only by
 * throwFault. A file that cannot be opened throws at once. readLines and checkUnchanged read back
 * through the open object and fail once the file on disk was cut or changed after opening, noting
 * the file name and a reason in an optional ScanFileProblem.
 */
#include "ScanFileSections.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FileWriters.h"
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

// Builds n records, 16 bytes each once written, where record i holds (i, 2i, 3i, quality); every
// line therefore starts with (0, 0, 0), and n = 3 spans 48 bytes.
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
    // The first data follows the 256-byte file header and one 84-byte section header: byte 340.
    EXPECT_EQ(one.dataOffset, 256u + 84u);
    // Two lines of three 16-byte records: 96 bytes.
    EXPECT_EQ(one.dataBytes, 2u * 3u * 16u);
    // After those 96 bytes come three section headers, the two skipped ones and the second
    // section's own: 340 + 96 + 252 = 688.
    EXPECT_EQ(two.dataOffset, 256u + 84u + 96u + 3u * 84u);
    // One line of two records: 32 bytes.
    EXPECT_EQ(two.dataBytes, 32u);
    // The second line of the first section starts with the record (0, 0, 0),
    // the first record of every line.
    unsigned char second[48];
    // Reads one line starting at line index 1 into the 48-byte buffer; its bytes lie at 340 + 48
    // in the file.
    sections.readLines(one, 1, 1, second);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second), 48),
              bytes.substr(256 + 84 + 48, 48));
    EXPECT_EQ(KORV::decodeInt32(second + 16), 1);  // x of its second record
    // y of that record, 2 * 1.
    EXPECT_EQ(KORV::decodeInt32(second + 16 + 4), 2);
    EXPECT_NO_THROW(sections.checkUnchanged());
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
    // The constructor throws for none of these. fault() and faultSectionAccepted() report the
    // fault, and sections() keeps only the sections accepted before it. Fewer than 256 bytes is a
    // header fault. A section header shorter than 84 bytes is a section fault that is not
    // accepted. A whole header with a negative or over-32-bit size, or data one byte short, is
    // accepted and still faulted.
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
        // throwFault raises the exception matching the kept fault; kNone cases are not thrown
        // here.
        if (c.fault == Fault::kHeader) {
            EXPECT_THROW(sections.throwFault(), KORV::ETransReadHeaderFailed);
        } else if (c.fault == Fault::kSection) {
            EXPECT_THROW(sections.throwFault(), KORV::ETransReadScanSectionFailed);
        }
    }
}

TEST(ScanFileSections, FilesThatCannotBeOpenedFailToOpen) {
    const korvtest::TemporaryDirectory dir;
    const std::string names[] = {"", dir.path(), dir.path() + "/missing.scan", "/dev/null"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Construction itself throws for an empty name, a directory, a missing path and a device,
        // unlike faults of the content, which are kept.
        EXPECT_THROW(ScanFileSections{name}, KORV::ETransFileOpenFailed);
    }
}

TEST(ScanFileSections, LinesTheFileNoLongerHoldsFailTheirSection) {
    ScanFileBuilder b;
    b.section("one", {line(4), line(4), line(4)});
    const std::string bytes = b.bytes();
    const TemporaryFile file(bytes);
    const ScanFileSections sections(file.path());
    ASSERT_EQ(sections.sections().size(), 1u);
    const auto& one = sections.sections()[0];
    unsigned char lines[3 * 64];
    // Three lines of four records are 3 * 64 = 192 bytes, the whole rest of the file past byte
    // 340.
    sections.readLines(one, 0, 3, lines);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lines), sizeof lines),
              bytes.substr(256 + 84));
    // Cut in the middle of the second line: the first still reads, the others
    // do not, and the file no longer is what was opened.
    ASSERT_EQ(::truncate(file.path().c_str(), off_t(256 + 84 + 64 + 10)), 0);
    EXPECT_NO_THROW(sections.readLines(one, 0, 1, lines));
    EXPECT_THROW(sections.readLines(one, 1, 1, lines), KORV::ETransReadScanSectionFailed);
    EXPECT_THROW(sections.readLines(one, 0, 3, lines), KORV::ETransReadScanSectionFailed);
    // The cut file also fails checkUnchanged, not only the reads that reach past its end.
    EXPECT_THROW(sections.checkUnchanged(), KORV::ETransReadScanSectionFailed);
}

TEST(ScanFileSections, AFailedReadNotesTheFileAndWhy) {
    ScanFileBuilder b;
    b.section("one", {line(3), line(3)});
    const std::string bytes = b.bytes();
    enum class Step { kCut, kWrite, kSetTimes };
    struct Case {
        const char* what;
        Step step;
        const char* reason;
    };
    const Case cases[] = {
        {"cut short", Step::kCut, "it was cut short while it was read"},
        {"written to", Step::kWrite, "it changed while it was read"},
        {"its times set", Step::kSetTimes, "it changed while it was read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryFile file(bytes);
        KORV::ScanFileProblem problem;
        // The problem receives the file name and a reason when a later read or check fails, and
        // stays unnoted while nothing has failed.
        const ScanFileSections sections(file.path(), &problem);
        ASSERT_EQ(sections.sections().size(), 1u);
        EXPECT_FALSE(problem.noted());
        unsigned char into[96];
        if (c.step == Step::kCut) {
            // 300 bytes ends inside the section header, before any line data at 340, so reading
            // both lines fails with the cut-short reason.
            ASSERT_EQ(::truncate(file.path().c_str(), 300), 0);
            EXPECT_THROW(sections.readLines(sections.sections()[0], 0, 2, into),
                         KORV::ETransReadScanSectionFailed);
        } else {
            if (c.step == Step::kWrite) {
                // Writes the same bytes back: the content is equal, yet checkUnchanged must fail
                // with the change reason.
                korvtest::writeFile(file.path(), bytes);
            } else {
                // A null times argument sets both times to now and leaves the content untouched;
                // this alone must fail checkUnchanged.
                ASSERT_EQ(::utimensat(AT_FDCWD, file.path().c_str(), nullptr, 0), 0);
            }
            EXPECT_THROW(sections.checkUnchanged(), KORV::ETransReadScanSectionFailed);
        }
        EXPECT_TRUE(problem.noted());
        EXPECT_EQ(problem.fileName(), file.path());
        EXPECT_EQ(problem.reason(), c.reason);
    }
}
