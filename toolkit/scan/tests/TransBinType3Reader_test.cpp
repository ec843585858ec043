#include "TransBinType3Reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "ScanFileBuilder.h"
#include "ScanFileSections.h"
#include "ScanSyncTesting.h"
#include "ScanTestSupport.h"
#include "TemporaryFile.h"

namespace {

using KORV::_ScanSet;
using KORV::_ScanSurface;
using KORV::_TransBinType3Reader;
using korvtest::AllocationCounter;
using korvtest::ScanFileBuilder;
using korvtest::ScanFileLine;
using korvtest::ScanFileRecord;
using korvtest::ScanFileSection;
using korvtest::TemporaryFile;
using scantest::classLine;
using Reader = _TransBinType3Reader<double>;
using Set = _ScanSet<double>;

constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;

std::string transText(const std::string& name) {
    return classLine("ETKException") + classLine("ETransException") + classLine(name);
}
const std::string kOpenFailed = transText("ETransFileOpenFailed");
const std::string kHeaderFailed = transText("ETransReadHeaderFailed");
const std::string kSectionFailed = transText("ETransReadScanSectionFailed");

// Owns what a read handed out.
struct Sets {
    std::list<Set*> list;
    ~Sets() { clear(); }
    void clear() {
        for (Set* s : list) {
            delete s;
        }
        list.clear();
    }
};

// The coordinates of a surface, frame by frame.
using Point = std::vector<double>;
using Frames = std::vector<std::vector<Point>>;

Frames framesOf(const _ScanSurface<double>& surface) {
    Frames result;
    for (unsigned f = 0; f < surface.size(); ++f) {
        std::vector<Point> line;
        for (const auto* p : surface.getFrame(f)->getScanLine()->points) {
            line.push_back({p->position[0], p->position[1], p->position[2]});
        }
        result.push_back(line);
    }
    return result;
}

// The points a section should give: the records of quality 100 or more, in
// order, as doubles.
Frames expectedFrames(const ScanFileSection& section) {
    Frames result;
    for (const auto& line : section.lines) {
        std::vector<Point> points;
        for (const auto& r : line) {
            if (r.quality >= 100) {
                points.push_back({double(r.x), double(r.y), double(r.z)});
            }
        }
        result.push_back(points);
    }
    return result;
}

// Reads with the second operation into `sets`.
void readInto(const std::string& bytes, Sets& sets) {
    TemporaryFile file(bytes);
    Reader reader;
    reader.read(file.path(), sets.list);
}

// A section of `lines` lines of `points` records, every quality 100; record i
// of line l is at (section * 1000 + l, i, -i).
ScanFileSection gridSection(const std::string& name, int section, int lines, int points) {
    return ScanFileSection::grid(name, lines, points, [section](int l, int i) {
        return ScanFileRecord{section * 1000 + l, i, -i, 100};
    });
}

// Checks what the reader must have made of one accepted section.
void expectSurface(const _ScanSurface<double>* surface, const ScanFileSection& section) {
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->completed.load(), 1);
    EXPECT_EQ(framesOf(*surface), expectedFrames(section));
    for (const auto* frame : surface->frames) {
        EXPECT_TRUE(frame->scanLine->completed);
        const auto sync = KORV::scanFrameSyncState(frame->syncInterface);
        EXPECT_EQ(sync.lineAttachedCalls, 1u);
        EXPECT_EQ(sync.lineSource, 3);
        EXPECT_EQ(frame->frameTransform.row(0).column(0), 1.0);
    }
}

// Reads once so that what the library allocates on first use is not counted.
void warmUp() {
    Sets sets;
    readInto(ScanFileBuilder().section(gridSection("warm", 0, 1, 1)).bytes(), sets);
}

}  // namespace

TEST(read, FileOfHeaderSizeOrLess) {
    struct Case {
        std::size_t size;
        bool fails;
    };
    const Case cases[] = {
        {0, true},     // empty file
        {1, true},     // header cut short
        {255, true},   // one byte short of the header
        {256, false},  // the header alone: no scan set
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string bytes = ScanFileBuilder().bytes().substr(0, c.size);
        TemporaryFile file(bytes);
        Reader reader;
        Sets sets;
        if (c.fails) {
            korvtest::expectThrowWhat<KORV::ETransReadHeaderFailed>(
                [&] { reader.read(file.path(), sets.list); }, kHeaderFailed);
            korvtest::expectThrowWhat<KORV::ETransReadHeaderFailed>(
                [&] { delete reader.read(file.path()); }, kHeaderFailed);
        } else {
            reader.read(file.path(), sets.list);
            EXPECT_TRUE(sets.list.empty());
            std::unique_ptr<Set> one(reader.read(file.path()));
            ASSERT_NE(one, nullptr);
            EXPECT_TRUE(one->surfaces.empty());
            EXPECT_TRUE(reader.sectionNames.empty());
        }
    }
}

TEST(read, HeaderBytesAreNotInterpreted) {
    const auto section = gridSection("s", 1, 2, 2);
    for (char fill : {'\0', '\xff'}) {
        Sets sets;
        readInto(ScanFileBuilder().header(std::string(256, fill)).section(section).bytes(), sets);
        ASSERT_EQ(sets.list.size(), 1u);
        expectSurface(sets.list.front()->surfaces.at(0), section);
    }
}

TEST(read, SecondOperationMakesOneSetPerSection) {
    const auto a = gridSection("a", 1, 2, 3);
    const auto b = gridSection("b", 2, 3, 1);
    Sets sets;
    Set* earlier = new Set(0);
    sets.list.push_back(earlier);  // an entry already there stays
    readInto(ScanFileBuilder().section(a).section(b).bytes(), sets);

    ASSERT_EQ(sets.list.size(), 3u);
    auto it = sets.list.begin();
    EXPECT_EQ(*it, earlier);
    EXPECT_TRUE(earlier->surfaces.empty());
    const Set* first = *++it;
    const Set* second = *++it;
    ASSERT_EQ(first->surfaces.size(), 1u);
    ASSERT_EQ(second->surfaces.size(), 1u);
    expectSurface(first->surfaces[0], a);
    expectSurface(second->surfaces[0], b);
    EXPECT_GE(first->surfaces[0]->frames.capacity(), 2u);
}

TEST(readSection, HandsOutEveryLineAsItIsDecodedInFileOrder) {
    // Two sections, the second with dropped records: each line is handed out
    // complete, with the points it keeps, and the lines handed out are the
    // frames' lines of the set, in order.
    const auto a = gridSection("a", 1, 3, 4);
    auto b = gridSection("b", 2, 2, 5);
    b.lines[0][1].quality = 99;
    b.lines[1][4].quality = -1;
    TemporaryFile file(ScanFileBuilder().section(a).section(b).bytes());
    const KORV::ScanFileSections sections(file.path());
    ASSERT_EQ(sections.sections().size(), 2u);

    const ScanFileSection* expected[] = {&a, &b};
    for (std::size_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        std::vector<const KORV::_ScanLine<double>*> handed;
        Frames seen;
        const std::unique_ptr<Set> set = Reader::readSection(
            sections, sections.sections()[s], [&](const KORV::_ScanLine<double>& line) {
                EXPECT_TRUE(line.completed);
                handed.push_back(&line);
                std::vector<Point> points;
                for (const auto* p : line.points) {
                    points.push_back({p->position[0], p->position[1], p->position[2]});
                }
                seen.push_back(points);
            });
        ASSERT_EQ(set->surfaces.size(), 1u);
        expectSurface(set->surfaces[0], *expected[s]);
        EXPECT_EQ(seen, expectedFrames(*expected[s]));
        std::vector<const KORV::_ScanLine<double>*> lines;
        for (const auto* frame : set->surfaces[0]->frames) {
            lines.push_back(frame->scanLine);
        }
        EXPECT_EQ(handed, lines);
    }
}

TEST(read, FirstOperationMakesOneSetOfAllSectionsAndNamesThem) {
    const auto a = gridSection("first section", 1, 2, 3);
    const auto b = gridSection("second", 2, 1, 4);
    TemporaryFile file(
        ScanFileBuilder().section(a).sectionHeader(5, 0, "skipped").section(b).bytes());
    Reader reader;
    std::unique_ptr<Set> set(reader.read(file.path()));
    ASSERT_EQ(set->surfaces.size(), 2u);
    expectSurface(set->surfaces[0], a);
    expectSurface(set->surfaces[1], b);
    EXPECT_EQ(reader.sectionNames, (std::list<std::string>{"first section", "second"}));

    // Each read appends; the second operation names nothing.
    std::unique_ptr<Set> again(reader.read(file.path()));
    Sets sets;
    reader.read(file.path(), sets.list);
    EXPECT_EQ(reader.sectionNames,
              (std::list<std::string>{"first section", "second", "first section", "second"}));
}

TEST(read, SectionNames) {
    struct Case {
        std::string field;  // the name as written, NUL-padded to 76 bytes
        std::string name;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {std::string("abc\0def", 7), "abc"},           // up to the first NUL
        {std::string(75, 'n'), std::string(75, 'n')},  // NUL in the last byte
        {std::string(76, 'm'), std::string(76, 'm')},  // no NUL at all
        {std::string(70, 'x') + "\xc3\xa9",
         std::string(70, 'x') + "\xc3\xa9"},  // bytes as they are
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanFileSection section = gridSection(c.field, 0, 1, 1);
        // Right after the 76-byte field comes the first record, so a name without
        // a terminator is bounded by the field, not by a NUL further on.
        TemporaryFile file(ScanFileBuilder().section(section).bytes());
        Reader reader;
        std::unique_ptr<Set> set(reader.read(file.path()));
        EXPECT_EQ(reader.sectionNames, std::list<std::string>{c.name});
        EXPECT_EQ(set->surfaces.size(), 1u);
    }
}

TEST(read, SectionsWithoutLinesAreSkipped) {
    struct Case {
        std::int32_t pointsPerLine;
        std::int32_t numLines;
    };
    const Case cases[] = {
        {3, 0},     {3, -5},
        {3, kMin},  {-1, 0},  // negative pointsPerLine, but no lines: skipped all the same
        {kMax, -1},
    };
    const auto after = gridSection("after", 4, 2, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointsPerLine << " x " << c.numLines);
        Sets sets;
        Reader reader;
        // Only the 84-byte header is consumed: the next header follows at once.
        TemporaryFile file(ScanFileBuilder()
                               .sectionHeader(c.pointsPerLine, c.numLines, "no lines")
                               .section(after)
                               .bytes());
        reader.read(file.path(), sets.list);
        ASSERT_EQ(sets.list.size(), 1u);
        expectSurface(sets.list.front()->surfaces.at(0), after);
        std::unique_ptr<Set> set(reader.read(file.path()));
        EXPECT_EQ(set->surfaces.size(), 1u);
        EXPECT_EQ(reader.sectionNames, std::list<std::string>{"after"});
    }
}

TEST(read, SectionWithoutPointsGivesAnEmptyCompletedSurface) {
    const std::int32_t lineCounts[] = {3, kMax};
    warmUp();
    for (std::int32_t numLines : lineCounts) {
        SCOPED_TRACE(numLines);
        Sets sets;
        AllocationCounter::resetLargest();
        readInto(ScanFileBuilder()
                     .sectionHeader(0, numLines, "flat")
                     .section(gridSection("next", 1, 1, 2))
                     .bytes(),
                 sets);
        EXPECT_LT(AllocationCounter::largest(), 64u * 1024);  // nothing reserved for the lines
        ASSERT_EQ(sets.list.size(), 2u);
        const auto* surface = sets.list.front()->surfaces.at(0);
        EXPECT_EQ(surface->completed.load(), 1);
        EXPECT_EQ(surface->size(), 0u);
        EXPECT_EQ(sets.list.back()->surfaces.at(0)->size(), 1u);
    }
}

TEST(read, QualityFilter) {
    // Record i is at (i, 10 * i, 100 * i); the table's quality decides.
    struct Case {
        std::int32_t quality;
        bool kept;
    };
    const Case cases[] = {
        {100, true},   {99, false},  {101, true},   {0, false},   {-1, false},
        {kMin, false}, {kMax, true}, {-100, false}, {1000, true},
    };
    ScanFileLine line;
    std::vector<Point> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const int v = static_cast<int>(i);
        line.push_back({v, 10 * v, 100 * v, cases[i].quality});
        if (cases[i].kept) {
            expected.push_back({double(v), 10.0 * v, 100.0 * v});
        }
    }
    ScanFileLine dropped(5, ScanFileRecord{1, 2, 3, 99});
    dropped.resize(std::size(cases), ScanFileRecord{1, 2, 3, -7});
    Sets sets;
    readInto(ScanFileBuilder().section("q", {line, dropped, line}).bytes(), sets);
    ASSERT_EQ(sets.list.size(), 1u);
    const Frames frames = framesOf(*sets.list.front()->surfaces.at(0));
    // A line whose records were all dropped stays, empty.
    EXPECT_EQ(frames, (Frames{expected, {}, expected}));
}

TEST(read, CoordinatesArriveExactly) {
    const ScanFileLine line = {
        {kMin, kMax, 0, 100}, {kMax, -1, kMin, 100}, {1, kMin + 1, kMax - 1, 100}};
    Sets sets;
    readInto(ScanFileBuilder().section("extremes", {line}).bytes(), sets);
    const Frames frames = framesOf(*sets.list.front()->surfaces.at(0));
    EXPECT_EQ(frames, (Frames{{{-2147483648.0, 2147483647.0, 0.0},
                               {2147483647.0, -1.0, -2147483648.0},
                               {1.0, -2147483647.0, 2147483646.0}}}));
}

TEST(read, TruncationAtEveryByte) {
    // Two sections; the file is cut at every length from the end of the header
    // to the full size. A cut at a section boundary is a shorter, valid file;
    // any other cut fails, with the sets of the complete sections before it in
    // the caller's list. Nothing is leaked either way.
    const auto a = gridSection("a", 1, 2, 3);
    const auto b = gridSection("b", 2, 3, 2);
    const std::string full = ScanFileBuilder().section(a).section(b).bytes();
    const std::size_t endOfA = 256 + 84 + 2 * 3 * 16;
    ASSERT_EQ(full.size(), endOfA + 84 + 3 * 2 * 16);
    warmUp();
    for (std::size_t cut = 256; cut <= full.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::size_t completeSections = cut >= full.size() ? 2 : cut >= endOfA ? 1 : 0;
        const bool atBoundary = cut == 256 || cut == endOfA || cut == full.size();
        const auto before = AllocationCounter::live();
        {
            Sets sets;
            Set* earlier = new Set(0);
            sets.list.push_back(earlier);
            TemporaryFile file(full.substr(0, cut));
            Reader reader;
            if (atBoundary) {
                reader.read(file.path(), sets.list);
            } else {
                korvtest::expectThrowWhat<KORV::ETransReadScanSectionFailed>(
                    [&] { reader.read(file.path(), sets.list); }, kSectionFailed);
                korvtest::expectThrowWhat<KORV::ETransReadScanSectionFailed>(
                    [&] { delete reader.read(file.path()); }, kSectionFailed);
            }
            ASSERT_EQ(sets.list.size(), 1 + completeSections);
            EXPECT_EQ(sets.list.front(), earlier);
            if (completeSections >= 1) {
                expectSurface((*std::next(sets.list.begin()))->surfaces.at(0), a);
            }
            if (completeSections == 2) {
                expectSurface(sets.list.back()->surfaces.at(0), b);
            }
        }
        EXPECT_EQ(AllocationCounter::live(), before);
    }
}

TEST(read, HostileSectionHeaders) {
    // Sizes from the file are checked against what the file holds before
    // anything is allocated by them.
    struct Case {
        std::int32_t pointsPerLine;
        std::int32_t numLines;
        std::size_t dataBytes;  // bytes of records that follow the header
    };
    const Case cases[] = {
        {1, kMax, 64},           // 2^31 lines claimed, four there
        {kMax, 1, 64},           // a line of 32 GiB
        {kMax, kMax, 64},        // 64-bit size far beyond the file
        {65536, 65536, 64},      // product 2^32: 0 in 32-bit arithmetic
        {268435456, 16, 64},     // 16 * pointsPerLine is 2^32: 0 in 32 bits
        {-1, 1, 64},             // negative pointsPerLine
        {kMin, 3, 64},           // the most negative pointsPerLine
        {-4, -4, 0},             // no lines: skipped, so the file is fine
        {2, 3, 2 * 3 * 16 - 1},  // one byte short in the last line
    };
    warmUp();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointsPerLine << " x " << c.numLines);
        const bool skipped = c.numLines < 1;
        const std::string bytes = ScanFileBuilder()
                                      .section(gridSection("fine", 0, 1, 1))
                                      .sectionHeader(c.pointsPerLine, c.numLines, "hostile")
                                      .raw(std::string(c.dataBytes, '\x7f'))
                                      .bytes();
        const auto before = AllocationCounter::live();
        AllocationCounter::resetLargest();
        {
            Sets sets;
            if (skipped) {
                readInto(bytes, sets);
            } else {
                korvtest::expectThrowWhat<KORV::ETransReadScanSectionFailed>(
                    [&] { readInto(bytes, sets); }, kSectionFailed);
            }
            EXPECT_EQ(sets.list.size(), 1u);  // the section before stays
        }
        EXPECT_LT(AllocationCounter::largest(), 64u * 1024);
        EXPECT_EQ(AllocationCounter::live(), before);
    }
}

TEST(read, FilesThatCannotBeOpened) {
    korvtest::TemporaryDirectory dir;
    const std::string names[] = {
        dir.path() + "/missing.scn",  // does not exist
        dir.path(),                   // a directory
        "",                           // empty name
        "/dev/null",                  // not a regular file
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        Reader reader;
        Sets sets;
        korvtest::expectThrowWhat<KORV::ETransFileOpenFailed>([&] { reader.read(name, sets.list); },
                                                              kOpenFailed);
        korvtest::expectThrowWhat<KORV::ETransFileOpenFailed>([&] { delete reader.read(name); },
                                                              kOpenFailed);
        EXPECT_TRUE(sets.list.empty());
    }
}

TEST(read, OneReaderServesManyFiles) {
    const auto a = gridSection("a", 1, 1, 2);
    const auto b = gridSection("b", 2, 2, 1);
    TemporaryFile first(ScanFileBuilder().section(a).bytes());
    TemporaryFile second(ScanFileBuilder().section(b).bytes());
    Reader reader;
    Sets sets;
    reader.read(first.path(), sets.list);
    EXPECT_THROW(reader.read(second.path() + ".missing", sets.list), KORV::ETransFileOpenFailed);
    reader.read(second.path(), sets.list);
    reader.read(first.path(), sets.list);
    ASSERT_EQ(sets.list.size(), 3u);
    auto it = sets.list.begin();
    expectSurface((*it++)->surfaces.at(0), a);
    expectSurface((*it++)->surfaces.at(0), b);
    expectSurface((*it++)->surfaces.at(0), a);
}

TEST(read, FailedAllocationLeaksNothing) {
    // Every allocation of a read fails once in turn. Each time the read throws
    // the allocation error, the caller's list holds only complete sets, and
    // nothing is leaked.
    const auto a = gridSection("a", 1, 2, 2);
    const auto b = gridSection("b", 2, 1, 3);
    TemporaryFile file(ScanFileBuilder().section(a).section(b).bytes());
    warmUp();
    bool succeeded = false;
    for (std::uint64_t failing = 1; !succeeded && failing < 10000; ++failing) {
        SCOPED_TRACE(failing);
        const auto before = AllocationCounter::live();
        {
            Sets sets;
            Reader reader;
            bool threw = false;
            {
                korvtest::AllocationFailure failure(failing);
                try {
                    reader.read(file.path(), sets.list);
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                succeeded = !AllocationCounter::failed();
            }
            EXPECT_EQ(threw, !succeeded);
            ASSERT_LE(sets.list.size(), 2u);
            if (!sets.list.empty()) {
                expectSurface(sets.list.front()->surfaces.at(0), a);
            }
            if (sets.list.size() == 2) {
                expectSurface(sets.list.back()->surfaces.at(0), b);
            }
            if (succeeded) {
                EXPECT_EQ(sets.list.size(), 2u);
            }
        }
        EXPECT_EQ(AllocationCounter::live(), before);
    }
    EXPECT_TRUE(succeeded);
}

namespace {

// Runs `read` in a child process, so that a fault of the read ends only the
// child: 0 when it raised ETransReadScanSectionFailed, 1 when it returned, 2
// for another exception, 128 + the signal that ended it.
int readInChild(const std::function<void()>& read) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 1;
        try {
            read();
        } catch (const KORV::ETransReadScanSectionFailed&) {
            code = 0;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Changes the file from another process, and waits until it is done.
void fromAnotherProcess(const std::function<bool()>& change) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(change() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

TEST(readSection, AFileChangedByAnotherProcessWhileASectionIsReadFailsThatSection) {
    // Three sections of 24 lines of 300 records (4800 bytes a line, many
    // pages); the file changes while the fourth line of the second is handed
    // out.
    ScanFileBuilder builder;
    for (int s = 0; s < 3; ++s) {
        builder.section(ScanFileSection::grid("s", 24, 300, [s](int line, int point) {
            return ScanFileRecord{point, line, 1000 * s + point % 7, 100};
        }));
    }
    const std::string bytes = builder.bytes();
    const std::size_t lineBytes = 300 * 16;
    const std::size_t second = 256 + (84 + 24 * lineBytes) + 84;  // its line data
    const std::size_t third = second + 24 * lineBytes;            // its header
    struct Case {
        const char* what;
        std::function<bool(int fd)> change;
    };
    auto cutTo = [](std::size_t size) {
        return [size](int fd) { return ::ftruncate(fd, off_t(size)) == 0; };
    };
    const Case cases[] = {
        {"cut in a line block not yet read", cutTo(second + 20 * lineBytes + 7)},
        {"cut in the lines already read", cutTo(second + 2 * lineBytes + 100)},
        {"cut 100 bytes short, in the last page", cutTo(bytes.size() - 100)},
        {"cut where the next section starts", cutTo(third)},
        {"cut to its header", cutTo(256)},
        {"cut to nothing", cutTo(0)},
        {"written over in a later section",
         [third](int fd) {
             const std::string records(3 * 16, '\x7f');
             return ::pwrite(fd, records.data(), records.size(), off_t(third + 84 + 160)) ==
                    ssize_t(records.size());
         }},
        {"grown by an empty section",
         [&bytes](int fd) {
             const std::string header(84, '\0');
             return ::pwrite(fd, header.data(), header.size(), off_t(bytes.size())) == 84;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFile file(bytes);
        // Last written an hour ago: a write now is seen whatever the clock's tick.
        timespec old[2];
        ::clock_gettime(CLOCK_REALTIME, &old[0]);
        old[0].tv_sec -= 3600;
        old[1] = old[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, file.path().c_str(), old, 0), 0);

        const KORV::ScanFileSections sections(file.path());
        ASSERT_EQ(sections.sections().size(), 3u);
        // The section before is read whole.
        EXPECT_EQ(readInChild([&] { Reader::readSection(sections, sections.sections()[0]); }), 1);
        const int outcome = readInChild([&] {
            int handed = 0;
            Reader::readSection(sections, sections.sections()[1],
                                [&](const KORV::_ScanLine<double>&) {
                                    if (++handed == 4) {
                                        fromAnotherProcess([&] {
                                            const int fd = ::open(file.path().c_str(), O_WRONLY);
                                            return fd >= 0 && c.change(fd) && ::close(fd) == 0;
                                        });
                                    }
                                });
        });
        EXPECT_EQ(outcome, 0) << "0: the section failed, 1: it was read, 2: another error, "
                                 "128 + n: signal n";
    }
}
