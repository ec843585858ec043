// One owner per model folder: a second program with a database task of its own on the
// same folder is refused at its start and writes nothing, while the first saves; the
// folder is free again once its owner ends its task or dies.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

// A database_owner_host run: its output line by line; its input tells it to go on.
class OwnerHost {
  public:
    OwnerHost(const std::string& root, int saves) {
        int in[2];
        int out[2];
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string count = std::to_string(saves);
        char* const argv[] = {const_cast<char*>(OWNER_HOST), const_cast<char*>(root.c_str()),
                              const_cast<char*>(count.c_str()), nullptr};
        EXPECT_EQ(::posix_spawn(&pid_, OWNER_HOST, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = ::fdopen(out[0], "r");
    }
    ~OwnerHost() {
        go();
        if (output_ != nullptr) {
            std::fclose(output_);
        }
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    // The next line of its output without its line end; "" at the end.
    std::string line() {
        char buffer[1024];
        if (output_ == nullptr || std::fgets(buffer, sizeof buffer, output_) == nullptr) {
            return "";
        }
        std::string text = buffer;
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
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
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    FILE* output_ = nullptr;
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
