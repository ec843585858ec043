// One change of a model folder: its files go in together or not at all, whatever ends
// it, and nothing of it is left behind.
#include "FolderCommit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>

#include "TableFixture.h"

namespace {

class FolderCommitTest : public dbtest::TableTest {
  protected:
    ~FolderCommitTest() override { set_commit_step_hook(nullptr); }

    // Every file of "config" with its bytes; a folder as "<folder>".
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(host.path(CONFIG_FOLDER))) {
            all[entry.path().filename().string()] =
                entry.is_directory() ? "<folder>" : cellhost::readFile(entry.path().string());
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

    void writeOld() {
        for (const auto& entry : std::filesystem::directory_iterator(host.path(CONFIG_FOLDER))) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add);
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

// What a stop can leave: a commit folder without a journal, or with one that is not
// whole, is undone; a whole journal is made.
TEST_F(FolderCommitTest, RecoveryUndoesWhatWasNotCommittedAndMakesWhatWas) {
    struct Case {
        const char* name;
        std::string journal;
        bool made;
    };
    const Case cases[] = {
        {"no journal", "", false},
        {"a journal without its end", "folder commit 1\nw 1 0 5 a.mod\n", false},
        {"an end that counts other steps", "folder commit 1\nw 1 0 5 a.mod\nend 2\n", false},
        {"a name that leads out of the folder", "folder commit 1\nw 1 0 8 ../a.mod\nend 1\n",
         false},
        {"a whole journal", "folder commit 1\nw 1 0 5 a.mod\nend 1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeOld();
        const std::string commit_folder = path(CONFIG_FOLDER, COMMIT_FOLDER_NAME);
        std::filesystem::create_directory(commit_folder);
        cellhost::writeFile(commit_folder + "/0", "new a");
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
