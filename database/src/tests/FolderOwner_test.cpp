// One owner per model folder: a second program with a database task of its own on the
// same folder is refused at its start and writes nothing, while the first saves; the
// folder is free again once its owner ends its task or dies.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FolderOwner.h"
#include "ModelTable.h"
#include "TableLock.h"
#include "TaskHost.h"

extern char** environ;

namespace {

using namespace dbtest;

// A database_owner_host run: its output line by line; its input tells it to go on. Run as
// the user `uid` (group `gid`) when one is given.
class OwnerHost {
  public:
    OwnerHost(const std::string& root, int saves, uid_t uid = 0, gid_t gid = 0,
              bool as_user = false) {
        int in[2];
        int out[2];
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        const std::string count = std::to_string(saves);
        char* const argv[] = {const_cast<char*>(OWNER_HOST), const_cast<char*>(root.c_str()),
                              const_cast<char*>(count.c_str()), nullptr};
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (as_user &&
                (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
                ::_exit(126);
            }
            ::execve(OWNER_HOST, argv, environ);
            const char failed[] = "exec failed\n";
            ssize_t ignored = ::write(1, failed, sizeof failed - 1);
            (void)ignored;
            ::_exit(127);
        }
        EXPECT_GT(pid_, 0);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~OwnerHost() {
        if (timed_out_) {
            kill();
        }
        go();
        if (output_ >= 0) {
            ::close(output_);
        }
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    // The next line of its output without its line end; "" at the end, or when none came
    // within the bound (a failure that says so).
    std::string line() {
        for (;;) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string text = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return text;
            }
            if (output_ < 0 || timed_out_) {
                return "";
            }
            pollfd ready{output_, POLLIN, 0};
            // Far beyond what a start or a save takes on a loaded machine.
            const int polled = ::poll(&ready, 1, 120000);
            if (polled == 0) {
                ADD_FAILURE() << "database_owner_host wrote no line within 120 s";
                timed_out_ = true;
                return "";
            }
            char chunk[1024];
            const ssize_t got = polled < 0 ? -1 : ::read(output_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                ::close(output_);
                output_ = -1;
                std::string text = buffer_;
                buffer_.clear();
                return text;
            }
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }
    // Every line up to "end".
    std::vector<std::string> rest() {
        std::vector<std::string> lines;
        for (std::string text = line(); !text.empty() && text != "end"; text = line()) {
            lines.push_back(text);
        }
        return lines;
    }
    void go() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
    }
    void kill() {
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
    bool timed_out_ = false;
};

bool holds(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class FolderOwnerTest : public TaskTest {
  protected:
    FolderOwnerTest() {
        writeConfig();
        root = host.folder() + "/";
    }

    // Every file below the root with its bytes.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            all[entry.path().string()] =
                entry.is_regular_file() ? cellhost::readFile(entry.path().string()) : "<other>";
        }
        return all;
    }

    // A Bracket of this task's own, added and then saved: the save is refused with a
    // line that holds `reason`, and the folder stays as `before`.
    void expectSaveRefused(const std::string& reason,
                           const std::map<std::string, std::string>& before) {
        ASSERT_EQ(send(DB_ADD_MODEL,
                       [](DBShare& s) {
                           s.models[0] = ModelInfo{};
                           s.models[0].number = 3;
                           std::strcpy(s.models[0].name, "Bracket");
                       }),
                  0);
        EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }), 3000);
        EXPECT_NE(texts().back().find(reason), std::string::npos) << texts().back();
        EXPECT_EQ(files(), before);
    }

    std::int32_t bracketRate() const {
        const TableLock lock;
        const ModelRecord* bracket = find_model(3);
        return bracket == nullptr ? -1 : bracket->points[0].rate_code;
    }

    std::string root;
};

}  // namespace

TEST_F(FolderOwnerTest, ASecondProgramIsRefusedAtItsStartAndWritesNothing) {
    OwnerHost first(root, 20);
    ASSERT_EQ(first.line(), "init 0");
    const auto before = files();

    OwnerHost second(root, 5);
    EXPECT_EQ(second.line(), "init 3006");
    second.go();
    const std::vector<std::string> lines = second.rest();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "saves 0 5");
    EXPECT_TRUE(holds(lines, "config/ is in use by another task or program")) << lines.size();
    EXPECT_EQ(files(), before);

    // A task of this process is refused the same way, and its save writes nothing.
    start();
    EXPECT_EQ(send(DB_INITIALIZE), 3006);
    expectSaveRefused("config/ is in use by another task or program", before);

    // The owner's saves all go in, the last one last.
    first.go();
    const std::vector<std::string> saved = first.rest();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved[0], "saves 20 0");
    ASSERT_EQ(send(DB_INITIALIZE), 0);
    EXPECT_EQ(bracketRate(), 20);

    // Now this task owns the folder until its DB_TERMINATE.
    {
        OwnerHost third(root, 0);
        EXPECT_EQ(third.line(), "init 3006");
    }
    send(DB_TERMINATE);
    task.reset();
    OwnerHost fourth(root, 0);
    EXPECT_EQ(fourth.line(), "init 0");
}

// A task refused at its initialisation holds a table that is not the folder's: once the
// owner has gone, its saves are still refused, so they cannot write its table over the
// owner's index; a new initialisation makes it the owner.
TEST_F(FolderOwnerTest, ATaskRefusedAtItsStartSavesNothingAfterTheOwnerHasGone) {
    OwnerHost owner(root, 3);
    ASSERT_EQ(owner.line(), "init 0");
    start();
    ASSERT_EQ(send(DB_INITIALIZE), 3006);
    owner.go();
    const std::vector<std::string> saved = owner.rest();
    ASSERT_FALSE(saved.empty());
    ASSERT_EQ(saved[0], "saves 3 0");
    const auto before = files();

    expectSaveRefused("initialise it again first", before);

    ASSERT_EQ(send(DB_INITIALIZE), 0);
    EXPECT_EQ(bracketRate(), 3);
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }), 0);
}

TEST_F(FolderOwnerTest, AnOwnerThatDiesLetsTheFolderGo) {
    OwnerHost owner(root, 0);
    ASSERT_EQ(owner.line(), "init 0");
    owner.kill();
    start();
    EXPECT_EQ(send(DB_INITIALIZE), 0);
}

// Started together, again and again: one of the two owns the folder, never both.
TEST_F(FolderOwnerTest, OfTwoProgramsStartedTogetherExactlyOneOwnsTheFolder) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        OwnerHost a(root, 1);
        OwnerHost b(root, 1);
        const std::string first = a.line();
        const std::string second = b.line();
        EXPECT_TRUE((first == "init 0" && second == "init 3006") ||
                    (first == "init 3006" && second == "init 0"))
            << first << ", " << second;
        a.go();
        b.go();
        const auto a_rest = a.rest();
        const auto b_rest = b.rest();
        ASSERT_FALSE(a_rest.empty());
        ASSERT_FALSE(b_rest.empty());
        EXPECT_EQ(a_rest[0], first == "init 0" ? "saves 1 0" : "saves 0 1");
        EXPECT_EQ(b_rest[0], second == "init 0" ? "saves 1 0" : "saves 0 1");
    }
}

// The folder is held through its own directory, not a file in it: an owner that makes
// its files for itself only (umask 077) leaves nothing that keeps another user out of the
// lock, so a second host run by another user is refused as any other is.
TEST_F(FolderOwnerTest, ASecondHostOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can start a program as another user here";
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        GTEST_SKIP() << "no user nobody to run the second host as";
    }
    // Every user may write the folder.
    namespace fs = std::filesystem;
    fs::permissions(host.folder(), fs::perms::all);
    fs::permissions(root + "config", fs::perms::all);
    const mode_t umask_before = ::umask(077);
    OwnerHost owner(root, 3);
    ::umask(umask_before);
    ASSERT_EQ(owner.line(), "init 0");
    const auto before = files();

    OwnerHost other(root, 4, nobody->pw_uid, nobody->pw_gid, true);
    const std::string first = other.line();
    if (first == "exec failed") {
        GTEST_SKIP() << "nobody cannot run " << OWNER_HOST;
    }
    EXPECT_EQ(first, "init 3006");
    other.go();
    const std::vector<std::string> lines = other.rest();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "saves 0 4");
    EXPECT_TRUE(holds(lines, "config/ is in use by another task or program")) << lines.size();
    EXPECT_EQ(files(), before);

    owner.go();
    const std::vector<std::string> saved = owner.rest();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved[0], "saves 3 0");
}

// A folder moved away while a task owns it, and another put in its place (here a copy):
// the task's saves go into neither, since its table belongs to the folder it took; the
// folder now at the path is another owner's.
TEST_F(FolderOwnerTest, AFolderMovedAwayAndCopiedBackTakesNoSaveOfItsFormerOwner) {
    namespace fs = std::filesystem;
    start();
    ASSERT_EQ(send(DB_INITIALIZE), 0);
    fs::rename(root + "config", root + "config.away");
    fs::copy(root + "config.away", root + "config", fs::copy_options::recursive);

    OwnerHost other(root, 2);
    ASSERT_EQ(other.line(), "init 0");
    const auto before = files();
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }), 3000);
    EXPECT_NE(texts().back().find("config/ is no longer the folder this task took"),
              std::string::npos)
        << texts().back();
    EXPECT_EQ(files(), before);
    other.go();
    const std::vector<std::string> saved = other.rest();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved[0], "saves 2 0");

    // Taken again, the folder at the path is this task's.
    ASSERT_EQ(send(DB_INITIALIZE), 0);
    EXPECT_EQ(bracketRate(), 2);
    EXPECT_EQ(send(DB_SAVE_MODEL, [](DBShare& s) { s.model_number = 3; }), 0);
}

// The start takes no inode: on a file system whose inodes are all used, a folder whose
// index needs no rewrite is initialised.
TEST_F(FolderOwnerTest, AStartNeedsNoFreeInode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can mount the small file system";
    }
    const std::string small = host.path("small");
    std::filesystem::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "nr_inodes=64,size=4m") != 0) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
    }
    std::filesystem::copy(root + "config", small + "/config");
    restartOn(small);
    ASSERT_EQ(send(DB_INITIALIZE), 0);  // the index written once
    ASSERT_EQ(send(DB_TERMINATE), 0);
    ASSERT_TRUE(task->waitFinished());
    int filled = 0;
    for (;; ++filled) {
        const std::string name = small + "/fill" + std::to_string(filled);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            EXPECT_EQ(errno, ENOSPC);
            break;
        }
        ::close(fd);
    }
    EXPECT_GT(filled, 0);
    restartOn(small);
    EXPECT_EQ(send(DB_INITIALIZE), 0) << (texts().empty() ? "" : texts().back());
    EXPECT_EQ(send(DB_TERMINATE), 0);
    task->waitFinished();
    EXPECT_EQ(::umount2(small.c_str(), MNT_DETACH), 0);
}

// Nothing opens a file of the folder's to hold it: a FIFO under the name of a lock file
// hangs no start.
TEST_F(FolderOwnerTest, AFifoNamedLikeALockFileHangsNothing) {
    ASSERT_EQ(::mkfifo((root + "config/models.lock").c_str(), 0644), 0);
    OwnerHost owner(root, 1);
    EXPECT_EQ(owner.line(), "init 0");
    owner.go();
    const std::vector<std::string> saved = owner.rest();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved[0], "saves 1 0");
}

// A lock that cannot be taken at all is said with the system's reason: here a user who
// may write the folder but not read it cannot open it to lock it, so its start is
// refused, nothing read or written.
TEST_F(FolderOwnerTest, AFolderThatCannotBeLockedIsRefusedWithTheReason) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can start a program as another user here";
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        GTEST_SKIP() << "no user nobody to run the host as";
    }
    namespace fs = std::filesystem;
    fs::permissions(host.folder(), fs::perms::all);
    fs::permissions(root + "config", fs::perms::owner_all | fs::perms::group_write |
                                         fs::perms::group_exec | fs::perms::others_write |
                                         fs::perms::others_exec);
    const auto before = files();
    OwnerHost other(root, 1, nobody->pw_uid, nobody->pw_gid, true);
    const std::string first = other.line();
    if (first == "exec failed") {
        GTEST_SKIP() << "nobody cannot run " << OWNER_HOST;
    }
    EXPECT_EQ(first, "init 3006");
    other.go();
    const std::vector<std::string> lines = other.rest();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "saves 0 1");
    EXPECT_TRUE(holds(lines, "can't open the model folder " + root +
                                 "config/ (Permission denied): it is neither read nor written"))
        << lines.size();
    fs::permissions(root + "config", fs::perms::owner_all);
    EXPECT_EQ(files(), before);
}
