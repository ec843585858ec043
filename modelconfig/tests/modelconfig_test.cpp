// modelconfig as a person runs it: its exit code, what it prints, what it leaves in
// the model folder.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TemporaryFile.h"

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs modelconfig with `arguments` and without a display.
class ProgramTest : public ::testing::Test {
  protected:
    Outcome run(const std::vector<std::string>& arguments) const {
        std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + quoted(MODELCONFIG);
        for (const std::string& argument : arguments) {
            command += " " + quoted(argument);
        }
        const std::string out = folder.path() + "/out.txt";
        const std::string err = folder.path() + "/err.txt";
        command += " >" + quoted(out) + " 2>" + quoted(err);
        const int status = std::system(command.c_str());
        return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, korvtest::readFile(out),
                       korvtest::readFile(err)};
    }

    korvtest::TemporaryDirectory folder;
};

TEST_F(ProgramTest, WrongArgumentsShowTheUsage) {
    const std::string usage = "usage: modelconfig ROOT   (the model files lie in ROOT/config)\n";
    const std::vector<std::string> cases[] = {
        {},          // no root
        {"a", "b"},  // two roots
    };
    for (const auto& arguments : cases) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.exitCode, 2) << arguments.size();
        EXPECT_EQ(outcome.err, usage);
        EXPECT_EQ(outcome.out, "");
    }
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, usage);
}

TEST_F(ProgramTest, ARootItCannotUseIsRefusedBeforeAnythingRuns) {
    fs::create_directory(folder.path() + "/empty");
    const struct {
        std::string root;
        std::string message;
    } cases[] = {
        {folder.path() + "/missing", folder.path() + "/missing: no such folder"},
        {folder.path() + "/out.txt", folder.path() + "/out.txt: not a folder"},
        {folder.path() + "/empty",
         folder.path() + "/empty: holds no folder config, where the model files lie"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run({c.root});
        EXPECT_EQ(outcome.exitCode, 1) << c.root;
        EXPECT_EQ(outcome.err, "modelconfig: " + c.message + "\n");
        EXPECT_EQ(outcome.out, "") << c.root;
    }
}

TEST_F(ProgramTest, AModelFolderThatCannotBeWrittenIsRefusedBeforeAnythingRuns) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder";
    }
    const fs::path config = fs::path(folder.path()) / "root" / "config";
    fs::create_directories(config);
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);
    const std::map<std::string, std::string> before = korvtest::folderFiles(config);
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_exec);
    const Outcome outcome = run({folder.path() + "/root"});
    fs::permissions(config, fs::perms::owner_all);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "modelconfig: " + config.string() + ": cannot be written\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(korvtest::folderFiles(config), before);
}

TEST_F(ProgramTest, ABrokenModelFileIsReportedAndNoDialogOpens) {
    const fs::path config = fs::path(folder.path()) / "root" / "config";
    fs::create_directories(config);
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);
    {
        std::ofstream broken(config / "Bracket.mod", std::ios::binary | std::ios::trunc);
        broken << "version 2.00\r\n";
    }
    const std::map<std::string, std::string> before = korvtest::folderFiles(config);
    const Outcome outcome = run({folder.path() + "/root"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.out.find("The model files did not load (status 3006): the dialogs were "
                               "not opened.\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("Bracket.mod: Can't phase_info header."), std::string::npos)
        << outcome.out;
    EXPECT_EQ(outcome.out.find("Models after"), std::string::npos) << outcome.out;
    EXPECT_EQ(korvtest::folderFiles(config), before);
}

TEST_F(ProgramTest, WithoutADisplayTheModelListEndsAsCancelAndTheRunIsReported) {
    const fs::path config = fs::path(folder.path()) / "root" / "config";
    fs::create_directories(config);
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);
    const std::map<std::string, std::string> before = korvtest::folderFiles(config);
    const Outcome outcome = run({folder.path() + "/root"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::string models =
        "    0  DefaultScan           0 phases, 0 points\n"
        "    1  Calibration           0 phases, 0 points\n"
        "    2  ShinyBlack            0 phases, 0 points\n"
        "    3  Bracket               1 phase, 3 points\n";
    const std::string root = fs::path(folder.path()).lexically_normal().string() + "/root/";
    EXPECT_EQ(outcome.out, "Model files: " + root +
                               "config\n"
                               "Models before: 4\n" +
                               models + "Models after: 4\n" + models + "No errors.\n");
    // The dialog framework says once that nobody could answer the model list.
    EXPECT_NE(outcome.err.find("has nobody to answer it"), std::string::npos) << outcome.err;
    EXPECT_EQ(korvtest::folderFiles(config), before);
}

}  // namespace
