// One change of a model folder: its files go in together or not at all, whatever ends
// it, and nothing of it is left behind.
#include "FolderCommit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FolderOwner.h"
#include "PowerCut.h"
#include "TableFixture.h"

namespace {

using dbtest::Disk;
using dbtest::disk_name;
using dbtest::PowerCut;

class FolderCommitTest : public dbtest::TableTest {
  protected:
    ~FolderCommitTest() override { set_commit_step_hook(nullptr); }

    // Every file of "config" with its bytes; a folder as "<folder>", a link as "<link>";
    // the files of the commit folder as "models.commit/<name>".
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(host.path(CONFIG_FOLDER))) {
            const std::string name = entry.path().filename().string();
            if (entry.is_symlink()) {
                all[name] = "<link>";
            } else if (entry.is_directory()) {
                all[name] = "<folder>";
                if (name == COMMIT_FOLDER_NAME) {
                    for (const auto& inner : std::filesystem::directory_iterator(entry.path())) {
                        all[name + "/" + inner.path().filename().string()] =
                            inner.is_symlink() || !inner.is_regular_file()
                                ? "<other>"
                                : cellhost::readFile(inner.path().string());
                    }
                }
            } else {
                all[name] = cellhost::readFile(entry.path().string());
            }
        }
        return all;
    }

    mode_t mode(const std::string& file) const {
        struct stat state {};
        ::stat(path(CONFIG_FOLDER, file).c_str(), &state);
        return state.st_mode & 07777;
    }

    // Two new contents and a set-aside.
    static FolderCommit change() {
        FolderCommit commit(CONFIG_FOLDER);
        commit.write("a.mod", "new a", 0640);
        commit.write("models.dat", "new index", 0444);
        commit.set_aside("gone.mod", "gone.mod.bak");
        return commit;
    }

    void stopJustAfterCommit();

    void writeOld() {
        for (const auto& entry : std::filesystem::directory_iterator(host.path(CONFIG_FOLDER))) {
            if (!entry.is_symlink()) {
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add);
            }
            std::filesystem::remove_all(entry.path());
        }
        cellhost::writeFile(path(CONFIG_FOLDER, "a.mod"), "old a");
        cellhost::writeFile(path(CONFIG_FOLDER, "models.dat"), "old index");
        cellhost::writeFile(path(CONFIG_FOLDER, "gone.mod"), "gone");
        cellhost::writeFile(path(CONFIG_FOLDER, "gone.mod.bak"), "older backup");
    }

    const std::map<std::string, std::string> before_ = {{"a.mod", "old a"},
                                                        {"models.dat", "old index"},
                                                        {"gone.mod", "gone"},
                                                        {"gone.mod.bak", "older backup"}};
    const std::map<std::string, std::string> after_ = {
        {"a.mod", "new a"}, {"models.dat", "new index"}, {"gone.mod.bak", "gone"}};
};

int g_steps = 0;
int g_stop_at = -1;
bool g_stopped = false;

CommitStepAnswer stop_at(CommitStep, const std::string&) {
    if (g_stopped || g_steps++ == g_stop_at) {
        g_stopped = true;
        return {CommitStepAnswer::Stop, 0};
    }
    return {};
}

}  // namespace

TEST_F(FolderCommitTest, AChangeGoesInWholeWithItsModesAndLeavesNothing) {
    writeOld();
    EXPECT_EQ(change().commit(), 0);
    EXPECT_EQ(files(), after_);
    EXPECT_EQ(mode("a.mod"), 0640u);
    EXPECT_EQ(mode("models.dat"), 0444u);
    EXPECT_TRUE(texts().empty());
    // An empty change touches nothing.
    EXPECT_EQ(FolderCommit(CONFIG_FOLDER).commit(), 0);
    EXPECT_EQ(files(), after_);
}

// Ended before each step, then ended again before each step of the recovery that
// follows, and recovered: the folder is as before or as after, never between.
TEST_F(FolderCommitTest, AStopAtAnyStepAndAnotherInTheRecoveryLeavesBeforeOrAfter) {
    writeOld();
    g_steps = 0;
    g_stop_at = -1;
    g_stopped = false;
    set_commit_step_hook(stop_at);
    ASSERT_EQ(change().commit(), 0);
    const int steps = g_steps;
    ASSERT_GT(steps, 10);
    for (int at = 0; at < steps; ++at) {
        for (int again = -1; again < steps; again += 3) {
            SCOPED_TRACE("stopped before step " + std::to_string(at) + ", then before step " +
                         std::to_string(again) + " of the recovery");
            writeOld();
            g_steps = 0;
            g_stop_at = at;
            g_stopped = false;
            change().commit();
            if (again >= 0) {
                g_steps = 0;
                g_stop_at = again;
                g_stopped = false;
                recover_folder(CONFIG_FOLDER);
            }
            set_commit_step_hook(nullptr);
            EXPECT_EQ(recover_folder(CONFIG_FOLDER), 0);
            const auto found = files();
            EXPECT_TRUE(found == before_ || found == after_);
            set_commit_step_hook(stop_at);
        }
    }
}

// The power cut before any step of a change, on either disk, and again before any step of
// the recovery at the next start: the folder comes back as before or as after, never
// between, and nothing of the change is left. Cut once the change has answered 0, it
// comes back as after.
TEST_F(FolderCommitTest, APowerCutAtAnyStepAndAnotherInTheRecoveryLeavesBeforeOrAfter) {
    const std::vector<std::string> folders = {host.path(CONFIG_FOLDER)};
    const Disk disks[] = {Disk::Strict, Disk::NamesKept};
    writeOld();
    PowerCut::arm(folders, -1);
    ASSERT_EQ(change().commit(), 0);
    const int steps = PowerCut::steps();
    PowerCut::disarm();
    ASSERT_GT(steps, 10);
    for (const Disk disk : disks) {
        SCOPED_TRACE(std::string("cut after the answer, ") + disk_name(disk));
        PowerCut::restore(disk);
        EXPECT_EQ(recover_folder(CONFIG_FOLDER), 0);
        EXPECT_EQ(files(), after_);
    }
    int befores = 0;
    int afters = 0;
    for (int at = 0; at < steps; ++at) {
        for (const Disk disk : disks) {
            // The recovery cut at every third step, on the two disks by turns.
            for (int again = -1; again < steps; again += 3) {
                const Disk again_disk =
                    again < 0 || (again / 3) % 2 == 0 ? disk : disks[1 - static_cast<int>(disk)];
                SCOPED_TRACE("cut before step " + std::to_string(at) + ", " + disk_name(disk) +
                             "; then before step " + std::to_string(again) + " of the recovery, " +
                             disk_name(again_disk));
                writeOld();
                PowerCut::arm(folders, at);
                change().commit();
                PowerCut::disarm();
                PowerCut::restore(disk);
                if (again >= 0) {
                    PowerCut::arm(folders, again);
                    recover_folder(CONFIG_FOLDER);
                    PowerCut::disarm();
                    PowerCut::restore(again_disk);
                }
                // The start after it (its syncs taken as made, to keep the cuts quick).
                PowerCut::arm(folders, -1);
                EXPECT_EQ(recover_folder(CONFIG_FOLDER), 0);
                PowerCut::reset();
                const auto found = files();
                befores += found == before_ ? 1 : 0;
                afters += found == after_ ? 1 : 0;
                EXPECT_TRUE(found == before_ || found == after_);
            }
        }
    }
    // The cuts fell on both sides of the commit.
    EXPECT_GT(befores, 0);
    EXPECT_GT(afters, 0);
}

// A change whose steps after the commit fail counts as made and answers 0: then it is on
// disk all the same, and the next start completes it, whatever the power cut kept.
TEST_F(FolderCommitTest, AChangeMadeButNotCompletedIsOnDiskWhenItAnswers) {
    const std::vector<std::string> folders = {host.path(CONFIG_FOLDER)};
    writeOld();
    // The step after the commit's rename: the first rename of a new file over an old one.
    PowerCut::arm(folders, -1);
    ASSERT_EQ(change().commit(), 0);
    PowerCut::disarm();
    int after_commit = -1;
    for (int at = 0; after_commit < 0; ++at) {
        writeOld();
        PowerCut::arm(folders, at);
        change().commit();
        PowerCut::disarm();
        if (std::filesystem::exists(path(CONFIG_FOLDER, COMMIT_FOLDER_NAME) + "/journal")) {
            after_commit = at;
        }
        PowerCut::reset();
        recover_folder(CONFIG_FOLDER);
    }
    for (const Disk disk : {Disk::Strict, Disk::NamesKept}) {
        SCOPED_TRACE(disk_name(disk));
        writeOld();
        PowerCut::arm(folders, -1);
        PowerCut::fail_renames_from(after_commit);
        EXPECT_EQ(change().commit(), 0);
        PowerCut::disarm();
        PowerCut::restore(disk);
        PowerCut::reset();
        EXPECT_EQ(recover_folder(CONFIG_FOLDER), 0);
        EXPECT_EQ(files(), after_);
    }
}

// A real full disk: writes beyond 1000 bytes fail in this process. The change fails,
// reported, and the folder is as before.
TEST_F(FolderCommitTest, AFullDiskLeavesTheFolderAsBefore) {
    writeOld();
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old_limit;
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    FolderCommit commit(CONFIG_FOLDER);
    commit.write("a.mod", "small", 0644);
    commit.write("models.dat", std::string(5000, 'n'), 0644);
    const ErrorCode code = commit.commit();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(code, 3000);
    EXPECT_EQ(files(), before_);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_NE(texts()[0].find("nothing of the save was written"), std::string::npos);
}

namespace {

// Stops the change just after its commit: the journal under its committed name, every
// step still to be made.
bool g_committed = false;
CommitStepAnswer stop_after_commit(CommitStep step, const std::string& path) {
    if (g_stopped) {
        return {CommitStepAnswer::Stop, 0};
    }
    if (g_committed) {
        g_stopped = true;
        return {CommitStepAnswer::Stop, 0};
    }
    const std::string journal = std::string("/") + COMMIT_FOLDER_NAME + "/journal";
    g_committed = step == CommitStep::Rename && path.size() > journal.size() &&
                  path.compare(path.size() - journal.size(), journal.size(), journal) == 0;
    return {};
}

}  // namespace

// The old files, and the change stopped just after its commit.
void FolderCommitTest::stopJustAfterCommit() {
    writeOld();
    g_stopped = false;
    g_committed = false;
    set_commit_step_hook(stop_after_commit);
    change().commit();
    set_commit_step_hook(nullptr);
}

// What a stop can leave: without a journal under its committed name the change is undone;
// a whole journal is made.
TEST_F(FolderCommitTest, RecoveryUndoesWhatWasNotCommittedAndMakesWhatWas) {
    struct Case {
        const char* name;
        std::string journal;
        bool made;
    };
    const Case cases[] = {
        {"no journal", "", false},
        {"a journal not yet committed", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeOld();
        const std::string commit_folder = path(CONFIG_FOLDER, COMMIT_FOLDER_NAME);
        std::filesystem::create_directory(commit_folder);
        cellhost::writeFile(commit_folder + "/0", "new a");
        if (c.name == std::string("a journal not yet committed")) {
            cellhost::writeFile(commit_folder + "/journal.new", "folder commit 2\nw 1 0 5 a.mod\n");
        }
        if (!c.journal.empty()) {
            cellhost::writeFile(commit_folder + "/journal", c.journal);
        }
        EXPECT_EQ(recover_folder(CONFIG_FOLDER), 0);
        auto expected = before_;
        if (c.made) {
            expected["a.mod"] = "new a";
        }
        EXPECT_EQ(files(), expected);
    }
    // A change of this version, stopped just after its commit, is made.
    stopJustAfterCommit();
    EXPECT_EQ(recover_folder(CONFIG_FOLDER), 0);
    EXPECT_EQ(files(), after_);
}

// A commit folder that is not a real folder, or a committed journal that does not read
// whole or does not match its checksum, is damage: the recovery reports it and fails, and
// nothing is followed, renamed or removed; no change is made over it either.
TEST_F(FolderCommitTest, ADamagedOrLinkedCommitFolderIsReportedAndKeptAsItIs) {
    const std::string commit_folder = path(CONFIG_FOLDER, COMMIT_FOLDER_NAME);
    const std::string elsewhere = host.path("elsewhere");
    // A real change stopped just after its commit: its journal and staged files.
    const auto committed = [&] { stopJustAfterCommit(); };
    const auto journal = [&] { return commit_folder + "/journal"; };
    const auto rewrite = [&](const std::function<void(std::string&)>& edit) {
        std::string text = cellhost::readFile(journal());
        edit(text);
        cellhost::writeFile(journal(), text);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* report;
    };
    const Case cases[] = {
        {"the commit folder is a link to a person's folder",
         [&] {
             writeOld();
             std::filesystem::create_directory(elsewhere);
             cellhost::writeFile(elsewhere + "/report.txt", "a person's report");
             std::filesystem::create_directory_symlink(elsewhere, commit_folder);
         },
         "is a link, not the folder of a save"},
        {"the commit folder is a link to a folder with a whole journal",
         [&] {
             committed();
             std::filesystem::rename(commit_folder, elsewhere);
             std::filesystem::create_directory_symlink(elsewhere, commit_folder);
         },
         "is a link, not the folder of a save"},
        {"the commit folder is a file",
         [&] {
             writeOld();
             cellhost::writeFile(commit_folder, "a file");
         },
         "is not the folder of a save"},
        {"a journal cut short",
         [&] {
             committed();
             rewrite([](std::string& t) { t.resize(t.size() - 4); });
         },
         "does not read whole"},
        {"a journal cut after its first step",
         [&] {
             committed();
             rewrite([](std::string& t) { t.resize(t.find('\n', t.find('\n') + 1) + 1); });
         },
         "does not read whole"},
        {"an empty journal",
         [&] {
             committed();
             rewrite([](std::string& t) { t.clear(); });
         },
         "does not read whole"},
        {"a flipped byte in a name",
         [&] {
             committed();
             rewrite([](std::string& t) { t[t.find("a.mod") + 3] ^= 0x02; });
         },
         "does not match its checksum"},
        {"a flipped byte in the index's name",
         [&] {
             committed();
             rewrite([](std::string& t) { t[t.find("models.dat") + 6] ^= 0x40; });
         },
         "does not match its checksum"},
        {"a flipped byte in the checksum",
         [&] {
             committed();
             rewrite([](std::string& t) { t[t.size() - 2] ^= 0x01; });
         },
         "does not match its checksum"},
        {"a journal of a format never released",
         [&] {
             committed();
             cellhost::writeFile(journal(), "folder commit 1\nw 1 0 5 a.mod\nend 1\n");
         },
         "does not read whole"},
        {"the journal is a link to a whole journal",
         [&] {
             committed();
             std::filesystem::rename(journal(), host.path("journal"));
             std::filesystem::create_symlink(host.path("journal"), journal());
         },
         "does not read whole"},
        {"the journal is a folder",
         [&] {
             committed();
             std::filesystem::remove(journal());
             std::filesystem::create_directory(journal());
         },
         "does not read whole"},
        {"a staged file cut to half",
         [&] {
             committed();
             for (const auto& entry : std::filesystem::directory_iterator(commit_folder)) {
                 if (entry.path().filename() != "journal") {
                     std::filesystem::resize_file(entry.path(), entry.file_size() / 2);
                     break;
                 }
             }
         },
         "does not hold what its journal gives"},
        {"a staged file is a link",
         [&] {
             committed();
             for (const auto& entry : std::filesystem::directory_iterator(commit_folder)) {
                 if (entry.path().filename() != "journal") {
                     std::filesystem::remove(entry.path());
                     std::filesystem::create_symlink(host.path("elsewhere.txt"), entry.path());
                     break;
                 }
             }
         },
         "is not a file of the save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(elsewhere);
        c.make();
        const auto kept = files();
        const auto kept_elsewhere =
            std::filesystem::exists(elsewhere)
                ? std::distance(std::filesystem::directory_iterator(elsewhere),
                                std::filesystem::directory_iterator())
                : 0;
        const std::size_t reported = texts().size();
        EXPECT_EQ(recover_folder(CONFIG_FOLDER), 3000);
        ASSERT_EQ(texts().size(), reported + 1);
        EXPECT_NE(texts().back().find(c.report), std::string::npos) << texts().back();
        EXPECT_NE(texts().back().find("until a person has seen to it"), std::string::npos);
        // No save goes over it.
        EXPECT_EQ(change().commit(), 3000);
        EXPECT_EQ(files(), kept);
        if (std::filesystem::exists(elsewhere)) {
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere),
                                    std::filesystem::directory_iterator()),
                      kept_elsewhere);
        }
        std::filesystem::remove_all(commit_folder);
    }
}

// A folder in the place of a file of the change: refused before anything is touched.
TEST_F(FolderCommitTest, AFolderInTheWayIsRefusedBeforeAnythingIsTouched) {
    writeOld();
    std::filesystem::create_directory(path(CONFIG_FOLDER, "b.mod"));
    FolderCommit commit(CONFIG_FOLDER);
    commit.write("a.mod", "new a", 0644);
    commit.write("b.mod", "new b", 0644);
    EXPECT_EQ(commit.commit(), 3000);
    auto expected = before_;
    expected["b.mod"] = "<folder>";
    EXPECT_EQ(files(), expected);
    EXPECT_EQ(texts(), std::vector<std::string>{"File I/O error (can't open " +
                                                path(CONFIG_FOLDER, "b.mod") + ")"});
}

// The temporaries that an earlier version's file replacement left when it was stopped go
// at the next start; other files stay.
TEST_F(FolderCommitTest, TheTemporariesOfAnEarlierVersionGo) {
    writeOld();
    for (const char* name : {"defaultscan.mod.tmp20452-2", "models.dat.tmp7-0"}) {
        cellhost::writeFile(path(CONFIG_FOLDER, name), "cut");
    }
    auto kept = before_;
    for (const char* name : {"notes.tmp1-2", "a.mod.tmp", "a.mod.tmp12-x", "a.mod.tmp-1"}) {
        cellhost::writeFile(path(CONFIG_FOLDER, name), "user");
        kept[name] = "user";
    }
    EXPECT_EQ(recover_folder(CONFIG_FOLDER), 0);
    EXPECT_EQ(files(), kept);
}

namespace {

// CRC-32 bit by bit, as the journal's checksum is defined (the polynomial of zlib).
std::uint32_t crc32_bits(const std::string& text) {
    std::uint32_t crc = 0xffffffffu;
    for (const char c : text) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
        }
    }
    return ~crc;
}

std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

// A name as a journal line holds it: its length and itself.
std::string field(const std::string& name) {
    return std::to_string(name.size()) + " " + name;
}

// A write line for a new file with `content`.
std::string write_line(const std::string& staged, const std::string& file,
                       const std::string& content) {
    return "w " + field(staged) + " " + field(file) + " " + std::to_string(content.size()) + " " +
           hex8(crc32_bits(content));
}

// A committed journal of `lines` whose own checksum matches.
std::string sealed_journal(const std::vector<std::string>& lines) {
    std::string text = "folder commit 3\n";
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    text += "end " + std::to_string(lines.size()) + " ";
    return text + hex8(crc32_bits(text)) + "\n";
}

}  // namespace

// A journal whose own checksum matches is obeyed only within what a save does: it names
// model files, the index and their backups, and staged files of the commit folder; and
// each new file is installed only as the journal gives it (its size and checksum). Else
// the journal is kept for a person with its line, and the folder stays as before.
TEST_F(FolderCommitTest, ACraftedJournalIsObeyedOnlyWithinWhatASaveWrites) {
    const std::string commit_folder = path(CONFIG_FOLDER, COMMIT_FOLDER_NAME);
    struct Case {
        const char* name;
        std::map<std::string, std::string> staged;  // in the commit folder
        std::vector<std::string> lines;
        const char* report;  // "" when the journal is made
    };
    const Case cases[] = {
        {"a whole journal of a save",
         {{"1-0-0", "new a"}},
         {write_line("1-0-0", "a.mod", "new a"),
          "a " + field("gone.mod") + " " + field("gone.mod.bak")},
         ""},
        {"the index set aside as a lock file",
         {},
         {"a " + field("models.dat") + " " + field("models.lock")},
         "names a file that no save writes"},
        {"a model file set aside under another model's name",
         {},
         {"a " + field("a.mod") + " " + field("gone.mod")},
         "names a file that no save writes"},
        {"a staged file named journal installed over a model file",
         {},
         {write_line("journal", "a.mod", "x")},
         "names a file that no save writes"},
        {"a staged file installed as a file no save writes",
         {{"1-0-0", "new a"}},
         {write_line("1-0-0", "notes.txt", "new a")},
         "names a file that no save writes"},
        {"a staged file installed below a folder",
         {{"1-0-0", "new a"}},
         {write_line("1-0-0", "sub/a.mod", "new a")},
         "names a file that no save writes"},
        {"a staged file cut to half",
         {{"1-0-0", "ne"}},
         {write_line("1-0-0", "a.mod", "new a")},
         "does not hold what its journal gives"},
        {"a staged file of the right size with another byte",
         {{"1-0-0", "new b"}},
         {write_line("1-0-0", "a.mod", "new a")},
         "does not hold what its journal gives"},
        {"a staged file gone, and the file not the one it installed",
         {},
         {write_line("1-0-0", "a.mod", "new a")},
         "is not the file that the journal installed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeOld();
        std::filesystem::create_directory(commit_folder);
        for (const auto& [name, content] : c.staged) {
            cellhost::writeFile(commit_folder + "/" + name, content);
        }
        cellhost::writeFile(commit_folder + "/journal", sealed_journal(c.lines));
        const auto kept = files();
        const std::size_t reported = texts().size();
        if (std::string(c.report).empty()) {
            EXPECT_EQ(recover_folder(CONFIG_FOLDER), 0);
            auto expected = before_;
            expected["a.mod"] = "new a";
            expected.erase("gone.mod");
            expected["gone.mod.bak"] = "gone";
            EXPECT_EQ(files(), expected);
            EXPECT_EQ(texts().size(), reported);
            continue;
        }
        EXPECT_EQ(recover_folder(CONFIG_FOLDER), 3000);
        ASSERT_EQ(texts().size(), reported + 1);
        EXPECT_NE(texts().back().find(c.report), std::string::npos) << texts().back();
        EXPECT_NE(texts().back().find("until a person has seen to it"), std::string::npos);
        EXPECT_EQ(change().commit(), 3000);
        EXPECT_EQ(files(), kept);
        std::filesystem::remove_all(commit_folder);
    }
}
