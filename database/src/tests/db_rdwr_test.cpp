/*
 * Tests the model store against real files in a scratch host folder: the models.dat index, the
 * per-model .mod files and the renaming of model files to their .bak names. Each fixture starts
 * from a TableTest folder and the shared model_table. A test writes or spoils files, calls one of
 * the read, write or backup entry points, and checks three things: the returned code, the bytes
 * left on disk, and the report texts that texts() collects. read_model_index runs before
 * read_model_files, because the index decides which slots and numbers exist before any model file
 * fills them. The backup tests also inject rename failures, simulate power cuts and take a lock on
 * the folder from a second process.
 */
#include "db_rdwr.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FolderCommit.h"
#include "FolderOwner.h"
#include "HostLocale.h"
#include "ModelFileText.h"
#include "NameRule.h"
#include "PowerCut.h"
#include "TableFixture.h"
#include "db_write.h"

namespace {

using dbtest::crlf;
using dbtest::TableTest;

// True only when stat succeeds and the owner-write bit is set, so a missing file gives false. It
// looks at the mode bits alone, not at whether this process could write the file.
bool writable(const std::string& path) {
    struct stat state;
    return ::stat(path.c_str(), &state) == 0 && (state.st_mode & S_IWUSR) != 0;
}

// Index fixture: adds helpers that create model files and read back the index text.
class IndexTest : public TableTest {
  protected:
    // Writes an empty but valid model body, so the file shows up as a model in the folder listing.
    void touch(const char* folder, const std::string& name) {
        cellhost::writeFile(path(folder, name), dbtest::empty_model());
    }
    // Returns models.dat as raw bytes, CR LF endings included, so a test can compare it with
    // crlf() text.
    std::string index(const char* folder = "config") const {
        return cellhost::readFile(path(folder, "models.dat"));
    }
};

TEST_F(IndexTest, FirstRebuildNumbersTheBuiltInsThenTheOthersInDirectoryOrder) {
    touch("config", "DEFAULTSCAN.MOD");
    touch("config", "CaliBration.mod");
    touch("config", "Zeta.mod");
    touch("config", "Alpha.mod");
    touch("config", "notes.txt");
    // A missing models.dat is no error: the call still answers 0 and writes a new index.
    ASSERT_EQ(read_model_index("config"), 0);  // no models.dat yet
    // Index layout: a version line, a count line, then one line per model with its number, its
    // name padded to 20 columns, and three hex codes for control mode, process type and output.
    EXPECT_EQ(index(), crlf("version 2.00\n"
                            "5\t\t\t\t\t\t\t\t// number of models\n"
                            "0\tDefaultScan         \tb000\t1000\tefff\t\t// model data\n"
                            "1\tCalibration         \ta000\t2000\tefff\t\t// model data\n"
                            "2\tShinyBlack          \tb000\t1000\tefff\t\t// model data\n"
                            "3\tAlpha               \tb000\t1000\tefff\t\t// model data\n"
                            "4\tZeta                \tb000\t1000\tefff\t\t// model data\n"));
    EXPECT_EQ(model_count, 5);
    EXPECT_STREQ(model_table[4].name, "Zeta");
    EXPECT_EQ(model_table[4].number, 4);
    EXPECT_EQ(model_table[1].control_mode, CYCLE);
    EXPECT_EQ(model_table[1].process_type, 0x2000);
    EXPECT_EQ(model_table[1].output, OUTPUT_INTERNAL);
    // Slot 5 lies past the count and stays free. Model 0's phase and its last point slot (511)
    // stay free too, because the index rebuild loads no model file contents.
    EXPECT_TRUE(is_free_name(model_table[5].name));
    EXPECT_TRUE(is_free_name(model_table[0].phase.name));
    EXPECT_TRUE(is_free_name(model_table[0].points[511].name));
    EXPECT_TRUE(texts().empty());
}

// What models.dat saved comes back: a model that it lists and whose file is still there
// keeps its line; the built-in models keep their numbers; a file new to the folder gets
// the lowest free number and the defaults; numbers stay unique.
TEST_F(IndexTest, RebuildKeepsWhatTheIndexSaved) {
    // Built-in files in lower case, four models the saved index names in some form, and Gear and
    // Alpha, which it does not list at all.
    for (const char* file : {"defaultscan.mod", "calibration.mod", "shinyblack.mod", "Bracket.mod",
                             "Anvil.mod", "Hood.mod", "Gear.mod", "Alpha.mod"}) {
        touch("config", file);
    }
    // The saved index is spoiled on purpose. Number 42 appears twice (Bracket, then Hood).
    // ShinyBlack is saved under 5. Gone has no file. ANVIL differs in case from Anvil.mod. A
    // second Bracket line, in capitals, claims 1, which Calibration already holds.
    cellhost::writeFile(path("config", "models.dat"),
                        crlf("version 2.00\n"
                             "8\t\t\t\t\t\t\t\t// number of models\n"
                             "0\tDefaultScan         \tb000\t1000\tefff\t\t// model data\n"
                             "42\tBracket             \ta000\t1234\te100\t\t// model data\n"
                             "1\tCalibration         \ta000\t2000\tefff\t\t// model data\n"
                             "5\tShinyBlack          \ta000\t1000\te200\t\t// model data\n"
                             "3\tGone                \tb000\t1000\tefff\t\t// model data\n"
                             "7\tANVIL               \tb000\t3000\te000\t\t// model data\n"
                             "42\tHood                \ta000\t1000\te100\t\t// model data\n"
                             "1\tBRACKET             \tb000\t1000\tefff\t\t// model data\n"));
    ASSERT_EQ(read_model_index("config"), 0);
    // Traced: 0, 42, 1, 2 and 7 are kept, so Hood's duplicate 42 falls to the lowest free number,
    // 3, and the new files take 4 (Alpha) and 5 (Gear). ShinyBlack takes back 2 but keeps its
    // saved codes a000 and e200. The line for Gone and the second BRACKET line are dropped. The
    // count is 8.
    const std::string rebuilt = crlf(
        "version 2.00\n"
        "8\t\t\t\t\t\t\t\t// number of models\n"
        "0\tDefaultScan         \tb000\t1000\tefff\t\t// model data\n"
        "42\tBracket             \ta000\t1234\te100\t\t// model data\n"
        "1\tCalibration         \ta000\t2000\tefff\t\t// model data\n"
        "2\tShinyBlack          \ta000\t1000\te200\t\t// model data\n"  // its number
        "7\tANVIL               \tb000\t3000\te000\t\t// model data\n"  // as saved
        "3\tHood                \ta000\t1000\te100\t\t// model data\n"  // 42 was taken
        "4\tAlpha               \tb000\t1000\tefff\t\t// model data\n"  // new files
        "5\tGear                \tb000\t1000\tefff\t\t// model data\n");
    EXPECT_EQ(index(), rebuilt);
    ASSERT_EQ(model_count, 8);
    // Slot 1 is the Bracket line as saved: a000 is CYCLE, 1234 is the process type, e100 is
    // OUTPUT_TCPIP_FENNIC.
    EXPECT_EQ(model_table[1].number, 42);
    EXPECT_EQ(model_table[1].control_mode, CYCLE);
    EXPECT_EQ(model_table[1].process_type, 0x1234);
    EXPECT_EQ(model_table[1].output, OUTPUT_TCPIP_FENNIC);
    EXPECT_TRUE(texts().empty());

    // Again, and with one more model file: every other line stays as it was.
    ASSERT_EQ(read_model_index("config"), 0);
    // A second rebuild from the rebuilt index changes nothing: the rebuild is stable.
    EXPECT_EQ(index(), rebuilt);
    // The new file takes 6, the lowest number not among 0 to 5, 7 and 42, and its line is appended
    // at the end.
    touch("config", "Aardvark.mod");
    ASSERT_EQ(read_model_index("config"), 0);
    std::string grown = rebuilt;
    // Overwrites only the first character of the count line, turning 8 into 9.
    grown.replace(grown.find("8\t\t"), 1, "9");
    grown += crlf("6\tAardvark            \tb000\t1000\tefff\t\t// model data\n");
    EXPECT_EQ(index(), grown);
}

// An index that does not read at all: the models get the numbers of a first rebuild, each
// bad line is reported by file and line, the answer is 3006, and the old index is kept
// as models.dat.bak.
TEST_F(IndexTest, IndexThatDoesNotReadIsReportedAndReplaced) {
    // Door is the only model file besides the built-ins. Below, "stale" fails at the version
    // header, Door takes 3 after the built-ins, and the count is 4.
    touch("config", "Door.mod");
    cellhost::writeFile(path("config", "models.dat"), "stale");
    ASSERT_EQ(read_model_index("config"), 3006);
    EXPECT_NE(index().find("3\tDoor                \tb000\t1000\tefff"), std::string::npos);
    EXPECT_EQ(model_count, 4);
    // The .bak file keeps the unreadable index byte for byte.
    EXPECT_EQ(cellhost::readFile(path("config", "models.dat.bak")), "stale");
    const std::string dat = path("config", "models.dat");
    // Three reports in order: the failing header with file and line, the count that could not be
    // read, and the summary of how the index was replaced.
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "Database error (" + dat + ", line 1: Error reading version header.)",
                           "Database error (Can't read the number of models.)",
                           "Database error (" + dat +
                               " does not read whole: the models of its lines that read keep "
                               "their numbers and codes, the others get new ones; the old index "
                               "is kept as models.dat.bak)"}));
}

// A models.dat line as the cell writes it.
std::string index_line(std::int32_t number, const std::string& name, unsigned control,
                       unsigned process, unsigned output) {
    // %-20s pads a short name but never cuts a long one, so the 300-letter case writes the name
    // whole. 400 bytes hold that line with all its fields; snprintf would cut anything longer.
    char line[400];
    std::snprintf(line, sizeof line, "%d\t%-20s\t%04x\t%04x\t%04x\t\t// model data\r\n", number,
                  name.c_str(), control, process, output);
    return line;
}

// Hostile indexes, as an editor or a hand leaves them: a line that does not read costs
// only itself. The lines that read keep their numbers and codes, each bad line is
// reported by file and line, the answer is 3006, the old index is kept as
// models.dat.bak, and the new index reads whole.
TEST_F(IndexTest, ALineThatDoesNotReadCostsOnlyThatLine) {
    // Each case is built from these lines as the cell writes them, with CR LF endings. Only the
    // spoiled part differs between cases.
    const std::string header = "version 2.00\r\n";
    const std::string built_ins = index_line(0, "DefaultScan", 0xb000, 0x1000, 0xefff) +
                                  index_line(1, "Calibration", 0xa000, 0x2000, 0xefff) +
                                  index_line(2, "ShinyBlack", 0xb000, 0x1000, 0xefff);
    const std::string bracket = index_line(42, "Bracket", 0xa000, 0x1234, 0xe100);
    const std::string anvil = index_line(7, "Anvil", 0xb000, 0x3000, 0xe000);
    const auto count = [](int n) {
        return std::to_string(n) + "\t\t\t\t\t\t\t\t// number of models\r\n";
    };
    struct Case {
        const char* name;
        std::string index;
        int bad_line;  // the line reported; 0: the first model line missing (5)
    };
    const Case cases[] = {
        {"a line taken out: the count one above the lines",
         header + count(7) + built_ins + bracket + anvil, 0},
        {"a UTF-8 byte-order mark",
         "\xEF\xBB\xBF" + header + count(6) + built_ins + bracket + anvil +
             index_line(9, "Hood", 0xa000, 0x1000, 0xefff),
         1},
        {"a 300-letter name",
         header + count(7) + built_ins + bracket + anvil +
             index_line(9, "Hood", 0xa000, 0x1000, 0xefff) +
             index_line(11, std::string(300, 'x'), 0xb000, 0x1000, 0xefff),
         9},
        {"a blank in a name",
         header + count(6) + built_ins + bracket + index_line(5, "Ho od", 0xa000, 0x1000, 0xefff) +
             anvil,
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so neither the .bak file nor the rewritten index of the
        // previous case is read.
        std::filesystem::remove_all(host.path("config"));
        std::filesystem::create_directory(host.path("config"));
        for (const char* file : {"defaultscan.mod", "calibration.mod", "shinyblack.mod",
                                 "Bracket.mod", "Anvil.mod", "Hood.mod"}) {
            touch("config", file);
        }
        cellhost::writeFile(path("config", "models.dat"), c.index);
        // texts() keeps reports across cases: this marks where this case's reports begin.
        const std::size_t reported = texts().size();

        EXPECT_EQ(read_model_index("config"), 3006);

        // Six models: the three built-ins plus Bracket, Anvil and Hood. The 300-letter name has no
        // file, so it never becomes a model.
        ASSERT_EQ(model_count, 6);
        // Finds a model by exact name anywhere in the used part of the table, since a case may
        // move a model to another slot.
        const auto slot = [](const char* name) -> const ModelRecord* {
            for (int k = 0; k < model_count; ++k) {
                if (std::strcmp(model_table[k].name, name) == 0) {
                    return &model_table[k];
                }
            }
            return nullptr;
        };
        ASSERT_NE(slot("Bracket"), nullptr);
        EXPECT_EQ(slot("Bracket")->number, 42);
        EXPECT_EQ(slot("Bracket")->control_mode, CYCLE);
        EXPECT_EQ(slot("Bracket")->process_type, 0x1234);
        EXPECT_EQ(slot("Bracket")->output, OUTPUT_TCPIP_FENNIC);
        ASSERT_NE(slot("Anvil"), nullptr);
        EXPECT_EQ(slot("Anvil")->number, 7);
        EXPECT_EQ(slot("Anvil")->process_type, 0x3000);
        EXPECT_EQ(slot("Anvil")->output, OUTPUT_FILE);
        ASSERT_NE(slot("Hood"), nullptr);
        // Hood keeps its line where it read; else the lowest free number.
        EXPECT_EQ(slot("Hood")->number, c.index.find("9\tHood") != std::string::npos ? 9 : 3);
        const std::vector<std::string> now = texts();
        const std::vector<std::string> added(now.begin() + static_cast<std::ptrdiff_t>(reported),
                                             now.end());
        // Exactly two new reports: the bad line and the summary of the replaced index.
        ASSERT_EQ(added.size(), 2u);
        if (c.bad_line == 0) {
            EXPECT_EQ(added[0], "Database error (Can't read logical model 5 info.)");
        } else {
            // rfind with position 0 is a starts-with test: the report must begin with the path,
            // the bad line's number and a colon.
            EXPECT_EQ(added[0].rfind("Database error (" + path("config", "models.dat") + ", line " +
                                         std::to_string(c.bad_line) + ": ",
                                     0),
                      0u)
                << added[0] << "\n"
                << added[1];
        }
        // The backup keeps the spoiled bytes exactly, the byte-order mark included.
        EXPECT_EQ(cellhost::readFile(path("config", "models.dat.bak")), c.index);
        // The new index reads whole, and keeps what it gave.
        EXPECT_EQ(read_model_index("config"), 0);
        EXPECT_EQ(model_count, 6);
        EXPECT_EQ(slot("Bracket")->number, 42);
    }
}

// The writer refuses, before any file is touched, a model whose line would not read back.
TEST_F(IndexTest, TheWriterRefusesAModelItCouldNotReadBack) {
    // Each name is refused for a different rule: a blank, a path separator, "..", one byte over
    // the length limit, and the empty string.
    const std::string old = "old index";
    const std::string too_long(MAX_MODEL_NAME_LENGTH + 1, 'x');
    for (const char* name : {"Ge ar", "a/b", "..", too_long.c_str(), ""}) {
        SCOPED_TRACE(name);
        cellhost::writeFile(path("config", "models.dat"), old);
        // The table is rebuilt each case: slot 1 starts as a valid Gear, and then its name is
        // overwritten with the bad one.
        freeTable();
        useModel(0, 3, "Bracket");
        useModel(1, 4, "Gear");
        copy_string(model_table[1].name, name);
        // For the empty case, the name is set to the empty string directly, after copy_string.
        if (std::string(name).empty()) {
            model_table[1].name[0] = '\0';
        }
        // The refusal comes with 3003, and the old index text is left as it was.
        EXPECT_EQ(write_model_index("config"), 3003);
        EXPECT_EQ(index(), old);
    }
}

// The index still lists all three built-ins (count 3). Only the model file pass finds that two of
// their files are missing.
TEST_F(IndexTest, OnlyTheCalibrationFileGivesTheThreeBuiltIns) {
    touch("config", "calibration.mod");
    ASSERT_EQ(read_model_index("config"), 0);
    EXPECT_EQ(model_count, 3);
    EXPECT_STREQ(model_table[2].name, "ShinyBlack");
    // The default-scan and shiny-black models have no files: they are left out.
    EXPECT_EQ(read_model_files("config"), 3000);
    EXPECT_EQ(model_count, 1);
    EXPECT_STREQ(model_table[0].name, "Calibration");
    const std::string left_out = " is left out: its file in " + host.folder() +
                                 "/config does not read, and is kept as it is)";
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "File I/O error (can't open " + path("config", "DefaultScan.mod") + ")",
                           "Database error (the model DefaultScan (#0)" + left_out,
                           "File I/O error (can't open " + path("config", "ShinyBlack.mod") + ")",
                           "Database error (the model ShinyBlack (#2)" + left_out}));
}

// No .mod file in the folder at all: the rebuild fails before writing anything.
TEST_F(IndexTest, NoModelFileFailsAndLeavesTheIndexAlone) {
    cellhost::writeFile(path("config", "models.dat"), "kept");
    useModel(0, 1, "Old");
    // The Old model placed in slot 0 beforehand is cleared, so the table is left empty.
    EXPECT_EQ(read_model_index("config"), 3000);
    EXPECT_EQ(index(), "kept");
    EXPECT_EQ(model_count, 0);
    EXPECT_TRUE(is_free_name(model_table[0].name));
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "File I/O error (Model files in the folder " + host.folder() +
                               "/\\config could not be found.)",
                           "File I/O error (Check to insure the application is properly "
                           "installed.)"}));
    // The first report names db_rdwr.cpp as its source.
    EXPECT_EQ(dbtest::reports(host)[0].source, "db_rdwr.cpp");
}

// The saved index lists no models (count 0), so Door takes 3 after the built-ins, and the rebuild
// replaces the read-only file.
TEST_F(IndexTest, ReadOnlyIndexIsMadeWritableByTheRebuildButNotByTheWrite) {
    touch("config", "Door.mod");
    cellhost::writeFile(path("config", "models.dat"), crlf("version 2.00\n0\n"));
    ::chmod(path("config", "models.dat").c_str(), 0444);
    ASSERT_EQ(read_model_index("config"), 0);
    EXPECT_EQ(model_count, 4);

    ::chmod(path("config", "models.dat").c_str(), 0444);
    const std::string before = index();
    // The plain write does not change the mode back: it fails with 3000, leaves the bytes
    // unchanged and gives one report.
    EXPECT_EQ(write_model_index("config"), 3000);
    EXPECT_EQ(index(), before);
    EXPECT_EQ(texts(), std::vector<std::string>{"File I/O error (can't open " +
                                                path("config", "models.dat") + ")"});
}

// A file name with a blank is skipped with a report that quotes the whole name rule. Door still
// takes 3, and the count is 4.
TEST_F(IndexTest, FileWhoseNameBreaksTheNameRuleIsLeftOut) {
    touch("config", "My Model.mod");
    touch("config", "Door.mod");
    ASSERT_EQ(read_model_index("config"), 0);
    EXPECT_EQ(index().find("My"), std::string::npos);
    EXPECT_NE(index().find("4\t\t\t\t\t\t\t\t// number of models"), std::string::npos);
    EXPECT_EQ(model_count, 4);
    EXPECT_STREQ(model_table[3].name, "Door");
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Database error (the file My Model.mod of the folder " + host.folder() +
                           "/config is left out: its model name \"My Model\" holds white space; "
                           "a model name is 1 to 200 bytes without white space, control "
                           "characters, \"/\" or \"\\\", and not \".\", \"..\" or INVALID in any "
                           "letter case)"});
}

// models.dat is a directory, so the rebuilt index cannot be written there.
TEST_F(IndexTest, FailedRebuildLoadsNothing) {
    touch("config", "Door.mod");
    std::filesystem::create_directory(path("config", "models.dat"));  // cannot be written
    useModel(0, 1, "Old");
    EXPECT_EQ(read_model_index("config"), 3000);
    EXPECT_EQ(model_count, 0);
    // Every slot of model_table must be free, not just those below model_count.
    for (const ModelRecord& model : model_table) {
        ASSERT_TRUE(is_free_name(model.name));
    }
}

// The rebuilt index is written but cannot be opened again for reading (it lets its
// user write it, not read it; the rebuild keeps the file's mode): the failure is
// reported with 3000 and returned, and nothing is loaded.
TEST_F(IndexTest, IndexThatCannotBeReadBackFailsAndLoadsNothing) {
    // After the call the rebuild must leave the write-only mode in place, so the reopen for
    // reading fails with the report that the expected text matches.
    touch("config", "Door.mod");
    const std::string index_path = path("config", "models.dat");
    cellhost::writeFile(index_path, "stale");
    // Owner write only: the file can be replaced but not read back.
    ASSERT_EQ(::chmod(index_path.c_str(), S_IWUSR), 0);
    useModel(0, 1, "Old");
    // Runs in a child process, so that the user switch below does not last beyond this test. The
    // child prints its results to stderr and exits 0. The regex then checks the printed line. Exit
    // code 2 or any other failure shows up as a mismatch.
    EXPECT_EXIT(
        {
            // Root reads whatever the mode says: the rebuild runs as a user without
            // that power, in folders open to it.
            if (::geteuid() == 0) {
                // Opens the host folder and config to every user, so the switched user can still
                // write the rebuilt index.
                const bool opened = ::chmod(host.folder().c_str(), 0755) == 0 &&
                                    ::chmod(host.path("config").c_str(), 0777) == 0;
                // setgid must come before setuid, because once the user id is dropped the group
                // can no longer be changed.
                if (!opened || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
                    std::fprintf(stderr, "cannot leave root\n");
                    std::_Exit(2);
                }
            }
            const ErrorCode code = read_model_index("config");
            int free_slots = 0;
            for (const ModelRecord& model : model_table) {
                // "free 100" in the expected text means every one of the table's 100 slots is
                // free.
                free_slots += is_free_name(model.name) ? 1 : 0;
            }
            const std::vector<std::string> reports = texts();
            std::fprintf(stderr, "result %d, model_count %d, free %d, reports %zu: %s\n", code,
                         model_count, free_slots, reports.size(),
                         reports.empty() ? "" : reports.back().c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "result 3000, model_count 0, free 100, reports 1: File I/O error \\(can't open "
        ".*/config/models.dat\\)");
}

// A 25-letter name is longer than the 20-column padding: it is written whole, followed directly by
// the tab.
TEST_F(IndexTest, LongNameIsWrittenWhole) {
    touch("config", "ABCDEFGHIJKLMNOPQRSTUVWXY.mod");
    ASSERT_EQ(read_model_index("config"), 0);
    EXPECT_NE(index().find("3\tABCDEFGHIJKLMNOPQRSTUVWXY\tb000"), std::string::npos);
    EXPECT_STREQ(model_table[3].name, "ABCDEFGHIJKLMNOPQRSTUVWXY");
}

// 99 files plus the three built-ins are 102 candidates for 100 slots. The built-ins take 0 to 2,
// and M000 to M096 take slots 3 to 99. M097 is the first left out, and only the first of the two
// reports is checked.
TEST_F(IndexTest, NoMoreThanHundredModelsAreTaken) {
    for (int k = 0; k < 99; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "M%03d.mod", k);
        touch("config", name);
    }
    ASSERT_EQ(read_model_index("config"), 0);
    EXPECT_EQ(model_count, 100);
    EXPECT_STREQ(model_table[99].name, "M096");
    const std::vector<std::string> reported = texts();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], "Database error (more than 100 models in the folder " + host.folder() +
                               "/config: M097.mod is left out)");
}

// Door's fields come out as a000, 1234 and e000 (OUTPUT_FILE). Hood keeps the defaults b000 and
// 1000. Its negative number prints as -3, and NONE_OR_ALL prints as the 32-bit hex fffffffd.
TEST_F(IndexTest, WriteListsTheUsedSlots) {
    freeTable();
    ModelRecord& door = useModel(0, 12, "Door");
    door.control_mode = CYCLE;
    door.process_type = 0x1234;
    door.output = OUTPUT_FILE;
    useModel(1, -3, "Hood").output = NONE_OR_ALL;
    ASSERT_EQ(write_model_index("config"), 0);
    EXPECT_EQ(index(), crlf("version 2.00\n"
                            "2\t\t\t\t\t\t\t\t// number of models\n"
                            "12\tDoor                \ta000\t1234\te000\t\t// model data\n"
                            "-3\tHood                \tb000\t1000\tfffffffd\t\t// model data\n"));
    // A folder that does not exist fails with 3000.
    EXPECT_EQ(write_model_index("nofolder"), 3000);
}

// model_count says 5, but only two slots are in use. The count line follows the lines actually
// written, and the file has four line ends: header, count and two models.
TEST_F(IndexTest, CountLineIsThatOfTheLinesWritten) {
    freeTable();
    useModel(0, 12, "Door");
    useModel(1, 13, "Hood");
    model_count = 5;  // more than the used slots
    ASSERT_EQ(write_model_index("config"), 0);
    const std::string text = index();
    EXPECT_NE(text.find("\r\n2\t\t\t\t\t\t\t\t// number of models"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

// Model file fixture: every test starts with Bracket, number 3, in slot 0.
class ModelFileTest : public TableTest {
  protected:
    ModelFileTest() { useBracket(); }

    // Model 3 Bracket: phase 1 running points 20 and 10, as two_point_model() writes it.
    void useBracket() {
        // Phase point numbers list 20 before 10, while the point slots hold 10 then 20. This
        // checks that the two lists are written independently.
        freeTable();
        ModelRecord& model = useModel(0, 3, "Bracket");
        copy_string(model.phase.name, "Run");
        model.phase.number = 1;
        model.phase.number_of_points = 2;
        model.phase.point_numbers[0] = 20;
        model.phase.point_numbers[1] = 10;
        model.number_of_phases = 1;
        usePoint(model, 0, 10, "P10");
        PointRecord& second = usePoint(model, 1, 20, "P20");
        second.acquisition_mode = SNGL_2D;
        second.column_step = 1;
        second.display_sensor = NONE_OR_ALL;
        second.display_mode = DISPLAY_NONE;
    }
    // Reads a model file of the config folder as raw bytes.
    std::string file(const std::string& name = "Bracket.mod") const {
        return cellhost::readFile(path("config", name));
    }
};

// The writer's output must equal the reference text byte for byte.
TEST_F(ModelFileTest, WritesTheLayout) {
    ASSERT_EQ(write_model_parameters(3, "config"), 0);
    EXPECT_EQ(file(), dbtest::two_point_model());
}

// The filter value is written with two decimals ("1.00") and reads back as 1.0, not 1.004.
TEST_F(ModelFileTest, ReadsBackIntoTheSameRecord) {
    ModelRecord& model = model_table[0];
    model.points[1].sensors[0].filters[0].values[0] = 1.004f;
    // Slots 2 to 6 stay free, so the read packs this point into slot 2 and the point count becomes
    // 3.
    usePoint(model, 7, 70, "P70");  // a used slot past a free one comes back packed
    ASSERT_EQ(write_model_parameters(3, "config"), 0);
    EXPECT_NE(file().find("5\t1.00\t-0.25\t"), std::string::npos);

    // Fills the phase and every point with 0x11 bytes, so any value checked below must have come
    // from the file.
    std::memset(&model.phase, 0x11, sizeof model.phase);
    std::memset(model.points, 0x11, sizeof model.points);
    ASSERT_EQ(read_model_files("config"), 0);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(model.number_of_phases, 1);
    EXPECT_STREQ(model.phase.name, "Run");
    EXPECT_EQ(model.phase.point_numbers[1], 10);
    EXPECT_EQ(model.number_of_points, 3);
    EXPECT_STREQ(model.points[2].name, "P70");
    EXPECT_TRUE(is_free_name(model.points[3].name));
    const PointRecord& point = model.points[1];
    EXPECT_EQ(point.number, 20);
    EXPECT_EQ(point.acquisition_mode, SNGL_2D);
    // NONE_OR_ALL, written out as a display sensor, reads back as -3.
    EXPECT_EQ(point.display_sensor, -3);
    const SensorRecord& sensor = point.sensors[0];
    EXPECT_STREQ(sensor.id, "12");
    EXPECT_EQ(sensor.id_value_1, 7);
    EXPECT_EQ(sensor.process_mode_type, 0x31);
    EXPECT_EQ(sensor.number_of_acquisition_values, 3);
    EXPECT_EQ(sensor.acquisition_values[1], -20);
    EXPECT_EQ(sensor.number_of_filters, 1);
    EXPECT_EQ(sensor.filters[0].number_of_values, 2);
    EXPECT_FLOAT_EQ(sensor.filters[0].values[0], 1.0f);
    EXPECT_EQ(sensor.algorithm_type, 0x1000);
    EXPECT_EQ(sensor.number_of_algorithm_values, 2);
    EXPECT_FLOAT_EQ(sensor.algorithm_values[1], 100.0f);
}

// A count of 25 is past the 20-slot array. The writer writes 20 values, with no padding tab before
// the comment, and the reader gives back 20.
TEST_F(ModelFileTest, FullAcquisitionLineHasNoPaddingAndAPointWithoutSensorHasNoLines) {
    SensorRecord& sensor = model_table[0].points[0].sensors[0];
    sensor.number_of_acquisition_values = 25;  // beyond the array: 20 are written
    for (int v = 0; v < 20; ++v) {
        sensor.acquisition_values[v] = v;
    }
    // A point with no sensors gets no sensor lines. Its sensor line then ends the file: count 0,
    // display sensor -3, display mode 0000.
    model_table[0].points[1].number_of_sensors = 0;
    ASSERT_EQ(write_model_parameters(3, "config"), 0);
    EXPECT_NE(file().find("0031\t0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16\t17\t18"
                          "\t19\t// acquisition parameters\r\n"),
              std::string::npos);
    const std::string end = "0100\t2\t1\t// point data\r\n0\t-3\t0000\r\n";  // the last lines
    EXPECT_EQ(file().substr(file().size() - end.size()), end);
    ASSERT_EQ(read_model_files("config"), 0);
    EXPECT_EQ(model_table[0].points[0].sensors[0].number_of_acquisition_values, 20);
    // After the read, the unused sensor slot of point 20 carries the free-slot marker INVALID.
    EXPECT_STREQ(model_table[0].points[1].sensors[0].id, "INVALID");
}

// Replaces point 10's id line with the id alone. The reader fills in 482 and 682, while point 20's
// full id line still gives 7.
TEST_F(ModelFileTest, IdLineWithTheIdAloneGivesTheDefaultValues) {
    std::string text = dbtest::two_point_model();
    const std::string id_line = "12\t7\t8\t\t\t\t\t\t\t// sensor id\r\n";
    text.replace(text.find(id_line), id_line.size(), "12\r\n");
    cellhost::writeFile(path("config", "Bracket.mod"), text);
    ASSERT_EQ(read_model_files("config"), 0);
    EXPECT_EQ(model_table[0].points[0].sensors[0].id_value_1, 482);
    EXPECT_EQ(model_table[0].points[0].sensors[0].id_value_2, 682);
    EXPECT_EQ(model_table[0].points[1].sensors[0].id_value_1, 7);
}

// The writer counts the blocks it actually writes. The free phase slot makes the phase count 0,
// and only the 2 used points make the point count 2, so the read gives 0 and 2.
TEST_F(ModelFileTest, CountLinesAgreeWithTheBlocksWritten) {
    // A phase count without a used phase slot, and a point count without used points.
    ModelRecord& model = model_table[0];
    mark_free(model.phase.name);
    model.number_of_phases = 1;
    model.number_of_points = 5;
    ASSERT_EQ(write_model_parameters(3, "config"), 0);
    EXPECT_NE(file().find("[phase_info]\r\n0\t"), std::string::npos);
    EXPECT_NE(file().find("[point_info]\r\n2\t"), std::string::npos);
    ASSERT_EQ(read_model_files("config"), 0);
    EXPECT_EQ(model.number_of_phases, 0);
    EXPECT_EQ(model.number_of_points, 2);
}

// Each case spoils one name or id. The writer must answer 3003, leave the old file alone and give
// exactly one report.
TEST_F(ModelFileTest, WriterRefusesWhatWouldNotReadBack) {
    struct Case {
        void (*spoil)(ModelRecord& model);
        std::string report;  // after the path
    } cases[] = {
        {[](ModelRecord& m) { m.points[0].sensors[0].id[0] = '\0'; },
         ": the sensor id \"\" of point 10 is empty; a sensor id is 1 to 259 characters without "
         "white space)"},
        {[](ModelRecord& m) { copy_string(m.points[1].sensors[0].id, "1 2"); },
         ": the sensor id \"1 2\" of point 20 holds white space; a sensor id is 1 to 259 "
         "characters without white space)"},
        {[](ModelRecord& m) { copy_string(m.points[1].name, "P 20"); },
         ": the point name \"P 20\" holds white space; a point name is 1 to 259 bytes "
         "without white space, control characters, \"/\" or \"\\\", and not \".\", \"..\" or "
         "INVALID in any letter case)"},
        {[](ModelRecord& m) { copy_string(m.phase.name, ""); },
         ": the phase name \"\" is empty; a phase name is 1 to 259 bytes without white "
         "space, control characters, \"/\" or \"\\\", and not \".\", \"..\" or INVALID in any "
         "letter case)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // Resets the shared error count, so that texts() holds only this case's report.
        host.erShare().error_count = 0;
        useBracket();
        cellhost::writeFile(path("config", "Bracket.mod"), "kept");
        c.spoil(model_table[0]);
        EXPECT_EQ(write_model_parameters(3, "config"), 3003);
        EXPECT_EQ(file(), "kept");
        EXPECT_EQ(texts(), std::vector<std::string>{"Parameter error (write_model_parameters " +
                                                    path("config", "Bracket.mod") + c.report});
    }
}

// Every field at the limits of its type and its array, and the longest names: the model
// file and the index read back into an equal record.
TEST_F(ModelFileTest, ExtremeValuesReadBackEqual) {
    // Values are chosen to survive a write and read exactly. Integers sit at INT32_MIN and
    // INT32_MAX. Floats are either exact in two decimals or printed in full by %.2f. floats[] has
    // eight entries, so the filter and algorithm loops assume at most 8 values each.
    freeTable();
    const std::string model_name(MAX_MODEL_NAME_LENGTH, 'M');
    ModelRecord& model = useModel(0, 3, model_name.c_str());
    model.number_of_phases = 1;
    model.phase.number = INT32_MIN;
    copy_string(model.phase.name, std::string(259, 'f').c_str());
    model.phase.number_of_points = MAX_PHASE_POINTS;
    for (int j = 0; j < MAX_PHASE_POINTS; ++j) {
        model.phase.point_numbers[j] = j % 2 == 0 ? INT32_MIN : INT32_MAX;
    }
    const float floats[] = {-FLT_MAX, FLT_MAX, -0.25f, 0.0f, 1234567.0f, -99999.5f, 0.01f, 1e30f};
    for (int k = 0; k < MAX_POINTS; ++k) {
        std::string name(259, 'p');
        // A three-digit prefix from 100 to 999 makes each of the 512 point names distinct, since k
        // % 900 does not repeat below 900.
        name.replace(0, 3, std::to_string(100 + k % 900));
        PointRecord& point = usePoint(model, k, INT32_MIN + k, name.c_str());
        point.acquisition_mode = INT32_MIN;
        point.rate_code = INT32_MAX;
        point.column_step = INT32_MIN;
        point.display_sensor = INT32_MIN;
        point.display_mode = -1;
        SensorRecord& sensor = point.sensors[0];
        copy_string(sensor.id, std::string(259, '9').c_str());
        sensor.id_value_1 = INT32_MIN;
        sensor.id_value_2 = INT32_MAX;
        sensor.process_mode_type = -1;
        sensor.number_of_acquisition_values = MAX_ACQUISITION_VALUES;
        for (int v = 0; v < MAX_ACQUISITION_VALUES; ++v) {
            sensor.acquisition_values[v] = v % 2 == 0 ? INT32_MIN : -2000000000;
        }
        sensor.number_of_filters = MAX_FILTERS;
        for (FilterRecord& filter : sensor.filters) {
            filter.type = INT32_MIN;
            filter.number_of_values = MAX_FILTER_VALUES;
            for (int v = 0; v < MAX_FILTER_VALUES; ++v) {
                filter.values[v] = floats[v];
            }
        }
        sensor.algorithm_type = INT32_MIN;
        sensor.number_of_algorithm_values = MAX_ALGORITHM_VALUES;
        for (int v = 0; v < MAX_ALGORITHM_VALUES; ++v) {
            sensor.algorithm_values[v] = floats[MAX_ALGORITHM_VALUES - 1 - v];
        }
    }
    // A heap copy of the record taken before the write, to compare against after the table is
    // refilled from disk.
    const auto written = std::make_unique<ModelRecord>(model);
    ASSERT_EQ(write_model_parameters(3, "config"), 0);
    // texts()[0] is evaluated only when the assertion fails, that is, when a report exists.
    ASSERT_TRUE(texts().empty()) << texts()[0];
    // With the built-in files present, the rebuild puts the written model after them in slot 3,
    // for a count of 4.
    for (const char* built_in : {"defaultscan.mod", "calibration.mod", "shinyblack.mod"}) {
        cellhost::writeFile(path("config", built_in), dbtest::empty_model());
    }

    ASSERT_EQ(read_model_index("config"), 0);
    ASSERT_EQ(read_model_files("config"), 0);
    EXPECT_TRUE(texts().empty());
    ASSERT_EQ(model_count, 4);
    const ModelRecord& read = model_table[3];
    EXPECT_EQ(read.name, model_name);
    EXPECT_EQ(read.number_of_phases, 1);
    EXPECT_EQ(read.phase.number, INT32_MIN);
    EXPECT_STREQ(read.phase.name, written->phase.name);
    ASSERT_EQ(read.phase.number_of_points, MAX_PHASE_POINTS);
    for (int j = 0; j < MAX_PHASE_POINTS; ++j) {
        ASSERT_EQ(read.phase.point_numbers[j], written->phase.point_numbers[j]) << j;
    }
    ASSERT_EQ(read.number_of_points, MAX_POINTS);
    for (int k = 0; k < MAX_POINTS; ++k) {
        SCOPED_TRACE(k);
        const PointRecord& a = read.points[k];
        const PointRecord& b = written->points[k];
        ASSERT_EQ(a.number, b.number);
        ASSERT_STREQ(a.name, b.name);
        ASSERT_EQ(a.acquisition_mode, b.acquisition_mode);
        ASSERT_EQ(a.rate_code, b.rate_code);
        ASSERT_EQ(a.column_step, b.column_step);
        ASSERT_EQ(a.number_of_sensors, 1);
        ASSERT_EQ(a.display_sensor, b.display_sensor);
        ASSERT_EQ(a.display_mode, b.display_mode);
        const SensorRecord& x = a.sensors[0];
        const SensorRecord& y = b.sensors[0];
        ASSERT_STREQ(x.id, y.id);
        ASSERT_EQ(x.id_value_1, y.id_value_1);
        ASSERT_EQ(x.id_value_2, y.id_value_2);
        ASSERT_EQ(x.process_mode_type, y.process_mode_type);
        ASSERT_EQ(x.number_of_acquisition_values, MAX_ACQUISITION_VALUES);
        for (int v = 0; v < MAX_ACQUISITION_VALUES; ++v) {
            ASSERT_EQ(x.acquisition_values[v], y.acquisition_values[v]);
        }
        ASSERT_EQ(x.number_of_filters, MAX_FILTERS);
        for (int f = 0; f < MAX_FILTERS; ++f) {
            ASSERT_EQ(x.filters[f].type, y.filters[f].type);
            ASSERT_EQ(x.filters[f].number_of_values, MAX_FILTER_VALUES);
            for (int v = 0; v < MAX_FILTER_VALUES; ++v) {
                ASSERT_EQ(x.filters[f].values[v], y.filters[f].values[v]);
            }
        }
        ASSERT_EQ(x.algorithm_type, y.algorithm_type);
        ASSERT_EQ(x.number_of_algorithm_values, MAX_ALGORITHM_VALUES);
        for (int v = 0; v < MAX_ALGORITHM_VALUES; ++v) {
            ASSERT_EQ(x.algorithm_values[v], y.algorithm_values[v]);
        }
    }
}

// The host's locale writes "1,50"; the files keep the C locale both ways.
TEST_F(ModelFileTest, FilesKeepTheCLocale) {
    // Switches the process to a locale with a decimal comma for the scope of the test. The probe
    // confirms it is in force before the files are touched.
    const dbtest::HostCommaLocale comma;
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 1.5);
    ASSERT_STREQ(probe, "1,50");  // the host's setting is in force
    ASSERT_EQ(write_model_parameters(3, "config"), 0);
    // The written text still uses points, so it equals the reference. The reader parses 1.50,
    // -0.25 and 3.75 the same way.
    EXPECT_EQ(file(), dbtest::two_point_model());
    ASSERT_EQ(read_model_files("config"), 0);
    const FilterRecord& filter = model_table[0].points[0].sensors[0].filters[0];
    EXPECT_EQ(filter.number_of_values, 2);
    EXPECT_EQ(filter.values[0], 1.5f);
    EXPECT_EQ(filter.values[1], -0.25f);
    EXPECT_EQ(model_table[0].points[0].sensors[0].algorithm_values[0], 3.75f);
    std::snprintf(probe, sizeof probe, "%.2f", 1.5);
    EXPECT_STREQ(probe, "1,50");  // and is back afterwards
}

// Each case cuts or spoils the reference file at one point. The expected report names the place
// the reader stopped.
TEST_F(ModelFileTest, ReadFailuresNameTheLine) {
    const std::string good = dbtest::two_point_model();
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Keeps the file up to and including the given line, so the reader meets end of file right
    // after it.
    auto cut_after = [&](const std::string& line) {
        return good.substr(0, good.find(line) + line.size());
    };
    struct Case {
        std::string text;
        ErrorCode code;
        std::string message;  // after the path
    } cases[] = {
        {"", 3006, ": Can't read version header."},
        {crlf("version\n"), 3006, ": Error reading version header."},
        {replaced("version 2.00", "Version 2.00"), 3006, ": Wrong file version (2.00)"},
        {replaced("version 2.00", "version 2.01"), 3006, ": Wrong file version (2.01)"},
        {cut_after("version 2.00\r\n"), 3006, ": Can't phase_info header."},
        {replaced("[phase_info]", " "), 3006, ": Error reading phase_info header."},
        {replaced("[phase_info]", "[phase]"), 3006, ": Improper phase_info header."},
        {cut_after("[phase_info]\r\n"), 3006, ": Can't read the number of phases."},
        {replaced("1\t\t\t\t\t\t\t\t// number of phases", "one"), 3008,
         ": Error reading the number of phases."},
        {replaced("1\t\t\t\t\t\t\t\t// number of phases", "2"), 3006,
         ": 2 phases, but a model holds at most 1."},  // beyond the one phase slot
        {replaced("1\tRun  ", "1\t"), 3006, ": Error reading logical phase 0 info."},
        {cut_after("// point numbers\r\n"), 3006, ": Can't read logical phase 0 logical point 1."},
        {replaced("\r\n10\r\n", "\r\nten\r\n"), 3006,
         ": Error reading logical phase 0 logical point 1."},
        {replaced("[point_info]", "[points]"), 3006, ": Improper point_info header."},
        {replaced("2\t\t\t\t\t\t\t\t// number of points", "x"), 3006,
         ": Error reading the number of points."},
        {replaced("2\t\t\t\t\t\t\t\t// number of points", "513"), 3006,
         ": 513 points, but a model holds at most 512."},
        {cut_after("// number of points\r\n"), 3006, ": Can't read logical point 0 info."},
        {replaced("\t0400\t", "\tx\t"), 3006, ": Error reading logical point 0 info."},
        {replaced("1\t0\t0002", "1\t0"), 3006, ": Error reading logical point 0 info."},
        {replaced("1\t0\t0002", "2\t0\t0002"), 3006,
         ", P10: 2 sensors, but a point holds at most 1."},
        {cut_after("1\t0\t0002\r\n"), 3006, ", P10: Can't read logical sensor for sensor 0."},
        {replaced("12\t7\t8", "12\t7"), 3006, ", P10: Error reading logical sensor for sensor 0."},
        {cut_after("// sensor id\r\n"), 3006,
         ", P10: Can't read acquisition parameters for sensor 0."},
        {cut_after("// acquisition parameters\r\n"), 3006,
         ", P10: Can't read number of filters for sensor 0."},
        {replaced("1\t\t\t\t\t\t\t\t\t// number of filters", "f"), 3006,
         ", P10: Error reading number of filters for sensor 0."},
        {replaced("1\t\t\t\t\t\t\t\t\t// number of filters", "5"), 3006,
         ", P10: 5 filters for sensor 0, but a sensor holds at most 4."},
        {cut_after("// number of filters\r\n"), 3006,
         ", P10: Can't read filter 0 info for sensor 0."},
        {cut_after("// filter parameters\r\n"), 3006,
         ", P10: Can't read algorithm type for sensor 0."},
    };
    for (const Case& c : cases) {
        // A reset and a fresh host with its own shared report area per case, so each case's
        // reports are read in isolation.
        win32ctl::reset();
        cellhost::CellHost local;
        local.createERShare();
        useBracket();
        cellhost::writeFile(path("config", "Bracket.mod"), c.text);
        EXPECT_EQ(read_model_files("config"), c.code) << c.message;
        // Code 3008 reports as a master error, all others as database errors. Either way, a second
        // report says the model is left out.
        EXPECT_EQ(dbtest::report_texts(local),
                  (std::vector<std::string>{
                      std::string(c.code == 3008 ? "Master error (" : "Database error (") +
                          path("config", "Bracket.mod") + c.message + ")",
                      "Database error (the model Bracket (#3) is left out: its file in " +
                          host.folder() + "/config does not read, and is kept as it is)"}));
        EXPECT_EQ(model_count, 0);
        // A file that does not read is never rewritten.
        EXPECT_EQ(cellhost::readFile(path("config", "Bracket.mod")), c.text);
    }
}

// Fields that a file of ours never holds are refused with the file and the line, never
// read shifted or cut: a field longer than its slot, a number that does not fit its
// field, a count below zero, a name the name rule refuses, a control character.
TEST_F(ModelFileTest, HostileFieldsAreRefused) {
    // Same spoiling scheme as above, but each field holds what the writer never produces, and the
    // answer is always 3006.
    const std::string good = dbtest::two_point_model();
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string long_name(300, 'a');
    // Reports quote at most 60 characters of a name, followed by "...".
    const std::string shown = std::string(60, 'a') + "...";  // as reports quote a name
    const std::string long_id(300, '1');
    const std::string shown_id = std::string(60, '1') + "...";
    // The lines of two_point_model: 3 number of phases, 4 phase, 5 and 6 its points, 8
    // number of points, 9 and 10 point 10, 11 its sensor id, 12 acquisition, 13 number of
    // filters, 14 filter, 15 algorithm, 16 and 17 point 20.
    struct Case {
        std::string text;
        std::string message;  // after the path
    } cases[] = {
        {replaced("P10                 ", long_name),  // read as 259 letters and a mode
         ", line 9: the point name \"" + shown + "\" is longer than its 259 characters"},
        {replaced("Run                 ", long_name),
         ", line 4: the phase name \"" + shown + "\" is longer than its 259 characters"},
        {replaced("12\t7\t8", long_id + "\t7\t8"),  // was cut
         ", line 11: the sensor id \"" + shown_id + "\" is longer than its 259 characters"},
        {replaced("2\t\t\t\t\t\t\t\t// number of points", "4294967298"),  // read as 2
         ", line 8: the number of points 4294967298 does not fit its field"},
        {replaced("2\t\t\t\t\t\t\t\t// number of points", "-7"),  // kept and handed on
         ", line 8: the number of points -7 is below zero"},
        {replaced("1\t\t\t\t\t\t\t\t// number of phases", "-1"),
         ", line 3: the number of phases -1 is below zero"},
        {replaced("1\tRun                 \t2", "1\tRun\t-2"),
         ", line 4: the number of points of the phase -2 is below zero"},
        {replaced("1\t0\t0002", "-1\t0\t0002"),
         ", line 10: the number of sensors -1 is below zero"},
        {replaced("1\t\t\t\t\t\t\t\t\t// number of filters", "-4"),
         ", line 13: the number of filters -4 is below zero"},
        {replaced("\t0400\t", "\t100000400\t"),  // 9 hex digits wrapped
         ", line 9: the acquisition mode 100000400 does not fit its field"},
        {replaced("1\t0\t0002", "1\t2147483648\t0002"),
         ", line 10: the display sensor 2147483648 does not fit its field"},
        {replaced("\t10\t-20\t30\t", "\t10\t-99999999999\t30\t"),
         ", line 12: the acquisition value -99999999999 does not fit its field"},
        {replaced("5\t1.50\t", "5\t1e39\t"),
         ", line 14: the filter value 1e39 does not fit its field"},
        {replaced("1000\t3.75", "1000\t-4e38"),
         ", line 15: the algorithm value -4e38 does not fit its field"},
        {replaced("20\t\t\t\t\t\t\t\t// point numbers", "99999999999"),
         ", line 5: the point number 99999999999 does not fit its field"},
        {replaced("\t10\t-20\t30\t", std::string("\t10\0-20\t30\t", 11)),  // cut 3 values to 1
         ", line 12: the line holds a control character (\\x00)"},
        {replaced("P10 ", "P1\x07 "), ", line 9: the line holds a control character (\\x07)"},
        {replaced("1\tRun ", "1\tRun\r"), ", line 4: the line holds a control character (\\x0d)"},
        {replaced("P10  ", "INVALID"),
         ", line 9: the point name \"INVALID\" is the word that marks a free slot"},
        {replaced("Run ", "a/b "), ", line 4: the phase name \"a/b\" holds a path separator"},
    };
    // Each case must give two reports, the first naming the file and the line, and leave the model
    // out with its file untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        win32ctl::reset();
        cellhost::CellHost local;
        local.createERShare();
        useBracket();
        cellhost::writeFile(path("config", "Bracket.mod"), c.text);
        EXPECT_EQ(read_model_files("config"), 3006);
        const std::vector<std::string> reported = dbtest::report_texts(local);
        ASSERT_EQ(reported.size(), 2u);
        EXPECT_EQ(reported[0],
                  "Database error (" + path("config", "Bracket.mod") + c.message + ")");
        EXPECT_EQ(model_count, 0);  // left out
        EXPECT_EQ(cellhost::readFile(path("config", "Bracket.mod")), c.text);
    }
}

// The largest file that the writer can produce, figured line by line from the layout,
// is written and read; one byte more is refused before it is read.
TEST_F(ModelFileTest, FileLargerThanTheWriterCanProduceIsRefusedUnread) {
    // Every field holds its widest form: INT32_MIN for decimals, all-ones for hex codes,
    // 259-letter names, and -FLT_MAX, which prints with 39 digits before the point.
    ModelRecord& model = model_table[0];
    model.number_of_phases = 1;
    model.phase.number = INT32_MIN;
    copy_string(model.phase.name, std::string(259, 'f').c_str());
    model.phase.number_of_points = MAX_PHASE_POINTS;
    std::fill(std::begin(model.phase.point_numbers), std::end(model.phase.point_numbers),
              INT32_MIN);
    for (int k = 0; k < MAX_POINTS; ++k) {
        PointRecord& point = usePoint(model, k, INT32_MIN, std::string(259, 'p').c_str());
        point.acquisition_mode = -1;
        point.rate_code = INT32_MIN;
        point.column_step = INT32_MIN;
        point.display_sensor = INT32_MIN;
        point.display_mode = -1;
        SensorRecord& sensor = point.sensors[0];
        copy_string(sensor.id, std::string(259, 's').c_str());
        sensor.id_value_1 = INT32_MIN;
        sensor.id_value_2 = INT32_MIN;
        sensor.process_mode_type = -1;
        sensor.number_of_acquisition_values = MAX_ACQUISITION_VALUES;
        std::fill(std::begin(sensor.acquisition_values), std::end(sensor.acquisition_values),
                  INT32_MIN);
        sensor.number_of_filters = MAX_FILTERS;
        for (FilterRecord& filter : sensor.filters) {
            filter.type = INT32_MIN;
            filter.number_of_values = MAX_FILTER_VALUES;
            std::fill(std::begin(filter.values), std::end(filter.values), -FLT_MAX);
        }
        sensor.algorithm_type = -1;
        sensor.number_of_algorithm_values = MAX_ALGORITHM_VALUES;
        std::fill(std::begin(sensor.algorithm_values), std::end(sensor.algorithm_values), -FLT_MAX);
    }
    // Field widths: a decimal 11 ("-2147483648"), a hexadecimal code 8, a name 259, a
    // float with two decimals 43 ("-340282346638528859811704183484516925440.00"); each
    // line ends in CR LF.
    const std::size_t d = 11, x = 8, n = 259, f = 43, end = 2;
    // Each bracketed term is one line at full width, for example 12 characters of "version 2.00"
    // plus CR LF. The phase line and the first point number carry their comment text; the other
    // MAX_PHASE_POINTS - 1 point numbers are bare. "+ 1" terms are the tabs between fields.
    const std::size_t head = (12 + end) + (12 + end) + (1 + 8 + 19 + end) +  // version, phases
                             (d + 1 + n + 1 + 3 + 3 + 13 + end) +            // phase line
                             (d + 8 + 16 + end) + (MAX_PHASE_POINTS - 1) * (d + end) + (12 + end) +
                             (3 + 8 + 19 + end);  // [point_info], count
    // One point's lines at full width: the point line, the sensors line, the id, the acquisition
    // line with every value, the filter count, one line per filter and the algorithm line. The
    // fixed numbers are the tabs and comment texts of each line.
    const std::size_t point = (d + 1 + n + 1 + x + 1 + d + 1 + d + 1 + 13 + end) +  // point
                              (1 + 1 + d + 1 + x + end) +                           // sensors
                              (n + 1 + d + 1 + d + 7 + 12 + end) +                  // id
                              (x + 1 + MAX_ACQUISITION_VALUES * (d + 1) + 25 + end) +
                              (1 + 9 + 20 + end) +  // number of filters
                              MAX_FILTERS * (d + 1 + MAX_FILTER_VALUES * (f + 1) + 3 + 22 + end) +
                              (x + 1 + MAX_ALGORITHM_VALUES * (f + 1) + 1 + 25 + end);
    const std::size_t largest = head + MAX_POINTS * point;
    ASSERT_EQ(write_model_parameters(3, "config"), 0);
    // The computed size must equal the written file exactly, so the limit the reader enforces
    // matches what the writer can produce.
    ASSERT_EQ(std::filesystem::file_size(path("config", "Bracket.mod")), largest);
    ASSERT_EQ(read_model_files("config"), 0);
    EXPECT_EQ(model_table[0].points[511].sensors[0].algorithm_values[7], -FLT_MAX);

    // ::truncate past the end extends the file with zero bytes. One byte over, and 300 MiB, must
    // both be refused by size before any parsing.
    for (const std::size_t size : {largest + 1, std::size_t{300} << 20}) {
        SCOPED_TRACE(size);
        useBracket();
        ::truncate(path("config", "Bracket.mod").c_str(), static_cast<off_t>(size));
        EXPECT_EQ(read_model_files("config"), 3006);
        EXPECT_EQ(model_count, 0);
        // The size report is second to last, because the left-out report follows it.
        EXPECT_EQ(texts().at(texts().size() - 2),
                  "Database error (" + path("config", "Bracket.mod") +
                      ": the file is larger than the largest model file (" +
                      std::to_string(largest) + " bytes) and is not read)");
    }
}

// The first 12 characters are "version 2.00". Writing the version as 2, 2.0 or 2.000 must still
// read with answer 0.
TEST_F(ModelFileTest, VersionWrittenAs2Or2000IsAccepted) {
    for (const char* version : {"version 2", "version 2.0", "version 2.000"}) {
        std::string text = dbtest::two_point_model();
        text.replace(0, 12, version);
        cellhost::writeFile(path("config", "Bracket.mod"), text);
        EXPECT_EQ(read_model_files("config"), 0) << version;
    }
}

// An algorithm line that gives no type ("none") yields zero values and the type NONE_OR_ALL.
TEST_F(ModelFileTest, LinesThatGiveNoTypeCountNoValues) {
    std::string text = dbtest::two_point_model();
    const std::string line = "1000\t3.75\t100.00\t\t\t\t\t\t\t\t  // algorithm parameters\r\n";
    text.replace(text.find(line), line.size(), "none\r\n");
    // What the slot held before is gone: the type is the reset value.
    model_table[0].points[0].sensors[0].algorithm_type = 0x777;
    cellhost::writeFile(path("config", "Bracket.mod"), text);
    ASSERT_EQ(read_model_files("config"), 0);
    EXPECT_EQ(model_table[0].points[0].sensors[0].number_of_algorithm_values, 0);
    EXPECT_EQ(model_table[0].points[0].sensors[0].algorithm_type, NONE_OR_ALL);
}

// A model whose file does not read is left out of the table and named; the others load
// and close up. Its file is never written, its name and number stay taken, and
// models.dat keeps its line.
TEST_F(ModelFileTest, AModelWhoseFileDoesNotReadIsLeftOut) {
    // Missing has no file. Cut holds only the first 200 bytes of a good file. Last is good, but it
    // sits after Missing.
    useModel(1, 4, "Missing");
    useModel(2, 5, "Last");
    useModel(3, 6, "Cut");
    cellhost::writeFile(path("config", "Bracket.mod"), dbtest::two_point_model());
    cellhost::writeFile(path("config", "Last.mod"), dbtest::two_point_model());
    const std::string cut = dbtest::two_point_model().substr(0, 200);
    cellhost::writeFile(path("config", "Cut.mod"), cut);
    // Both failures are reported, but the code returned is that of the first, the missing file.
    EXPECT_EQ(read_model_files("config"), 3000);  // the first failure's code
    ASSERT_EQ(model_count, 2);
    EXPECT_STREQ(model_table[0].name, "Bracket");
    EXPECT_STREQ(model_table[1].name, "Last");
    EXPECT_STREQ(model_table[1].points[1].name, "P20");
    EXPECT_TRUE(is_free_name(model_table[2].name));
    EXPECT_TRUE(is_free_name(model_table[3].name));
    const std::vector<std::string> reported = texts();
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported[1], "Database error (the model Missing (#4) is left out: its file in " +
                               host.folder() + "/config does not read, and is kept as it is)");
    EXPECT_EQ(reported[3], "Database error (the model Cut (#6) is left out: its file in " +
                               host.folder() + "/config does not read, and is kept as it is)");

    // The index still lists the left-out models after the loaded ones, with their numbers and
    // codes, so they stay taken.
    ASSERT_EQ(write_model_index("config"), 0);
    EXPECT_EQ(cellhost::readFile(path("config", "models.dat")),
              crlf("version 2.00\n"
                   "4\t\t\t\t\t\t\t\t// number of models\n"
                   "3\tBracket             \tb000\t1000\tefff\t\t// model data\n"
                   "5\tLast                \tb000\t1000\tefff\t\t// model data\n"
                   "4\tMissing             \tb000\t1000\tefff\t\t// model data\n"
                   "6\tCut                 \tb000\t1000\tefff\t\t// model data\n"));
    ModelInfo entry{};
    entry.number = 6;
    copy_string(entry.name, "Other");
    // add_model refuses a new entry that takes the number, or the name in any case, of a model
    // that did not read.
    EXPECT_EQ(add_model(entry), 3003);  // Cut's number
    entry.number = 7;
    copy_string(entry.name, "CUT");
    EXPECT_EQ(add_model(entry), 3003);        // Cut's file
    // Renaming the loaded model Last, number 5, to "cut" would make its save land on Cut.mod. The
    // writer refuses with 3003 and leaves the cut file as it was.
    copy_string(model_table[1].name, "cut");  // renamed in place, past the rule
    EXPECT_EQ(write_model_parameters(5, "config"), 3003);
    EXPECT_EQ(cellhost::readFile(path("config", "Cut.mod")), cut);
    EXPECT_EQ(texts().back(),
              "Parameter error (write_model_parameters: " + path("config", "Cut.mod") +
                  " is the file of the model Cut, which did not read, and is "
                  "kept as it is)");
}

TEST_F(ModelFileTest, BuiltInModelFilesStayReadOnly) {
    // A built-in name in any case: the saved file stays read-only, and a second save of it still
    // succeeds.
    copy_string(model_table[0].name, "calibration");  // any case
    ASSERT_EQ(write_model_parameters(3, "config"), 0);
    EXPECT_FALSE(writable(path("config", "calibration.mod")));
    ASSERT_EQ(write_model_parameters(3, "config"), 0);  // and can be saved again
    EXPECT_FALSE(writable(path("config", "calibration.mod")));

    // The file of an ordinary model keeps its attributes: read-only is not written.
    copy_string(model_table[0].name, "Door");
    ASSERT_EQ(write_model_parameters(3, "config"), 0);
    EXPECT_TRUE(writable(path("config", "Door.mod")));
    ::chmod(path("config", "Door.mod").c_str(), 0444);
    // An ordinary model's read-only file is not forced open: the save fails with 3000 and one open
    // report.
    EXPECT_EQ(write_model_parameters(3, "config"), 3000);
    EXPECT_EQ(texts(), std::vector<std::string>{"File I/O error (can't open " +
                                                path("config", "Door.mod") + ")"});
}

// A file in another case is the model's own file when the model was read from it: the
// save writes it and makes no second file. A file in another case that did not read is
// no model's: nothing writes over it.
TEST_F(ModelFileTest, FileInAnotherCaseIsTheModelsOnlyWhenItWasReadFromIt) {
    // The index line here has no padding and no trailing comment, and it still reads. Bracket is
    // read from BRACKET.MOD.
    for (const char* built_in : {"defaultscan.mod", "calibration.mod", "shinyblack.mod"}) {
        cellhost::writeFile(path("config", built_in), dbtest::empty_model());
    }
    cellhost::writeFile(path("config", "BRACKET.MOD"), dbtest::two_point_model());
    cellhost::writeFile(path("config", "models.dat"),
                        crlf("version 2.00\n1\n3\tBracket\tb000\t1000\tefff\n"));
    ASSERT_EQ(read_model_index("config"), 0);
    ASSERT_EQ(read_model_files("config"), 0);
    ASSERT_STREQ(model_table[3].name, "Bracket");
    model_table[3].points[0].rate_code = 9;
    ASSERT_EQ(write_model_parameters(3, "config"), 0);
    // The changed rate code lands in BRACKET.MOD, and no second file in another case appears.
    EXPECT_NE(file("BRACKET.MOD").find("\t0400\t9\t4\t"), std::string::npos);
    EXPECT_FALSE(cellhost::fileExists(path("config", "Bracket.mod")));

    cellhost::writeFile(path("config", "BRACKET.MOD"), "old");
    // After BRACKET.MOD is spoiled, the index still reads, but the model file does not, so model 3
    // is gone from the table.
    EXPECT_EQ(read_model_index("config"), 0);
    EXPECT_EQ(read_model_files("config"), 3006);
    EXPECT_EQ(find_model(3), nullptr);
    // A model put back into the slot by hand must still not be saved over the file that failed to
    // read.
    useModel(3, 3, "Bracket");  // as a dialog could leave it
    EXPECT_EQ(write_model_parameters(3, "config"), 3003);
    EXPECT_EQ(file("BRACKET.MOD"), "old");
    EXPECT_FALSE(cellhost::fileExists(path("config", "Bracket.mod")));
}

// An unknown number is refused. A forward or back slash in a model name is refused by both the
// writer and the reader. No file appears outside the folder.
TEST_F(ModelFileTest, UnknownModelAndNamesThatLeaveTheFolder) {
    EXPECT_EQ(write_model_parameters(99, "config"), 3003);
    copy_string(model_table[0].name, "../escaped");
    EXPECT_EQ(write_model_parameters(3, "config"), 3003);
    copy_string(model_table[0].name, "..\\escaped");
    EXPECT_EQ(read_model_files("config"), 3003);
    EXPECT_FALSE(cellhost::fileExists(host.path("escaped.mod")));
    const std::string rule =
        "; a model name is 1 to 200 bytes without white space, control characters, "
        "\"/\" or \"\\\", and not \".\", \"..\" or INVALID in any letter case)";
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "Parameter error (unknown model sent to write_model_parameters)",
                           "Parameter error (write_model_parameters: the model name "
                           "\"../escaped\" holds a path separator" +
                               rule,
                           "Parameter error (read_model_files: the model name \"..\\escaped\" "
                           "holds a path separator" +
                               rule,
                           "Database error (the model ..\\escaped (#3) is left out: its file in " +
                               host.folder() + "/config does not read, and is kept as it is)"}));
}

using BackupTest = IndexTest;

// models.dat is not a model file, so a folder holding only it, like a folder that does not exist,
// gives 3006 with no report.
TEST_F(BackupTest, NoModelFilesGive3006WithoutReport) {
    touch("data", "models.dat");
    EXPECT_EQ(find_model_files("data"), 3006);
    EXPECT_EQ(backup_model_files("data"), 3006);
    EXPECT_EQ(find_model_files("none"), 3006);
    EXPECT_TRUE(texts().empty());
}

// A read-only older backup is replaced by the new one. Afterwards no .mod file is left, so a
// second search finds nothing.
TEST_F(BackupTest, ModelFilesGetTheirBackupNames) {
    touch("data", "A.mod");
    cellhost::writeFile(path("data", "A.mod.bak"), "older");
    ::chmod(path("data", "A.mod.bak").c_str(), 0444);
    touch("data", "B.mod");
    EXPECT_EQ(find_model_files("data"), 0);
    EXPECT_EQ(backup_model_files("data"), 0);
    EXPECT_EQ(cellhost::readFile(path("data", "A.mod.bak")), dbtest::empty_model());
    EXPECT_TRUE(cellhost::fileExists(path("data", "B.mod.bak")));
    EXPECT_FALSE(cellhost::fileExists(path("data", "A.mod")));
    EXPECT_EQ(find_model_files("data"), 3006);
    EXPECT_TRUE(texts().empty());
}

// A folder with content under B's backup name makes B's rename fail. A and C are still backed up,
// and the answer is 3000 with two reports.
TEST_F(BackupTest, AFailedRenameDoesNotStopTheOthers) {
    touch("data", "A.mod");
    touch("data", "B.mod");
    touch("data", "C.mod");
    // B's backup name is taken by a folder that cannot be removed.
    std::filesystem::create_directories(path("data", "B.mod.bak/inside"));
    EXPECT_EQ(backup_model_files("data"), 3000);
    EXPECT_TRUE(cellhost::fileExists(path("data", "A.mod.bak")));
    EXPECT_TRUE(cellhost::fileExists(path("data", "C.mod.bak")));
    EXPECT_TRUE(cellhost::fileExists(path("data", "B.mod")));
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "File I/O error (Unable to rename file " + path("data", "B.mod") + ")",
                           "File I/O error (Destination file for rename " +
                               path("data", "B.mod.bak") + ")"}));
}

namespace {

// Fails the rename that puts a file under the backup name A.mod.bak, as a failing disk would.
CommitStepAnswer fail_backup_of_a(CommitStep step, const std::string& path) {
    // Matches the path by suffix, so that only a path ending in "/A.mod.bak" (with something
    // before it) is failed.
    const std::string name = "/A.mod.bak";
    const bool a_backup = path.size() > name.size() &&
                          path.compare(path.size() - name.size(), name.size(), name) == 0;
    // Only the Rename step for A's backup fails, with EIO. Every other step gets a
    // default-constructed answer.
    return step == CommitStep::Rename && a_backup ? CommitStepAnswer{CommitStepAnswer::Fail, EIO}
                                                  : CommitStepAnswer{};
}

}  // namespace

// The new backup is renamed over the older one, nothing deleted first: a rename that
// fails keeps the older backup and the file.
TEST_F(BackupTest, ARenameThatFailsKeepsTheOlderBackup) {
    // The hook is set only for this one call and cleared right after, so no later test runs with
    // it.
    cellhost::writeFile(path("data", "A.mod"), "model a");
    cellhost::writeFile(path("data", "A.mod.bak"), "older a");
    cellhost::writeFile(path("data", "B.mod"), "model b");
    set_commit_step_hook(fail_backup_of_a);
    const ErrorCode code = backup_model_files("data");
    set_commit_step_hook(nullptr);
    EXPECT_EQ(code, 3000);
    // A.mod and its older backup are both left with their old bytes, and B is still backed up.
    EXPECT_EQ(cellhost::readFile(path("data", "A.mod")), "model a");
    EXPECT_EQ(cellhost::readFile(path("data", "A.mod.bak")), "older a");
    EXPECT_EQ(cellhost::readFile(path("data", "B.mod.bak")), "model b");
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "File I/O error (Unable to rename file " + path("data", "A.mod") + ")",
                           "File I/O error (Destination file for rename " +
                               path("data", "A.mod.bak") + ")"}));
}

// A backup that has answered 0 is on disk: the power cut after it, on a disk that keeps
// only what was synced, or the names but no unsynced data, finds every model file under
// its backup name. Cut before any step of it, every file is under one of its two names.
TEST_F(BackupTest, ABackupThatAnsweredIsThereAfterAPowerCut) {
    // Each run starts from the same three files, with A already having an older backup.
    const std::vector<std::string> folders = {host.path("data")};
    const auto write_folder = [&] {
        std::filesystem::remove_all(host.path("data"));
        std::filesystem::create_directory(host.path("data"));
        cellhost::writeFile(path("data", "A.mod"), "model a");
        cellhost::writeFile(path("data", "A.mod.bak"), "older a");
        cellhost::writeFile(path("data", "B.mod"), "model b");
    };
    const std::map<std::string, std::string> after = {{"A.mod.bak", "model a"},
                                                      {"B.mod.bak", "model b"}};
    const auto files = [&] {
        std::map<std::string, std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(host.path("data"))) {
            all[entry.path().filename().string()] = cellhost::readFile(entry.path().string());
        }
        return all;
    };
    write_folder();
    // Armed with -1, the run completes. steps() then gives the number of steps taken, which bounds
    // the cut points tried below.
    dbtest::PowerCut::arm(folders, -1);
    ASSERT_EQ(backup_model_files("data"), 0);
    const int steps = dbtest::PowerCut::steps();
    dbtest::PowerCut::disarm();
    ASSERT_EQ(files(), after);
    for (const dbtest::Disk disk : {dbtest::Disk::Strict, dbtest::Disk::NamesKept}) {
        SCOPED_TRACE(dbtest::disk_name(disk));
        // restore rebuilds the folder as the given disk model would keep it after a cut. Even
        // right after an answered backup, both backups must be there.
        dbtest::PowerCut::restore(disk);
        EXPECT_EQ(files(), after);
        for (int at = 0; at < steps; ++at) {
            SCOPED_TRACE("cut before step " + std::to_string(at));
            write_folder();
            dbtest::PowerCut::arm(folders, at);
            backup_model_files("data");
            dbtest::PowerCut::disarm();
            dbtest::PowerCut::restore(disk);
            const auto found = files();
            // After a cut before any step, each model must still exist under its own name or its
            // backup name. An original that remains must hold its own bytes.
            EXPECT_EQ(found.count("A.mod") + found.count("A.mod.bak") > 0 &&
                          found.count("B.mod") + found.count("B.mod.bak") > 0,
                      true);
            EXPECT_TRUE(found.count("A.mod") == 0 || found.at("A.mod") == "model a");
            EXPECT_TRUE(found.count("B.mod") == 0 || found.at("B.mod") == "model b");
        }
    }
    dbtest::PowerCut::reset();
}

// A second program on the folder renames nothing of it.
TEST_F(BackupTest, AFolderThatAnotherProgramOwnsIsNotTouched) {
    // The lock is taken on the folder itself, through a descriptor opened before the fork, so that
    // the child inherits it.
    touch("data", "A.mod");
    const std::string lock = host.path("data");
    const int fd = ::open(lock.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The child takes the exclusive lock and sleeps until it is killed. The parent's close below
    // does not release the child's lock.
    const pid_t other = ::fork();
    if (other == 0) {
        // The other program: holds the folder's lock until it is ended.
        ::flock(fd, LOCK_EX);
        ::pause();
        ::_exit(0);
    }
    ::close(fd);
    // Until the other holds it.
    for (int k = 0; k < 500; ++k) {
        // A non-blocking probe fails once the child holds the lock. A probe that succeeds takes
        // the lock itself, and closing it releases the lock again. The loop waits at most 500
        // times 2 ms.
        const int probe = ::open(lock.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool held = ::flock(probe, LOCK_EX | LOCK_NB) != 0;
        ::close(probe);
        if (held) {
            break;
        }
        ::usleep(2000);
    }
    // With the folder held by the other process, the backup answers 3000, renames nothing and
    // gives one report naming the folder as in use.
    EXPECT_EQ(backup_model_files("data"), 3000);
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    EXPECT_TRUE(cellhost::fileExists(path("data", "A.mod")));
    EXPECT_FALSE(cellhost::fileExists(path("data", "A.mod.bak")));
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_NE(texts()[0].find("is in use by another task or program"), std::string::npos);
}

}  // namespace
