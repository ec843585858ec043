// modelconfig as a person runs it: its exit code, what it prints, what it leaves in
// the model folder.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ConfigHost.h"
#include "TemporaryFile.h"

namespace {

namespace fs = std::filesystem;

// Wraps text in single quotes for the shell, and turns each quote inside into '\'' (close, escaped
// quote, reopen). For example, it's becomes 'it'\''s', so paths and ids pass to modelconfig
// unchanged.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// exitCode is -1 when the process did not exit normally, for example when it was killed by a
// signal.
struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs modelconfig with `arguments`, without a display unless `display` names one
// ("QT_QPA_PLATFORM=offscreen": dialogs nobody answers, so only for runs that open none).
class ProgramTest : public ::testing::Test {
  protected:
    // Builds one shell line. timeout bounds a hung run to 60 s, and env -u removes every display
    // variable, so `display` (passed unquoted, as an env assignment) is the only one the program
    // sees. A private runtime folder with owner-only rights is set as XDG_RUNTIME_DIR. Output goes
    // to out.txt and err.txt in the temporary folder and is read back after the run.
    Outcome run(const std::vector<std::string>& arguments, const std::string& display = "") const {
        const std::string runtime = folder.path() + "/runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        std::string command = "timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                              "XDG_RUNTIME_DIR=" +
                              quoted(runtime) + " " + display + " " + quoted(MODELCONFIG);
        for (const std::string& argument : arguments) {
            command += " " + quoted(argument);
        }
        const std::string out = folder.path() + "/out.txt";
        const std::string err = folder.path() + "/err.txt";
        command += " >" + quoted(out) + " 2>" + quoted(err);
        // std::system returns a wait status; only a normal exit gives a real exit code.
        const int status = std::system(command.c_str());
        return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, korvtest::readFile(out),
                       korvtest::readFile(err)};
    }

    korvtest::TemporaryDirectory folder;
};

// Wrong arguments must exit 2 with the usage on stderr only. --help must exit 0 with the same text
// on stdout.
TEST_F(ProgramTest, WrongArgumentsShowTheUsage) {
    const std::string usage =
        "usage: modelconfig [--sensor ID]... ROOT   (the model files lie in ROOT/config)\n";
    const std::vector<std::string> cases[] = {
        {},                      // no root
        {"a", "b"},              // two roots
        {"a", "--sensor"},       // a sensor option without its id
        {"--sensor", "7"},       // a sensor, no root
        {"--sensors", "7", "a"}, // an option modelconfig does not have
    };
    for (const auto& arguments : cases) {
        const Outcome outcome = run(arguments);
        // The argument count is streamed so a failure shows which case it was.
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
    // The order matters: the first run's redirection creates out.txt, so the second case meets an
    // existing plain file.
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

// The superuser writes into any folder, so the refusal cannot be shown and the test is skipped.
TEST_F(ProgramTest, AModelFolderThatCannotBeWrittenIsRefusedBeforeAnythingRuns) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder";
    }
    // Works on a copy, so the shared sample folder is never changed.
    const fs::path config = fs::path(folder.path()) / "root" / "config";
    fs::create_directories(config);
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);
    // A snapshot of the folder's files, compared at the end, shows that nothing was written.
    const std::map<std::string, std::string> before = korvtest::folderFiles(config);
    // Read and execute only: the folder can be listed but not written.
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_exec);
    const Outcome outcome = run({folder.path() + "/root"});
    // Write rights come back before the expectations, so the temporary directory can be removed
    // even when a check fails.
    fs::permissions(config, fs::perms::owner_all);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "modelconfig: " + config.string() + ": cannot be written\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(korvtest::folderFiles(config), before);
}

// A model folder that a database task holds (here this test's, as a running cell's): the
// database's initialisation says so, no dialog opens and nothing of the folder changes;
// free again, it is taken.
TEST_F(ProgramTest, AModelFolderInUseIsRefusedBeforeAnyDialogOpens) {
    const fs::path config = fs::path(folder.path()) / "root" / "config";
    fs::create_directories(config);
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);
    {
        // The cell is given the root with a trailing separator and holds the model folder from
        // DB_INITIALIZE until terminate.
        ConfigHost cell(folder.path() + "/root/");
        ASSERT_EQ(cell.send(DB_INITIALIZE), 0);
        const std::map<std::string, std::string> before = korvtest::folderFiles(config);
        // An offscreen display lets the run get past the display check to the database's
        // initialisation.
        const Outcome outcome = run({folder.path() + "/root"}, "QT_QPA_PLATFORM=offscreen");
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err,
                  "modelconfig: the model files did not load: no dialog was shown\n");
        EXPECT_NE(outcome.out.find("the model folder " + config.string() +
                                   "/ is in use by another task or program; close it there "
                                   "first (nothing was read or written here)"),
                  std::string::npos)
            << outcome.out;
        EXPECT_EQ(korvtest::folderFiles(config), before);
        // Leaving the block ends the cell, so the folder is free for the run below.
        EXPECT_EQ(cell.terminate(), 0u);
    }
    // Without a display this run ends on the display error. The only check here is that the folder
    // is no longer reported as in use.
    const Outcome outcome = run({folder.path() + "/root"});
    EXPECT_EQ(outcome.err.find("in use"), std::string::npos) << outcome.err;
}

TEST_F(ProgramTest, ABrokenModelFileIsReportedAndNoDialogOpens) {
    const fs::path config = fs::path(folder.path()) / "root" / "config";
    fs::create_directories(config);
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);
    {
        // trunc replaces the copied sample file, and binary mode keeps the "\r\n" as written, so
        // only the version line is left.
        std::ofstream broken(config / "Bracket.mod", std::ios::binary | std::ios::trunc);
        broken << "version 2.00\r\n";
    }
    const std::map<std::string, std::string> before = korvtest::folderFiles(config);
    const Outcome outcome = run({folder.path() + "/root"}, "QT_QPA_PLATFORM=offscreen");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "modelconfig: the model files did not load: no dialog was shown\n");
    EXPECT_NE(outcome.out.find("The model files did not load (status 3006): the dialogs were "
                               "not opened.\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("Bracket.mod: Can't phase_info header."), std::string::npos)
        << outcome.out;
    // No "Models after" line shows the run stopped at loading and never reached the dialogs.
    EXPECT_EQ(outcome.out.find("Models after"), std::string::npos) << outcome.out;
    EXPECT_EQ(korvtest::folderFiles(config), before);
}

// Without a display no dialog can be shown: one line says so and nothing runs.
TEST_F(ProgramTest, WithoutADisplayNoDialogCanBeShownAndNothingRuns) {
    const fs::path config = fs::path(folder.path()) / "root" / "config";
    fs::create_directories(config);
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);
    const std::map<std::string, std::string> before = korvtest::folderFiles(config);
    // The first case has no display at all; the second names a display with no server behind it.
    const struct {
        std::string display;
        std::string err;  // its start; the whole is one line
    } cases[] = {
        {"", "modelconfig: no dialog can be shown: no display and no test driver\n"},
        {"DISPLAY=:64999",  // no X server
         "modelconfig: no dialog can be shown: the display could not be opened ("},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run({folder.path() + "/root"}, c.display);
        EXPECT_EQ(outcome.exitCode, 1) << c.display;
        // rfind from position 0 matches only at the start, so this is a starts-with test. The
        // second message goes on with a reason not fixed here.
        EXPECT_EQ(outcome.err.rfind(c.err, 0), 0u) << outcome.err;
        // The message must be exactly one line, ended by its newline.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(outcome.err.back(), '\n') << outcome.err;
        EXPECT_EQ(outcome.out, "") << c.display;
        EXPECT_EQ(korvtest::folderFiles(config), before) << c.display;
    }
}

// A sensor id the database cannot hold ends the run before the dialogs open, and the
// account ends with the reason.
TEST_F(ProgramTest, ARefusedSensorIdIsToldAndNoDialogOpens) {
    // The refused ids below show that invalid, INVALID and Invalid are all refused, and that one
    // bad id is enough even after a good one.
    const fs::path config = fs::path(folder.path()) / "root" / "config";
    fs::create_directories(config);
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);
    const std::map<std::string, std::string> before = korvtest::folderFiles(config);
    const std::string rule = "; a sensor id is 1 to 259 characters without white space";
    const struct {
        std::vector<std::string> sensors;
        std::string reason;
    } cases[] = {
        {{"7", "a b"}, "the sensor id \"a b\" holds white space" + rule},
        {{std::string(300, 'x')}, "the sensor id of 300 characters is too long" + rule},
        {{"invalid"}, "the sensor id \"invalid\" means no sensor" + rule},
        {{"INVALID"}, "the sensor id \"INVALID\" means no sensor" + rule},
        {{"7", "Invalid"}, "the sensor id \"Invalid\" means no sensor" + rule},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments;
        for (const std::string& id : c.sensors) {
            // Each id gets its own --sensor option, and the root comes last, as the usage asks.
            arguments.insert(arguments.end(), {"--sensor", id});
        }
        arguments.push_back(folder.path() + "/root");
        const Outcome outcome = run(arguments, "QT_QPA_PLATFORM=offscreen");
        EXPECT_EQ(outcome.exitCode, 1) << c.reason;
        EXPECT_EQ(outcome.err, "modelconfig: --sensor: " + c.reason + "\n");
        const std::string last = "A sensor was refused, the dialogs were not opened: " + c.reason + "\n";
        EXPECT_GE(outcome.out.size(), last.size()) << outcome.out;
        // std::min keeps the start of substr in range when stdout is shorter than the expected
        // last line; substr would throw otherwise.
        EXPECT_EQ(outcome.out.substr(outcome.out.size() - std::min(outcome.out.size(), last.size())),
                  last)
            << outcome.out;
        // No "No errors." and no "Sensor: " line shows the run ended before the sensor step went
        // on.
        EXPECT_EQ(outcome.out.find("No errors."), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.out.find("Sensor: "), std::string::npos) << outcome.out;
        EXPECT_EQ(korvtest::folderFiles(config), before) << c.reason;
    }
}

// Into a pipe each line comes as it happens: the models found are there while the
// dialogs are still open (drawn offscreen, where nobody answers them).
TEST_F(ProgramTest, IntoAPipeTheModelsFoundComeWhileTheDialogsAreOpen) {
    const fs::path config = fs::path(folder.path()) / "root" / "config";
    fs::create_directories(config);
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);
    const std::string runtime = folder.path() + "/runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    // echo $$ prints the shell's process id, and exec then replaces the shell with env and
    // modelconfig under that same id. So the first line of output is the id to kill. stderr is
    // thrown away.
    const std::string command = "echo $$; exec env -u DISPLAY -u WAYLAND_DISPLAY "
                                "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" +
                                quoted(runtime) + " " + quoted(MODELCONFIG) + " " +
                                quoted(folder.path() + "/root") + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Reads the raw descriptor in 100 ms polls until the "Models before: 4" line is there or 60 s
    // pass. The leading "\n" makes it a whole line after the id.
    while (out.find("\nModels before: 4\n") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd ready{::fileno(pipe), POLLIN, 0};
        if (::poll(&ready, 1, 100) == 1) {
            char bytes[256];
            const ssize_t n = ::read(::fileno(pipe), bytes, sizeof bytes);
            if (n <= 0) {
                break;  // modelconfig ended
            }
            out.append(bytes, static_cast<std::size_t>(n));
        }
    }
    // atol reads the leading digits of the output, which is the id from echo $$.
    const pid_t pid = static_cast<pid_t>(std::atol(out.c_str()));
    ASSERT_GT(pid, 0) << out;
    // Signal 0 only asks whether the process still exists: still there means its dialogs are still
    // open. The kill after it is needed because nobody answers them offscreen.
    const bool open = ::kill(pid, 0) == 0;
    ::kill(pid, SIGKILL);
    ::pclose(pipe);
    EXPECT_NE(out.find("\nModels before: 4\n"), std::string::npos)
        << "no \"Models before: 4\" line came through the pipe within 60 s:\n" << out;
    EXPECT_TRUE(open) << "modelconfig ended before its dialogs were answered:\n" << out;
    // No "Models after" line, since no dialog was ever answered.
    EXPECT_EQ(out.find("Models after"), std::string::npos) << out;
}

}  // namespace
