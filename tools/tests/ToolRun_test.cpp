// The four tools as built, run on scan files made with the scan-file builder:
// console output and log compared byte for byte, failures and exit statuses.

#include "ToolRun.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FileWriters.h"
#include "ScanFileBuilder.h"
#include "SyntheticScans.h"
#include "TKExceptions.h"
#include "TemporaryFile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using korvtest::ScanFileBuilder;
using korvtest::ScanFileLine;
using korvtest::ScanFileRecord;
using korvtest::ScanFileSection;
using korvtest::OtherWriter;
using korvtest::TemporaryDirectory;

const std::string kTiltcheck = TILTCHECK_PATH;
const std::string kSpancheck = SPANCHECK_PATH;
const std::string kFlatcheck = FLATCHECK_PATH;
const std::string kBallcheck = BALLCHECK_PATH;
const std::string kTools[] = {kTiltcheck, kSpancheck, kFlatcheck, kBallcheck};

struct Outcome {
    int status = -1000;
    std::string out;
    std::string err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr std::chrono::seconds kRunTimeout(60);

// Starts `exe` with `args`; standard output and error go to files in `dir`.
// Returns the child, or -1 when it could not be started.
pid_t start(const std::string& exe, const std::vector<std::string>& args, const std::string& dir) {
    const std::string outPath = dir + "/stdout.txt";
    const std::string errPath = dir + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << exe;
        return -1;
    }
    return pid;
}

// Waits for the child that start() made. The status is what a shell sees (so
// -1 reads 255); a signal that ended the child gives -100 - its number.
Outcome finish(pid_t pid, const std::string& exe, const std::string& dir) {
    Outcome outcome;
    if (pid < 0) {
        return outcome;
    }
    // A tool that has not ended within the time-out is stopped and fails the test.
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    int wstatus = 0;
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << exe << " did not end within the time-out";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -100 - WTERMSIG(wstatus);
    const std::string outPath = dir + "/stdout.txt";
    const std::string errPath = dir + "/stderr.txt";
    outcome.out = readFile(outPath);
    outcome.err = readFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return outcome;
}

Outcome run(const std::string& exe, const std::vector<std::string>& args, const std::string& dir) {
    return finish(start(exe, args, dir), exe, dir);
}

// How a child is set up before the tool starts in it.
struct ChildSetup {
    // Limit of its address space in bytes (setrlimit RLIMIT_AS); none when 0.
    rlim_t addressSpace = 0;
    // Limit of the size of the files it writes (ulimit -f); none when 0.
    rlim_t fileSize = 0;
    // Limit of its data in bytes (setrlimit RLIMIT_DATA, ulimit -d); none when 0.
    rlim_t data = 0;
    // Only on the first core this process may run on.
    bool pinned = false;
    // Runs as this user and its group when set (the test then runs as root).
    std::optional<uid_t> user;
    // Standard output: the file stdout.txt in the run's folder when empty and
    // stdoutFd < 0; else this path, or this descriptor (a pipe's end).
    std::string stdoutPath;
    int stdoutFd = -1;
    // Standard error: the file stderr.txt in the run's folder when < 0, else
    // this descriptor.
    int stderrFd = -1;
    // These of the descriptors 0 to 2 are closed when the tool starts.
    std::vector<int> closed;
};

// The steps of a child's set-up, as its report names them.
const char* const kSetupSteps[] = {"open the outputs", "pin to a core", "become the user",
                                   "limit the address space", "limit the file size",
                                   "close a descriptor", "start the tool", "limit the data"};

// A child that ran, or the step of its set-up that failed and why.
struct ChildOutcome : Outcome {
    std::string setupFailure;
};

// Starts `exe` with `args` in a child set up by `setup`; standard output and
// error go to files in `dir`, as with start(). A failed step of the set-up,
// the exec included, is written to `report` (the write end of a pipe that
// closes with the exec) as two ints: the step and the error number.
pid_t startWith(const ChildSetup& setup, const std::string& exe,
                const std::vector<std::string>& args, const std::string& dir, int report) {
    const std::string outPath = setup.stdoutPath.empty() ? dir + "/stdout.txt" : setup.stdoutPath;
    const std::string errPath = dir + "/stderr.txt";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    cpu_set_t first;
    CPU_ZERO(&first);
    if (setup.pinned) {
        cpu_set_t mine;
        CPU_ZERO(&mine);
        if (sched_getaffinity(0, sizeof mine, &mine) != 0) {
            ADD_FAILURE() << "cannot read the cores of this process";
            return -1;
        }
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &mine)) {
                CPU_SET(core, &first);
                break;
            }
        }
    }
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << exe;
        return -1;
    }
    if (pid == 0) {
        // Only calls that are safe after a fork, up to the exec.
        auto fail = [report](int step) {
            const int words[2] = {step, errno};
            (void)!write(report, words, sizeof words);
            _exit(126);
        };
        const int out = setup.stdoutFd >= 0 ? setup.stdoutFd
                                            : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = setup.stderrFd >= 0
                            ? setup.stderrFd
                            : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            fail(0);
        }
        if (setup.pinned && sched_setaffinity(0, sizeof first, &first) != 0) {
            fail(1);
        }
        if (setup.user &&
            (setgroups(0, nullptr) != 0 || setgid(*setup.user) != 0 || setuid(*setup.user) != 0)) {
            fail(2);
        }
        if (setup.addressSpace != 0) {
            const rlimit limit{setup.addressSpace, setup.addressSpace};
            if (setrlimit(RLIMIT_AS, &limit) != 0) {
                fail(3);
            }
        }
        if (setup.fileSize != 0) {
            const rlimit limit{setup.fileSize, setup.fileSize};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                fail(4);
            }
        }
        if (setup.data != 0) {
            const rlimit limit{setup.data, setup.data};
            if (setrlimit(RLIMIT_DATA, &limit) != 0) {
                fail(7);
            }
        }
        for (const int fd : setup.closed) {
            if (close(fd) != 0) {
                fail(5);
            }
        }
        execv(exe.c_str(), argv.data());
        fail(6);
    }
    return pid;
}

ChildOutcome runWith(const ChildSetup& setup, const std::string& exe,
                     const std::vector<std::string>& args, const std::string& dir) {
    ChildOutcome outcome;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot make a pipe";
        return outcome;
    }
    const pid_t pid = startWith(setup, exe, args, dir, report[1]);
    close(report[1]);
    int words[2] = {0, 0};
    std::size_t got = 0;
    while (pid >= 0 && got < sizeof words) {
        const ssize_t n = read(report[0], reinterpret_cast<char*>(words) + got, sizeof words - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // the exec closed it: the tool runs
        }
        got += static_cast<std::size_t>(n);
    }
    close(report[0]);
    static_cast<Outcome&>(outcome) = finish(pid, exe, dir);
    if (got == sizeof words && words[0] >= 0 &&
        words[0] < static_cast<int>(std::size(kSetupSteps))) {
        outcome.setupFailure =
            std::string("cannot ") + kSetupSteps[words[0]] + ": " + std::strerror(words[1]);
    }
    return outcome;
}

// A scan file and a log path in a directory of their own.
struct Workspace {
    TemporaryDirectory dir;
    std::string scan = dir.path() + "/scan.bin";
    std::string log = dir.path() + "/measure.log";

    explicit Workspace(const std::string& bytes) { korvtest::writeFile(scan, bytes); }

    Outcome runTool(const std::string& exe) { return run(exe, {scan, log}, dir.path()); }
    std::string logText() const { return readFile(log); }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

// 11 lines of 11 points; record(x, y) with x = 100 point and y = 100 line.
template <class Record>
ScanFileSection grid(const std::string& name, Record record) {
    return ScanFileSection::grid(
        name, 11, 11, [&](int line, int point) { return record(100 * point, 100 * line); });
}

// The plane z = 1.5e6: centroid (500, 500, 1.5e6). Its centred moments Sxz,
// Syz and Sxy are exactly +0, so the normal (C02 / C22, C12 / C22, 1) of the
// z axis is (0, -0, 1): C12 is the negated +0 of its minor.
ScanFileSection flatSection() {
    return grid("flat", [](int x, int y) { return ScanFileRecord{x, y, 1500000, 100}; });
}

// The plane z = 2e6 + x / 2: normal (-0.5, -0, 1) scaled to unit length, once
// by the fit and once more by the patch constructor (whose length is then
// 0.9999999999999999); centroid (500, 500, 2000250).
ScanFileSection tiltedSection() {
    return grid("tilted", [](int x, int y) { return ScanFileRecord{x, y, 2000000 + x / 2, 100}; });
}

// The plane x = 3e6, spread in y and z: the x axis is dominant and the normal
// is (1, C10 / C00, C02 / C00) = (1, -0, 0).
ScanFileSection wallSection() {
    return grid("wall", [](int y, int z) { return ScanFileRecord{3000000, y, z, 100}; });
}

// z = 1000 +-121 in a checkerboard: 61 points up, 60 down, no tilt, so the
// plane is z = 1001 and the largest distance from it 122.
ScanFileSection checkerSection() {
    return grid("checker", [](int x, int y) {
        const int up = ((x + y) / 100) % 2 == 0 ? 121 : -121;
        return ScanFileRecord{x, y, 1000 + up, 100};
    });
}

ScanFileSection levelSection(int z) {
    return grid("level", [z](int x, int y) { return ScanFileRecord{x, y, z, 100}; });
}

// Every point dropped by the reader: the scan set has lines but no points.
ScanFileSection droppedSection() {
    return grid("dropped", [](int x, int y) { return ScanFileRecord{x, y, 0, 99 - x / 100}; });
}

// All integer points at distance 125 from the centre (750 of them), lines
// of 50, each line ending in one record the reader drops.
ScanFileSection latticeBall(int cx, int cy, int cz) {
    constexpr int kRadius = 125;
    std::vector<ScanFileRecord> points;
    for (int x = -kRadius; x <= kRadius; ++x) {
        for (int y = -kRadius; y <= kRadius; ++y) {
            const int rest = kRadius * kRadius - x * x - y * y;
            if (rest < 0) {
                continue;
            }
            const int z = static_cast<int>(std::lround(std::sqrt(rest)));
            if (z * z != rest) {
                continue;
            }
            points.push_back({cx + x, cy + y, cz + z, 100});
            if (z != 0) {
                points.push_back({cx + x, cy + y, cz - z, 100});
            }
        }
    }
    EXPECT_EQ(points.size(), 750u);
    ScanFileSection section;
    section.name = "ball";
    for (std::size_t first = 0; first < points.size(); first += 50) {
        ScanFileLine line(points.begin() + first, points.begin() + first + 50);
        line.push_back({0, 0, 0, 99});
        section.lines.push_back(line);
    }
    return section;
}

std::string scanFile(const std::vector<ScanFileSection>& sections) {
    ScanFileBuilder builder;
    for (const ScanFileSection& s : sections) {
        builder.section(s);
    }
    return builder.bytes();
}

std::string headerOnly() {
    return ScanFileBuilder().bytes();
}

// Console and log pieces.
const std::string kPatchStart =
    "   Creating a patch point for inspection...\n"
    "   Invoking the Patch algorithm on the scan data acquired above...\n";
const std::string kPlaneStart =
    "   Creating a Plane point for inspection...\n"
    "   Invoking the Plane algorithm on the scan data acquired above...\n";
const std::string kSphereStart =
    "   Creating a sphere point for inspection...\n"
    "   Invoking the sphere algorithm on the scan data acquired above...\n";
const std::string kFailed = "   Patch measurement failed.  No data?\n";

const std::string kFlatPoint = "<GeoPoint X=\"500\" Y=\"500\" Z=\"1.5e+06\"/>";
const std::string kFlatNormal = "<MathVector X=\"0\" Y=\"-0\" Z=\"1\"/>";
const std::string kTiltedPoint = "<GeoPoint X=\"500\" Y=\"500\" Z=\"2.00025e+06\"/>";
const std::string kTiltedNormal =
    "<MathVector X=\"-0.447213595499958\" Y=\"-0\" Z=\"0.894427190999916\"/>";
const std::string kWallPoint = "<GeoPoint X=\"3e+06\" Y=\"500\" Z=\"500\"/>";
const std::string kWallNormal = "<MathVector X=\"1\" Y=\"-0\" Z=\"0\"/>";
const std::string kCheckerPoint = "<GeoPoint X=\"500\" Y=\"500\" Z=\"1001\"/>";

std::string patchLines(const std::string& point, const std::string& normal) {
    return "   [Patch measurement] -\n      " + point + "\n      " + normal + "\n\n";
}
std::string planeLines(const std::string& point) {
    return "   [Plane measurement] -\n      " + point + "\n\n";
}
std::string sphereLines(const std::string& centre, const std::string& radius) {
    return "   [Sphere measurement] -\n      " + centre + "\n      " + radius + "\n";
}
std::string patchBlock(const std::string& point, const std::string& normal) {
    return "<FeatPatch>\n" + point + "\n" + normal +
           "\n<SearchRadius value=\"0\"/>\n</FeatPatch>\n\n";
}
std::string sphereBlock(const std::string& centre, const std::string& radius) {
    return "<FeatSphere>\n" + centre + "\n<SearchRadius value=\"0\"/>\n<Radius value=\"" + radius +
           "\"/>\n</FeatSphere>\n\n";
}

std::string ballPoint(const std::string& x, const std::string& y) {
    return "<GeoPoint X=\"" + x + "\" Y=\"" + y + "\" Z=\"5000\"/>";
}

struct Golden {
    const char* name;
    std::string tool;
    std::string scan;
    std::string out;
    std::string log;
};

std::vector<Golden> goldens() {
    // Angles: acos(0.894427190999916) = 26.5651 degrees, 90, and
    // 180 - 63.4349 = 116.565; their mean 77.71.
    const std::string tiltReport =
        "Angle_1_2 = 26.5651 degree\n"
        "Angle_1_3 = 90 degree\n"
        "Angle_2_3 = 116.565 degree\n"
        "\n"
        "Average = 77.71 degree\tMax = 116.565 degree\n";
    // Planes at 1.5e6, +1000 and +2500: 1000, 2500, 1500; mean 1666.67,
    // population sigma sqrt(3500000 / 9) times 3 = 1870.83.
    const std::string spanReport =
        "Dist_1_2 = 1000 microns\n"
        "Dist_1_3 = 2500 microns\n"
        "Dist_2_3 = 1500 microns\n"
        "\n"
        "Average = 1666.67 microns\t3-sigma = 1870.83 microns\tMax = 2500 microns\n";
    const std::string flatReport =
        "\nPlane_1 Max error = 0 microns\n"
        "\nPlane_2 Max error = 122 microns\n"
        "\nPlane_3 Max error = 0 microns\n";
    // Centres 3000, 4000 and 5000 apart: mean 4000, 3 sigma = 3 sqrt(2e6 / 3).
    const std::string ballReport =
        "Dist_1_2 = 3000 microns\n"
        "Dist_1_3 = 4000 microns\n"
        "Dist_2_3 = 5000 microns\n"
        "\n"
        "Average = 4000 microns\t3-sigma = 2449.49 microns\tMax = 5000 microns\n";
    const std::string ball1 = ballPoint("10000", "20000");
    const std::string ball2 = ballPoint("13000", "20000");
    const std::string ball3 = ballPoint("10000", "24000");
    const std::string level1 = "<GeoPoint X=\"500\" Y=\"500\" Z=\"1.5e+06\"/>";
    const std::string level2 = "<GeoPoint X=\"500\" Y=\"500\" Z=\"1.501e+06\"/>";
    const std::string level3 = "<GeoPoint X=\"500\" Y=\"500\" Z=\"1.5025e+06\"/>";
    return {
        {"tiltcheck", kTiltcheck, scanFile({flatSection(), tiltedSection(), wallSection()}),
         kPatchStart + patchLines(kFlatPoint, kFlatNormal) +
             patchLines(kTiltedPoint, kTiltedNormal) + patchLines(kWallPoint, kWallNormal) +
             tiltReport,
         patchBlock(kFlatPoint, kFlatNormal) + patchBlock(kTiltedPoint, kTiltedNormal) +
             patchBlock(kWallPoint, kWallNormal) + tiltReport},
        {"spancheck", kSpancheck,
         scanFile({levelSection(1500000), levelSection(1501000), levelSection(1502500)}),
         kPlaneStart + planeLines(level1) + planeLines(level2) + planeLines(level3) + spanReport,
         patchBlock(level1, kFlatNormal) + patchBlock(level2, kFlatNormal) +
             patchBlock(level3, kFlatNormal) + spanReport},
        {"flatcheck", kFlatcheck, scanFile({flatSection(), checkerSection(), wallSection()}),
         kPatchStart + patchLines(kFlatPoint, kFlatNormal) +
             patchLines(kCheckerPoint, kFlatNormal) + patchLines(kWallPoint, kWallNormal) +
             flatReport,
         patchBlock(kFlatPoint, kFlatNormal) + patchBlock(kCheckerPoint, kFlatNormal) +
             patchBlock(kWallPoint, kWallNormal) + flatReport},
        {"ballcheck", kBallcheck,
         scanFile({latticeBall(10000, 20000, 5000), latticeBall(13000, 20000, 5000),
                   latticeBall(10000, 24000, 5000)}),
         kSphereStart + sphereLines(ball1, "125") + sphereLines(ball2, "125") +
             sphereLines(ball3, "125") + ballReport,
         sphereBlock(ball1, "125") + sphereBlock(ball2, "125") + sphereBlock(ball3, "125") +
             ballReport},
    };
}

std::string transWhat(const std::string& name) {
    return "class KORV::ETKException\n\tclass KORV::ETransException\n\tclass KORV::" + name +
           "\n\t";
}

// What a tool prints on standard output when a toolkit exception whose what() is
// `what` ends it.
std::string toolkitFailure(const std::string& what) {
    return "*** A toolkit exception was thrown. ***\n   Error: " + what + "\n";
}

// The same when the scan file fails it with `name`.
std::string transFailure(const std::string& name) { return toolkitFailure(transWhat(name)); }

TEST(ToolRun, GoldenConsoleAndLog) {
    for (const Golden& g : goldens()) {
        Workspace w(g.scan);
        const Outcome outcome = w.runTool(g.tool);
        EXPECT_EQ(outcome.status, 0) << g.name;
        EXPECT_EQ(outcome.out, g.out) << g.name;
        EXPECT_EQ(outcome.err, "") << g.name;
        EXPECT_EQ(w.logText(), g.log) << g.name;
    }
}

// The line of a report that starts with `head`, or "" when there is none.
std::string reportLine(const std::string& out, const std::string& head) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(head, 0) == 0) {
            return line;
        }
    }
    return "";
}

TEST(ToolRun, SpikeBeyondTheBandNeverTiltsAPatch) {
    // Two flat 21 x 21 patches 1000 apart, the second with one record raised
    // by the spike; the plane threshold is 500, its band 1500.
    auto flat = [](const std::string& name, int z, int spike) {
        return ScanFileSection::grid(name, 21, 21, [=](int line, int point) {
            const bool raised = line == 4 && point == 15;  // off the centre, so it tilts
            return ScanFileRecord{100 * point, 100 * line, z + (raised ? spike : 0), 100};
        });
    };
    const int spikes[] = {2000, 3000, 5000};
    for (int spike : spikes) {
        Workspace w(scanFile({flat("first", 1500000, 0), flat("second", 1501000, spike)}));
        struct Check {
            const std::string& tool;
            const char* head;
            const char* line;
        };
        const Check checks[] = {
            {kTiltcheck, "Angle_1_2", "Angle_1_2 = 0 degree"},
            {kFlatcheck, "Plane_2", "Plane_2 Max error = 0 microns"},
            {kSpancheck, "Dist_1_2", "Dist_1_2 = 1000 microns"},
        };
        for (const Check& c : checks) {
            const Outcome outcome = w.runTool(c.tool);
            EXPECT_EQ(outcome.status, 0) << c.tool << " " << spike;
            EXPECT_EQ(reportLine(outcome.out, c.head), c.line) << c.tool << " " << spike;
        }
    }
}

TEST(ToolRun, ExtraArgumentsAreIgnored) {
    const Golden g = goldens()[0];
    Workspace w(g.scan);
    const Outcome outcome = run(g.tool, {w.scan, w.log, "extra", "-v"}, w.dir.path());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, g.out);
    EXPECT_EQ(w.logText(), g.log);
}

TEST(ToolRun, ExistingLogIsEmptiedFirst) {
    const Golden g = goldens()[2];
    Workspace w(g.scan);
    korvtest::writeFile(w.log, std::string(10000, 'x'));
    EXPECT_EQ(w.runTool(g.tool).status, 0);
    EXPECT_EQ(w.logText(), g.log);
}

// The line on the error stream of a log that could not be written.
std::string logLost(const std::string& log, int error) {
    return "Error: the log file \"" + log + "\" could not be written: " + std::strerror(error) +
           "\n";
}

// The line on the error stream of a scan file that could not be opened or read.
std::string scanLost(const std::string& scan, const char* step, const std::string& reason) {
    return "Error: the scan file \"" + scan + "\" could not be " + step + ": " + reason + "\n";
}

TEST(ToolRun, ALogThatCannotBeOpenedOrWrittenKeepsTheRunAndSaysWhy) {
    const Golden g = goldens()[3];
    Workspace w(g.scan);
    const std::string missing = w.dir.path() + "/no-such-folder/measure.log";
    const std::string openFailed = transFailure("ETransFileOpenFailed");
    struct Case {
        const char* what;
        std::string log;
        std::string scan;
        int status;
        std::string out;
        int error;
    };
    const Case cases[] = {
        {"a full device", "/dev/full", w.scan, 0, g.out, ENOSPC},
        {"a folder", w.dir.path(), w.scan, 0, g.out, EISDIR},
        {"in a missing folder", missing, w.scan, 0, g.out, ENOENT},
        {"in a missing folder, the scan file missing too", missing, w.dir.path() + "/missing.scan",
         1, openFailed, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = run(g.tool, {c.scan, c.log}, w.dir.path());
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        const std::string scanLine =
            c.status == 1 ? scanLost(c.scan, "opened", std::strerror(ENOENT)) : "";
        EXPECT_EQ(outcome.err, scanLine + logLost(c.log, c.error));
    }
    EXPECT_FALSE(fs::exists(missing));
}

// Whether two long texts are the same; else their sizes and where they part.
::testing::AssertionResult sameBytes(const std::string& a, const std::string& b) {
    if (a == b) {
        return ::testing::AssertionSuccess();
    }
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size()
                                         << ", first difference at byte " << at;
}

// The line on the error stream of a console that could not be written.
std::string consoleLost(int error) {
    return std::string("Error: the console could not be written: ") + std::strerror(error) + "\n";
}

// 120 level patches: tiltcheck's report has 7140 pair lines (more than a
// pipe holds), on the console and in the log.
std::string manyPatches() {
    std::vector<ScanFileSection> sections;
    for (int k = 0; k < 120; ++k) {
        sections.push_back(levelSection(1500000 + 1000 * k));
    }
    return scanFile(sections);
}

// Reads `bytes` bytes of what comes through `fd` (or less when it ends), then
// closes it: a reader that leaves early. Retries while no writer has come yet
// (a FIFO opened without blocking reads its end meanwhile); gives up after
// the run time-out.
std::thread readThenLeave(int fd, std::size_t bytes) {
    return std::thread([fd, bytes] {
        const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
        std::size_t got = 0;
        char buffer[64];
        while (got < bytes && std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = read(fd, buffer, std::min(sizeof buffer, bytes - got));
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n == 0 || errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else if (errno != EINTR) {
                break;
            }
        }
        close(fd);
    });
}

TEST(ToolRun, AConsoleThatCannotBeWrittenIsSaidAndTheStatusIsOne) {
    Workspace w(manyPatches());
    const Outcome whole = w.runTool(kTiltcheck);
    ASSERT_EQ(whole.status, 0);
    ASSERT_GT(whole.out.size(), 100000u);
    const std::string wholeLog = w.logText();
    enum class Console { closed, full, pipeLeft, pastTheSizeLimit, closedWithTheErrors };
    struct Case {
        const char* what;
        Console console;
        int error;
    };
    const Case cases[] = {
        {"closed (>&-)", Console::closed, EBADF},
        {"a full device", Console::full, ENOSPC},
        {"a pipe whose reader leaves", Console::pipeLeft, EPIPE},
        {"a file past the size limit (ulimit -f)", Console::pastTheSizeLimit, EFBIG},
        {"closed, the error stream too", Console::closedWithTheErrors, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildSetup setup;
        std::string log = w.log;
        std::thread reader;
        switch (c.console) {
            case Console::closed:
                setup.closed = {1};
                break;
            case Console::closedWithTheErrors:
                setup.closed = {1, 2};
                break;
            case Console::full:
                setup.stdoutPath = "/dev/full";
                break;
            case Console::pipeLeft: {
                int ends[2];
                ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
                setup.stdoutFd = ends[1];
                reader = readThenLeave(ends[0], 100);
                break;
            }
            case Console::pastTheSizeLimit:
                setup.fileSize = 20000;
                log = "/dev/null";  // not a regular file: no limit
                break;
        }
        const ChildOutcome outcome = runWith(setup, kTiltcheck, {w.scan, log}, w.dir.path());
        if (setup.stdoutFd >= 0) {
            close(setup.stdoutFd);
        }
        if (reader.joinable()) {
            reader.join();
        }
        ASSERT_EQ(outcome.setupFailure, "");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.error != 0 ? consoleLost(c.error) : "");
        if (c.console == Console::pastTheSizeLimit) {
            EXPECT_TRUE(sameBytes(outcome.out, whole.out.substr(0, 20000)));
        } else {
            EXPECT_TRUE(sameBytes(w.logText(), wholeLog)) << "the log is whole, and only the log";
        }
    }
}

TEST(ToolRun, NoLogWriteEndsTheRunByASignal) {
    Workspace w(manyPatches());
    const Outcome whole = w.runTool(kTiltcheck);
    ASSERT_EQ(whole.status, 0);
    const std::string wholeLog = w.logText();
    ASSERT_GT(wholeLog.size(), 100000u);
    {
        SCOPED_TRACE("a FIFO log whose reader leaves after 100 bytes");
        const std::string fifo = w.dir.path() + "/measure.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(readEnd, 0);
        std::thread reader = readThenLeave(readEnd, 100);
        const ChildOutcome outcome = runWith(ChildSetup(), kTiltcheck, {w.scan, fifo}, w.dir.path());
        reader.join();
        ASSERT_EQ(outcome.setupFailure, "");
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(sameBytes(outcome.out, whole.out));
        EXPECT_EQ(outcome.err, logLost(fifo, EPIPE));
    }
    {
        SCOPED_TRACE("a log past the size limit (ulimit -f)");
        ChildSetup setup;
        setup.fileSize = 1024;
        setup.stdoutPath = "/dev/null";
        const ChildOutcome outcome = runWith(setup, kTiltcheck, {w.scan, w.log}, w.dir.path());
        ASSERT_EQ(outcome.setupFailure, "");
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, logLost(w.log, EFBIG));
        EXPECT_TRUE(sameBytes(w.logText(), wholeLog.substr(0, 1024)));
    }
}

TEST(ToolRun, ALogInAReadOnlyFolderKeepsTheRunAndSaysWhy) {
    const Golden g = goldens()[0];
    if (geteuid() != 0) {
        Workspace w(g.scan);
        const std::string folder = w.dir.path() + "/read-only";
        ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
        const std::string log = folder + "/measure.log";
        const Outcome outcome = run(g.tool, {w.scan, log}, w.dir.path());
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, g.out);
        EXPECT_EQ(outcome.err, logLost(log, EACCES));
        EXPECT_FALSE(fs::exists(log));
        return;
    }
    // Root writes into a read-only folder all the same: the tool runs as the
    // unprivileged user "nobody". The checkout and the temporary directory
    // may lie where nobody cannot enter, so the tool and the scan file are
    // copied into a folder of /tmp that everyone may enter and read.
    const TemporaryDirectory shared("/tmp");
    ASSERT_EQ(chmod(shared.path().c_str(), 0755), 0);
    const std::string tool = shared.path() + "/" + fs::path(g.tool).filename().string();
    fs::copy_file(g.tool, tool);
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    const std::string scan = shared.path() + "/scan.bin";
    korvtest::writeFile(scan, g.scan);
    ASSERT_EQ(chmod(scan.c_str(), 0644), 0);
    const std::string folder = shared.path() + "/read-only";
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    const std::string log = folder + "/measure.log";
    ChildSetup setup;
    setup.user = 65534;
    const ChildOutcome outcome = runWith(setup, tool, {scan, log}, shared.path());
    if (!outcome.setupFailure.empty()) {
        GTEST_SKIP() << "running as root, and the tool cannot be run as the user nobody ("
                     << outcome.setupFailure
                     << "), for whom a read-only folder would be read-only";
    }
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, g.out);
    EXPECT_EQ(outcome.err, logLost(log, EACCES));
    EXPECT_FALSE(fs::exists(log));
}

TEST(ToolRun, ALogThatCannotBeEmptiedKeepsItsContentsAndGetsNothing) {
    // A memory file sealed against shrinking opens for writing but cannot be
    // emptied: the run goes on without the log, whose old contents stay whole.
    const int fd = memfd_create("old-log", MFD_ALLOW_SEALING);  // inherited by the tool
    ASSERT_GE(fd, 0);
    const std::string old(3000, 'o');
    ASSERT_EQ(write(fd, old.data(), old.size()), static_cast<ssize_t>(old.size()));
    ASSERT_EQ(fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK), 0);
    const Golden g = goldens()[0];
    Workspace w(g.scan);
    const std::string log = "/proc/self/fd/" + std::to_string(fd);
    const Outcome outcome = run(g.tool, {w.scan, log}, w.dir.path());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, g.out);
    EXPECT_EQ(outcome.err, logLost(log, EPERM));
    std::string after(old.size() + 100, '\0');
    const ssize_t read = pread(fd, &after[0], after.size(), 0);
    close(fd);
    ASSERT_GE(read, 0);
    after.resize(static_cast<std::size_t>(read));
    EXPECT_EQ(after, old);
}

TEST(ToolRun, FifoLogWithoutAReaderIsALogThatCannotBeOpened) {
    // Opening it for writing would wait for a reader for ever; the tools go
    // on without the log, also when the scan file is missing.
    const Golden g = goldens()[0];
    Workspace w(g.scan);
    const std::string fifo = w.dir.path() + "/measure.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Outcome outcome = run(g.tool, {w.scan, fifo}, w.dir.path());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, g.out);
    outcome = run(g.tool, {w.dir.path() + "/missing.scan", fifo}, w.dir.path());
    EXPECT_EQ(outcome.status, 1);
}

TEST(ToolRun, TooFewArgumentsPrintUsage) {
    const char* usage[] = {
        "Usage: tiltcheck.exe  scanFileName  logFileName\n",
        "Usage: spancheck.exe  scanFileName  logFileName\n",
        "Usage: flatcheck.exe  scanFileName  logFileName\n",
        "Usage: ballcheck.exe  scanFileName  logFileName\n",
    };
    for (int t = 0; t < 4; ++t) {
        const std::vector<std::vector<std::string>> argumentLists = {{}, {"only-scan.bin"}};
        for (const auto& args : argumentLists) {
            TemporaryDirectory dir;
            const Outcome outcome = run(kTools[t], args, dir.path());
            EXPECT_EQ(outcome.status, 255) << kTools[t];  // -1 as the shell sees it
            EXPECT_EQ(outcome.err, usage[t]);
            EXPECT_EQ(outcome.out, "");
            EXPECT_TRUE(fs::is_empty(dir.path())) << "no log is made";
        }
    }
}

TEST(ToolRun, AScanFileThatCannotBeOpenedIsNamedWithTheReason) {
    TemporaryDirectory dir;
    const std::string fifo = dir.path() + "/scan.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string plain = dir.path() + "/plain.bin";
    korvtest::writeFile(plain, headerOnly());
    struct Case {
        const char* what;
        std::string scan;
        std::string reason;
    };
    const Case cases[] = {
        {"missing", dir.path() + "/missing.bin", std::strerror(ENOENT)},
        {"a folder", dir.path(), std::strerror(EISDIR)},
        {"below a file", plain + "/scan.bin", std::strerror(ENOTDIR)},
        {"a FIFO", fifo, "not a regular file"},
    };
    const std::string out = transFailure("ETransFileOpenFailed");
    for (const std::string& tool : kTools) {
        for (const Case& c : cases) {
            SCOPED_TRACE(tool + ": " + c.what);
            const Outcome outcome = run(tool, {c.scan, dir.path() + "/measure.log"}, dir.path());
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.out, out) << "the console keeps its two lines";
            EXPECT_EQ(outcome.err, scanLost(c.scan, "opened", c.reason));
        }
    }
}

// A name with control bytes reaches the error stream as the cell's log
// writes it, each control byte as \xhh: it cannot retitle or clear a
// terminal, nor split its line in two. Other bytes (UTF-8 too) stay.
TEST(ToolRun, NamesOnTheErrorStreamShowTheirControlBytesAsTheLogDoes) {
    TemporaryDirectory dir;
    korvtest::writeFile(dir.path() + "/scan.bin", headerOnly());
    struct Case {
        const char* what;
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"a terminal's title and a cleared screen", "\x1b]0;owned\a\x1b[2J",
         "\\x1b]0;owned\\x07\\x1b[2J"},
        {"a newline and a forged line", "x\nError: forged", "x\\x0aError: forged"},
        {"CR, tab, backspace, DEL and 0x1f", "a\rb\tc\bd\x7f\x1f", "a\\x0db\\x09c\\x08d\\x7f\\x1f"},
        {"UTF-8 and printable bytes kept", "m\xc3\xa4\xc3\x9f \"\\~", "m\xc3\xa4\xc3\x9f \"\\~"},
    };
    const std::string folder = dir.path() + "/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A scan file that does not exist.
        const Outcome scan = run(kFlatcheck, {folder + c.name, folder + "measure.log"}, dir.path());
        EXPECT_EQ(scan.status, 1);
        EXPECT_EQ(scan.err, scanLost(folder + c.shown, "opened", std::strerror(ENOENT)));
        // A log in a folder that does not exist.
        const Outcome log =
            run(kBallcheck, {folder + "scan.bin", folder + c.name + "/measure.log"}, dir.path());
        EXPECT_EQ(log.status, 0);
        EXPECT_EQ(log.err, logLost(folder + c.shown + "/measure.log", ENOENT));
    }
}

TEST(ToolRun, UnreadableScanFilesEndWithStatusOne) {
    ScanFileBuilder truncatedHeader;
    truncatedHeader.section(flatSection()).sectionHeader(11, 11, "cut");
    const std::string cutHeader = truncatedHeader.bytes();
    const std::string cutBlock = scanFile({flatSection(), wallSection()});
    struct Case {
        const char* name;
        std::string bytes;
        bool missing;
        std::string what;
    };
    const Case cases[] = {
        {"missing file", "", true, transWhat("ETransFileOpenFailed")},
        {"empty file", "", false, transWhat("ETransReadHeaderFailed")},
        {"short header", std::string(255, 'h'), false, transWhat("ETransReadHeaderFailed")},
        // A whole section, then a section header cut after 40 of its 84 bytes.
        {"cut section header", cutHeader.substr(0, cutHeader.size() - 44), false,
         transWhat("ETransReadScanSectionFailed")},
        // The last line block one byte short.
        {"cut line block", cutBlock.substr(0, cutBlock.size() - 1), false,
         transWhat("ETransReadScanSectionFailed")},
    };
    for (const Case& c : cases) {
        for (const std::string& tool : kTools) {
            Workspace w(c.bytes);
            if (c.missing) {
                fs::remove(w.scan);
            }
            korvtest::writeFile(w.log, std::string(5000, 'x'));  // an old log goes all the same
            const Outcome outcome = w.runTool(tool);
            EXPECT_EQ(outcome.status, 1) << c.name << " " << tool;
            EXPECT_EQ(outcome.out, toolkitFailure(c.what))
                << c.name << " " << tool;
            // What the system said of the file, where it said anything.
            EXPECT_EQ(outcome.err, c.missing ? scanLost(w.scan, "opened", std::strerror(ENOENT))
                                             : "")
                << c.name << " " << tool;
            EXPECT_TRUE(fs::exists(w.log)) << c.name;
            EXPECT_EQ(w.logText(), "") << c.name;
        }
    }
}

TEST(ToolRun, AScanFileCutWhileAToolReadsItFailsTheReadOrWasReadWhole) {
    // Six tilted patches of 300 lines of 1000 records (29 MB), cut by another
    // process (this one) at several moments after the tool started: inside
    // the third section's lines, or 100 bytes short, in the last page. The
    // tool either read the file before the cut (the report of the whole file)
    // or fails the read; it is never ended by a signal, and never reports
    // records the file no longer held.
    ScanFileBuilder builder;
    for (int s = 0; s < 6; ++s) {
        korvtest::PlanePatch patch;
        patch.z0 = 1000.0 * s;
        patch.slopeX = 0.002 * s;
        patch.numLines = 300;
        patch.pointsPerLine = 1000;
        patch.noise = 2.0;
        patch.seed = 70 + s;
        builder.section(korvtest::planeSection("cut", patch));
    }
    const std::string bytes = builder.bytes();
    const std::size_t section = 84 + 300 * 1000 * 16;
    const std::size_t cuts[] = {256 + 2 * section + 84 + 150 * 16000 + 8, bytes.size() - 100};
    const std::string failed = transFailure("ETransReadScanSectionFailed");
    const int delaysMs[] = {0, 2, 5, 10, 20, 40};
    for (const std::string& tool : {kFlatcheck, kBallcheck}) {
        Workspace w(bytes);
        const Outcome whole = w.runTool(tool);
        ASSERT_EQ(whole.status, 0) << tool;
        const std::string wholeLog = w.logText();
        for (const std::size_t cut : cuts) {
            for (const int delay : delaysMs) {
                SCOPED_TRACE(tool + " cut at " + std::to_string(cut) + " after " +
                             std::to_string(delay) + " ms");
                korvtest::writeFile(w.scan, bytes);
                const pid_t pid = start(tool, {w.scan, w.log}, w.dir.path());
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                ASSERT_EQ(::truncate(w.scan.c_str(), off_t(cut)), 0);
                const Outcome outcome = finish(pid, tool, w.dir.path());
                if (outcome.status == 0) {
                    EXPECT_EQ(outcome.out, whole.out);
                    EXPECT_EQ(w.logText(), wholeLog);
                } else {
                    EXPECT_EQ(outcome.status, 1);
                    EXPECT_EQ(outcome.out, failed);
                    EXPECT_EQ(w.logText(), "");
                }
            }
        }
    }
}

// Scan files of one size and layout whose reports differ: `sections` planes,
// or ball caps, of `lines` lines of 1000 records, with the noise of another
// seed.
std::string sameSizeScan(bool balls, std::uint64_t seed, int sections = 6, int lines = 200) {
    ScanFileBuilder builder;
    for (int s = 0; s < sections; ++s) {
        if (balls) {
            korvtest::BallCap cap;
            cap.centreX = 50000.0 * s;
            cap.radius = 20000.0;
            cap.numLines = lines;
            cap.pointsPerLine = 1000;
            cap.spacing = 20.0;
            cap.noise = 40.0;
            cap.seed = seed + static_cast<std::uint64_t>(s);
            builder.section(korvtest::ballSection("ball", cap));
        } else {
            korvtest::PlanePatch patch;
            patch.z0 = 1000.0 * s;
            patch.slopeX = 0.002 * s;
            patch.numLines = lines;
            patch.pointsPerLine = 1000;
            patch.noise = 400.0;
            patch.seed = seed + static_cast<std::uint64_t>(s);
            builder.section(korvtest::planeSection("race", patch));
        }
    }
    return builder.bytes();
}

// Whether `pid` has the file `path` open.
bool hasOpen(pid_t pid, const std::string& path) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry.path(), unreadable) == path) {
            return true;
        }
    }
    return false;
}

// What a wait for the tool `pid` to have the scan file open saw: the file
// open, the tool ended first (a run that read the whole file before a look
// came), or neither within the time-out.
enum class OpenSeen { open, ended, never };

OpenSeen waitForOpenOrEnd(pid_t pid, const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    while (!hasOpen(pid, path)) {
        siginfo_t ended {};
        if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0) {
            return OpenSeen::ended;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return OpenSeen::never;
        }
        std::this_thread::yield();
    }
    return OpenSeen::open;
}

// Waits until the tool `pid` has the scan file `path` open; false when it
// ended first, or did not open it within the time-out.
bool waitForOpen(pid_t pid, const std::string& path) {
    return waitForOpenOrEnd(pid, path) == OpenSeen::open;
}

// The user a run of the tools is made as, beside the scan file's owner: one
// who does not own it (nobody), where this process is root.
constexpr uid_t kNobody = 65534;

// A scan file of this process's user (mode 0644) and the four tools in a
// folder of /tmp that everyone may enter, and a folder for the log that
// everyone may write: the checkout and the temporary directory may lie where
// another user cannot enter. A run is made as the file's owner or, where
// this process is root, as the user nobody.
struct SharedWorkspace {
    TemporaryDirectory dir{"/tmp"};
    std::string scan = dir.path() + "/scan.bin";
    std::string logs = dir.path() + "/logs";
    std::string log = logs + "/measure.log";

    SharedWorkspace() {
        EXPECT_EQ(chmod(dir.path().c_str(), 0755), 0);
        EXPECT_EQ(mkdir(logs.c_str(), 0777), 0);
        EXPECT_EQ(chmod(logs.c_str(), 0777), 0);
        for (const std::string& built : kTools) {
            const std::string copy = tool(built);
            fs::copy_file(built, copy);
            EXPECT_EQ(chmod(copy.c_str(), 0755), 0);
        }
    }
    void write(const std::string& bytes) {
        korvtest::writeFile(scan, bytes);
        EXPECT_EQ(chmod(scan.c_str(), 0644), 0);
    }
    // The copy of a built tool.
    std::string tool(const std::string& built) const {
        return dir.path() + "/" + fs::path(built).filename().string();
    }
    // The set-up of a run as the owner or not; the log of an earlier run,
    // perhaps another user's, goes first.
    ChildSetup as(bool owner) const {
        fs::remove(log);
        ChildSetup setup;
        if (!owner) {
            setup.user = kNobody;
        }
        return setup;
    }
    std::string logText() const { return readFile(log); }
};

// Why runs as a user who does not own the scan file cannot be made here;
// empty when they can.
std::string noOtherUser(SharedWorkspace& w) {
    if (geteuid() != 0) {
        return "only root can run the tools as a user who does not own the scan file";
    }
    w.write(headerOnly());
    const ChildOutcome probe =
        runWith(w.as(false), w.tool(kFlatcheck), {w.scan, w.log}, w.dir.path());
    return probe.setupFailure.empty() ? "" : "the tool cannot be run as nobody: " +
                                                 probe.setupFailure;
}

// A scan file that another process holds open for writing, or mapped shared
// and writable, and does not write is measured as any other, for its owner
// and for every other user alike.
TEST(ToolRun, AScanFileHeldOpenForWritingButNotWrittenIsMeasuredForEveryUser) {
    SharedWorkspace w;
    const std::string otherUser = noOtherUser(w);
    for (const bool owner : {true, false}) {
        if (!owner && !otherUser.empty()) {
            std::cout << "not as another user: " << otherUser << std::endl;
            continue;
        }
        for (const OtherWriter::Hold hold :
             {OtherWriter::Hold::kOpenForWriting, OtherWriter::Hold::kMappedWritable}) {
            for (const Golden& g : goldens()) {
                SCOPED_TRACE(std::string(owner ? "the owner, " : "another user, ") +
                             (hold == OtherWriter::Hold::kOpenForWriting ? "held open"
                                                                         : "held mapped") +
                             ", " + g.tool);
                w.write(g.scan);
                const OtherWriter holder(w.scan, hold);
                const ChildOutcome outcome =
                    runWith(w.as(owner), w.tool(g.tool), {w.scan, w.log}, w.dir.path());
                EXPECT_EQ(outcome.setupFailure, "");
                EXPECT_EQ(outcome.status, 0);
                EXPECT_EQ(outcome.out, g.out);
                EXPECT_EQ(outcome.err, "");
                EXPECT_EQ(w.logText(), g.log);
            }
        }
    }
}

// A tool stopped while it reads (Ctrl-Z) holds no writer up: another
// process's open for writing, blocking or not, returns at once and is never
// refused. Nothing was written, so the tool, let go on, measures the file.
TEST(ToolRun, AToolStoppedWhileItReadsHoldsNoWriterUp) {
    Workspace w(korvtest::benchmarkPlaneFile());
    const Outcome whole = w.runTool(kFlatcheck);
    ASSERT_EQ(whole.status, 0);
    for (const int flags : {O_WRONLY, O_WRONLY | O_NONBLOCK}) {
        SCOPED_TRACE((flags & O_NONBLOCK) != 0 ? "O_NONBLOCK" : "blocking");
        const pid_t pid = start(kFlatcheck, {w.scan, w.log}, w.dir.path());
        ASSERT_TRUE(waitForOpen(pid, w.scan)) << "the tool never had the scan file open";
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
        int wstatus = 0;
        ASSERT_EQ(waitpid(pid, &wstatus, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(wstatus)) << "the tool ended before it could be stopped";
        int error = 0;
        const double seconds = korvtest::otherProcessOpenSeconds(w.scan, flags, &error);
        ASSERT_EQ(kill(pid, SIGCONT), 0);
        EXPECT_GE(seconds, 0.0) << "the writer's open was refused: " << std::strerror(error);
        EXPECT_LT(seconds, 1.0) << "the writer waited for the stopped tool";
        const Outcome outcome = finish(pid, kFlatcheck, w.dir.path());
        EXPECT_EQ(outcome.status, 0);
        EXPECT_TRUE(sameBytes(outcome.out, whole.out));
        EXPECT_EQ(outcome.err, "");
    }
}

// How a writer puts a second file over the scan in place: one write call
// (and its times put back, as `cp -p` or `rsync -t --inplace` do), or through
// a shared mapping it makes.
enum class InPlace { writeCall, mapping };

void writeInPlace(InPlace how, const std::string& path, const std::string& bytes,
                  const struct stat& times) {
    if (how == InPlace::mapping) {
        korvtest::SharedMapping(path).copyIn(bytes);
        return;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(close(fd), 0);
    const timespec put[2] = {times.st_atim, times.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), put, 0), 0);
}

TEST(ToolRun, AScanFileRewrittenInPlaceWhileAToolReadsItIsNeverReportedMixed) {
    // While the tool reads the first file, this process writes the second over
    // it (same size), starting after the tool's open at a random moment of
    // the time a whole run takes. Every run ends with the first file's
    // report, the second's, or the read failure: never a report of neither,
    // for the file's owner and for another user alike.
    // Races per case: the sanitizers' tools run several times slower, and there
    // a few races per case find what they look for (the memory of the read
    // failure's paths) within the test's time-out on two loaded cores.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kRaces = 5;
#else
    constexpr int kRaces = 20;
#endif
    const std::string failed = transFailure("ETransReadScanSectionFailed");
    SharedWorkspace w;
    const std::string otherUser = noOtherUser(w);
    const std::string changed = scanLost(w.scan, "read", "it changed while it was read");
    for (const bool balls : {false, true}) {
        const std::string tool = w.tool(balls ? kBallcheck : kFlatcheck);
        const std::string first = sameSizeScan(balls, 100, 6, 80);
        const std::string second = sameSizeScan(balls, 900, 6, 80);
        ASSERT_EQ(first.size(), second.size());
        w.write(second);
        const ChildOutcome two = runWith(w.as(true), tool, {w.scan, w.log}, w.dir.path());
        const std::string twoLog = w.logText();
        w.write(first);
        const auto started = std::chrono::steady_clock::now();
        const ChildOutcome one = runWith(w.as(true), tool, {w.scan, w.log}, w.dir.path());
        const auto runTime = std::chrono::steady_clock::now() - started;
        const std::string oneLog = w.logText();
        ASSERT_EQ(one.status, 0) << tool;
        ASSERT_EQ(two.status, 0) << tool;
        ASSERT_NE(one.out, two.out) << tool << ": the two files must give two reports";
        struct stat times {};
        ASSERT_EQ(stat(w.scan.c_str(), &times), 0);
        std::mt19937 random(balls ? 4501 : 4500);
        std::uniform_int_distribution<long long> delays(
            0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count());
        for (const bool owner : {true, false}) {
            if (!owner && !otherUser.empty()) {
                std::cout << "not as another user: " << otherUser << std::endl;
                continue;
            }
            for (const InPlace how : {InPlace::writeCall, InPlace::mapping}) {
                int seenFirst = 0, seenSecond = 0, seenFailed = 0;
                const std::string what = tool + (owner ? ", the owner" : ", another user") +
                                         (how == InPlace::mapping ? ", a mapping" : ", a write");
                for (int race = 0; race < kRaces; ++race) {
                    SCOPED_TRACE(what + ", race " + std::to_string(race));
                    writeInPlace(InPlace::writeCall, w.scan, first, times);
                    const std::chrono::microseconds delay(delays(random));
                    int report[2];
                    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
                    const pid_t pid =
                        startWith(w.as(owner), tool, {w.scan, w.log}, w.dir.path(), report[1]);
                    close(report[1]);
                    close(report[0]);
                    // A tool that read the whole file before a look saw it open
                    // is a race the write comes after: its report is the first.
                    ASSERT_NE(waitForOpenOrEnd(pid, w.scan), OpenSeen::never)
                        << "the tool neither opened the scan nor ended";
                    std::this_thread::sleep_for(delay);
                    writeInPlace(how, w.scan, second, times);
                    const Outcome outcome = finish(pid, tool, w.dir.path());
                    if (outcome.status == 0 && outcome.out == one.out) {
                        ++seenFirst;
                        EXPECT_TRUE(sameBytes(w.logText(), oneLog));
                    } else if (outcome.status == 0 && outcome.out == two.out) {
                        ++seenSecond;
                        EXPECT_TRUE(sameBytes(w.logText(), twoLog));
                    } else {
                        ++seenFailed;
                        EXPECT_EQ(outcome.status, 1);
                        EXPECT_EQ(outcome.out, failed);
                        EXPECT_EQ(outcome.err, changed);
                        EXPECT_EQ(w.logText(), "");
                    }
                }
                std::cout << what << ": " << seenFirst << " first, " << seenSecond
                          << " second, " << seenFailed << " failed of " << kRaces << std::endl;
            }
        }
    }
}

// Whether `out` is what a run prints that the standard clause ended for want
// of memory: the beginning of the whole run's output, up to a line end, then
// the clause's two lines.
bool endsShortOfMemory(const std::string& out, const std::string& whole) {
    const std::string failure =
        "*** A standard exception was thrown. ***\n   Error: bad allocation\n";
    if (out.size() < failure.size() ||
        out.compare(out.size() - failure.size(), failure.size(), failure) != 0) {
        return false;
    }
    const std::string before = out.substr(0, out.size() - failure.size());
    return whole.compare(0, before.size(), before) == 0 &&
           (before.empty() || before.back() == '\n');
}

TEST(ToolRun, UnderAnAddressSpaceLimitEveryRunEndsTheSameWay) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow "
                    "memory: no limit of the address space can be tested here";
#endif
    // The 4-million-record file of the tool benchmarks (64 MB).
    Workspace w(korvtest::benchmarkPlaneFile());
    const Outcome whole = w.runTool(kFlatcheck);
    ASSERT_EQ(whole.status, 0);
    auto runUnder = [&](rlim_t kilobytes, bool pinned) {
        fs::remove(w.log);  // the same start for every run: no old log to empty
        ChildSetup setup;
        setup.addressSpace = kilobytes * 1024;
        setup.pinned = pinned;
        return runWith(setup, kFlatcheck, {w.scan, w.log}, w.dir.path());
    };
    // Within 400000 KB (ulimit -v 400000) the file is measured whole, every
    // time, on every core and on one.
    for (const bool pinned : {false, true}) {
        for (int i = 0; i < (pinned ? 3 : 8); ++i) {
            SCOPED_TRACE(std::string(pinned ? "pinned, run " : "all cores, run ") +
                         std::to_string(i));
            const Outcome outcome = runUnder(400000, pinned);
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(outcome.out, whole.out);
            EXPECT_EQ(outcome.err, "");
        }
    }
    // Under tighter limits every run on all cores ends as the first did: the
    // whole run, or the features that fitted and the standard clause's
    // allocation failure.
    for (const rlim_t kilobytes : {50000, 65000, 200000, 300000}) {
        SCOPED_TRACE(std::to_string(kilobytes) + " KB");
        const Outcome first = runUnder(kilobytes, false);
        if (first.status == 0) {
            EXPECT_EQ(first.out, whole.out);
        } else {
            EXPECT_EQ(first.status, 1);
            EXPECT_TRUE(endsShortOfMemory(first.out, whole.out)) << first.out;
        }
        for (int i = 0; i < 3; ++i) {
            const Outcome again = runUnder(kilobytes, false);
            EXPECT_EQ(again.status, first.status);
            EXPECT_EQ(again.out, first.out);
        }
    }
}

// Which limit a run is under.
enum class Limit { addressSpace, data };

// A run of `tool` on the workspace's files under `kilobytes` of `limit`, on
// one core or on all, with an old log of 1 MB to empty or none.
ChildOutcome runUnder(Workspace& w, const std::string& tool, Limit limit, rlim_t kilobytes,
                      bool pinned, bool oldLog) {
    if (oldLog) {
        korvtest::writeFile(w.log, std::string(1 << 20, 'o'));
    } else {
        fs::remove(w.log);
    }
    ChildSetup setup;
    (limit == Limit::data ? setup.data : setup.addressSpace) = kilobytes * 1024;
    setup.pinned = pinned;
    ChildOutcome outcome = runWith(setup, tool, {w.scan, w.log}, w.dir.path());
    EXPECT_EQ(outcome.setupFailure, "");
    return outcome;
}

// The least limit at which a run on one core gives the whole report, found
// to `step` KB between `fails` KB (no run fits) and `fits` KB (every run
// fits); `fails` becomes the greatest limit found at which it does not.
rlim_t leastLimitThatFits(Workspace& w, const std::string& tool, Limit limit, rlim_t& fails,
                          rlim_t fits, rlim_t step) {
    EXPECT_NE(runUnder(w, tool, limit, fails, true, false).status, 0);
    EXPECT_EQ(runUnder(w, tool, limit, fits, true, false).status, 0);
    while (fits - fails > step) {
        const rlim_t middle = (fails + fits) / 2;
        (runUnder(w, tool, limit, middle, true, false).status == 0 ? fits : fails) = middle;
    }
    return fits;
}

// The data limit counts the heap, the slabs and the stacks, not the address
// space that is reserved only. On the 4-million-record file (64 MB), from 1 MB
// below the least limit at which a run on one core gives the whole report
// (found to 1 MB) to 14 MB above it, every run on all cores ends as the run
// on one core, with an old log to empty or none.
TEST(ToolRun, UnderADataLimitEveryRunEndsAsOnOneCore) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer maps its shadow memory writable: the data limit "
                    "counts it, so no data limit can be tested here";
#endif
    constexpr int kRuns = 5;
    constexpr rlim_t kMb = 1024;  // KB
    Workspace w(korvtest::benchmarkPlaneFile());
    const Outcome whole = w.runTool(kFlatcheck);
    ASSERT_EQ(whole.status, 0);
    auto under = [&](rlim_t kilobytes, bool pinned, bool oldLog) {
        return runUnder(w, kFlatcheck, Limit::data, kilobytes, pinned, oldLog);
    };
    rlim_t fails = 16 * kMb;  // no run fits in 16 MB
    const rlim_t fits = leastLimitThatFits(w, kFlatcheck, Limit::data, fails, 512 * kMb, kMb);
    for (const rlim_t kilobytes : {fails, fits + 4 * kMb, fits + 8 * kMb, fits + 14 * kMb}) {
        SCOPED_TRACE(std::to_string(kilobytes) + " KB, one core fits from " +
                     std::to_string(fits) + " KB");
        const Outcome pinned = under(kilobytes, true, false);
        if (pinned.status == 0) {
            EXPECT_TRUE(sameBytes(pinned.out, whole.out));
        } else {
            EXPECT_EQ(pinned.status, 1);
            EXPECT_TRUE(endsShortOfMemory(pinned.out, whole.out)) << pinned.out;
        }
        int same = 0;
        for (int run = 0; run < kRuns; ++run) {
            const Outcome outcome = under(kilobytes, false, run % 2 == 1);
            same += outcome.status == pinned.status && outcome.out == pinned.out ? 1 : 0;
        }
        EXPECT_EQ(same, kRuns) << "runs on all cores that ended as the run on one core";
    }
}

// Four sections of 60 lines of 1000 records (3.8 MB) under limits across the
// band where a run starts to fit: from the least limit at which a run on one
// core gives the whole report (found to 256 KB), 1 MB below it to 1 MB above
// it, 20 runs on all cores, half of them with an old log to empty, end the
// same way, and never worse than a run on one core.
void sweepTheBandWhereARunStartsToFit(const std::string& tool, bool balls) {
    constexpr int kRuns = 20;
    constexpr rlim_t kStepKb = 1024;
    Workspace w(sameSizeScan(balls, 300, 4, 60));
    const Outcome whole = w.runTool(tool);
    ASSERT_EQ(whole.status, 0);
    auto under = [&](rlim_t kilobytes, bool pinned, bool oldLog) {
        return runUnder(w, tool, Limit::addressSpace, kilobytes, pinned, oldLog);
    };
    // No run fits in 4 MB, every run in 64 MB.
    rlim_t fails = 4 * 1024;  // KB
    const rlim_t fits = leastLimitThatFits(w, tool, Limit::addressSpace, fails, 64 * 1024, 256);
    for (rlim_t kilobytes = fits - kStepKb; kilobytes <= fits + kStepKb;
         kilobytes += kStepKb) {
        SCOPED_TRACE(std::to_string(kilobytes) + " KB, one core fits from " +
                     std::to_string(fits) + " KB");
        const Outcome pinned = under(kilobytes, true, false);
        const Outcome first = under(kilobytes, false, false);
        if (first.status == 0) {
            EXPECT_TRUE(sameBytes(first.out, whole.out));
        } else {
            EXPECT_EQ(first.status, 1);
            EXPECT_TRUE(endsShortOfMemory(first.out, whole.out)) << first.out;
        }
        if (pinned.status == 0) {
            EXPECT_EQ(first.status, 0) << "worse on all cores than on one";
        }
        int same = 1;
        for (int run = 1; run < kRuns; ++run) {
            const Outcome again = under(kilobytes, false, run % 2 == 1);
            same += again.status == first.status && again.out == first.out ? 1 : 0;
        }
        EXPECT_EQ(same, kRuns) << "runs that ended as the first";
    }
}

TEST(ToolRun, PatchesAcrossTheBandWhereARunStartsToFitEndOneWayOnAllCoresAsOnOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow "
                    "memory: no limit of the address space can be tested here";
#endif
    sweepTheBandWhereARunStartsToFit(kFlatcheck, false);
}

TEST(ToolRun, SpheresAcrossTheBandWhereARunStartsToFitEndOneWayOnAllCoresAsOnOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow "
                    "memory: no limit of the address space can be tested here";
#endif
    sweepTheBandWhereARunStartsToFit(kBallcheck, true);
}

TEST(ToolRun, HeaderOnlyFileGivesTheReportOfNoFeatures) {
    const std::string noTilt = "\nAverage = n/a degree\tMax = 0 degree\n";
    const std::string noBall = "\nAverage = n/a microns\t3-sigma = n/a microns\tMax = 0 microns\n";
    struct Case {
        std::string tool;
        std::string out;
        std::string log;
    };
    const Case cases[] = {
        {kTiltcheck, kPatchStart + noTilt, noTilt},
        // The mean over no features divides by zero: the failure line instead.
        {kSpancheck, kPlaneStart + kFailed, ""},
        {kFlatcheck, kPatchStart, ""},
        {kBallcheck, kSphereStart + noBall, noBall},
    };
    for (const Case& c : cases) {
        Workspace w(headerOnly());
        const Outcome outcome = w.runTool(c.tool);
        EXPECT_EQ(outcome.status, 0) << c.tool;
        EXPECT_EQ(outcome.out, c.out) << c.tool;
        EXPECT_EQ(w.logText(), c.log) << c.tool;
    }
}

TEST(ToolRun, FailedMeasurementKeepsEarlierFeaturesAndSkipsTheReport) {
    struct Case {
        std::string tool;
        std::string scan;
        std::string out;
        std::string log;
    };
    const std::string ball1 = ballPoint("10000", "20000");
    const Case cases[] = {
        {kTiltcheck, scanFile({flatSection(), droppedSection(), wallSection()}),
         kPatchStart + patchLines(kFlatPoint, kFlatNormal) + kFailed,
         patchBlock(kFlatPoint, kFlatNormal)},
        {kSpancheck, scanFile({flatSection(), droppedSection(), wallSection()}),
         kPlaneStart + planeLines(kFlatPoint) + kFailed, patchBlock(kFlatPoint, kFlatNormal)},
        {kFlatcheck, scanFile({flatSection(), droppedSection(), wallSection()}),
         kPatchStart + patchLines(kFlatPoint, kFlatNormal) + kFailed,
         patchBlock(kFlatPoint, kFlatNormal)},
        {kBallcheck,
         scanFile(
             {latticeBall(10000, 20000, 5000), droppedSection(), latticeBall(13000, 20000, 5000)}),
         kSphereStart + sphereLines(ball1, "125") + kFailed, sphereBlock(ball1, "125")},
    };
    for (const Case& c : cases) {
        Workspace w(c.scan);
        const Outcome outcome = w.runTool(c.tool);
        EXPECT_EQ(outcome.status, 0) << c.tool;
        EXPECT_EQ(outcome.out, c.out) << c.tool;
        EXPECT_EQ(w.logText(), c.log) << c.tool;
    }
}

TEST(ToolRun, RefusesALogThatIsTheScanFile) {
    const std::string bytes = scanFile({flatSection()});
    for (const std::string& tool : kTools) {
        Workspace w(bytes);
        const std::string link = w.dir.path() + "/link.bin";
        fs::create_symlink(w.scan, link);
        const std::string hard = w.dir.path() + "/hard.bin";
        fs::create_hard_link(w.scan, hard);
        const std::string logs[] = {
            w.scan,  // the same name
            w.dir.path() + "/./../" + fs::path(w.dir.path()).filename().string() + "/scan.bin",
            link,  // a symbolic link to it
            hard,  // a second name of the file
        };
        for (const std::string& log : logs) {
            const Outcome outcome = run(tool, {w.scan, log}, w.dir.path());
            EXPECT_EQ(outcome.status, 255) << tool << " " << log;
            EXPECT_EQ(outcome.err, "Error: the log file must not be the scan file.\n");
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(readFile(w.scan), bytes) << "the scan is untouched";
        }
        // A log of a scan file that does not exist yet under two spellings.
        const std::string fresh = w.dir.path() + "/fresh.bin";
        const Outcome outcome = run(tool, {fresh, w.dir.path() + "/./fresh.bin"}, w.dir.path());
        EXPECT_EQ(outcome.status, 255) << tool;
        EXPECT_FALSE(fs::exists(fresh));
    }
}

// Neither output of the console is ever the scan file: standard output or
// error open on it (`>> scan`, `1<> scan`, `2>> scan`, through a second name)
// is refused before anything is written, like a log that is the scan. The
// scan and an old log stay as they were; the refusal is said on standard
// error unless that is the scan too.
TEST(ToolRun, RefusesAConsoleThatIsTheScanFile) {
    const std::string bytes = scanFile({flatSection()});
    const std::string line = "Error: the console must not be the scan file.\n";
    struct Case {
        const char* what;
        int stdoutFlags;  // 0: not the scan
        int stderrFlags;
        bool secondName;  // opened through a hard link of the scan
    };
    const Case cases[] = {
        {"standard output appended (>> scan)", O_WRONLY | O_APPEND, 0, false},
        {"standard output read and written (1<> scan)", O_RDWR, 0, false},
        {"standard output through a hard link", O_WRONLY | O_APPEND, 0, true},
        {"standard error appended (2>> scan)", 0, O_WRONLY | O_APPEND, false},
        {"both appended (>> scan 2>&1)", O_WRONLY | O_APPEND, O_WRONLY | O_APPEND, false},
    };
    for (const std::string& tool : kTools) {
        for (const Case& c : cases) {
            SCOPED_TRACE(tool + ": " + c.what);
            Workspace w(bytes);
            korvtest::writeFile(w.log, "old log");
            const std::string hard = w.dir.path() + "/hard.bin";
            fs::create_hard_link(w.scan, hard);
            const std::string named = c.secondName ? hard : w.scan;
            ChildSetup setup;
            setup.stdoutFd = c.stdoutFlags != 0 ? open(named.c_str(), c.stdoutFlags) : -1;
            setup.stderrFd = c.stderrFlags != 0 ? open(named.c_str(), c.stderrFlags) : -1;
            const ChildOutcome outcome = runWith(setup, tool, {w.scan, w.log}, w.dir.path());
            for (const int fd : {setup.stdoutFd, setup.stderrFd}) {
                if (fd >= 0) {
                    close(fd);
                }
            }
            EXPECT_EQ(outcome.setupFailure, "");
            EXPECT_EQ(outcome.status, 255);
            EXPECT_EQ(readFile(w.scan), bytes) << "the scan is untouched";
            EXPECT_EQ(w.logText(), "old log") << "the old log is left as it was";
            EXPECT_EQ(outcome.err, c.stderrFlags != 0 ? "" : line);
        }
    }
}

// A feature whose measure throws what it is told to; its profile runs in this
// process, so the clauses see exceptions no toolkit operation raises here.
enum class Failure { featureError, toolkitError, outOfRange, badAlloc, unknown };

void raise(Failure failure) {
    switch (failure) {
        case Failure::featureError:
            throw KORV::EFeatException("made up");
        case Failure::toolkitError:
            throw KORV::EMathZeroVector();
        case Failure::outOfRange:
            throw std::out_of_range("Axis Index");
        case Failure::badAlloc:
            throw std::bad_alloc();
        case Failure::unknown:
            throw 42;
    }
}

Failure gFailure = Failure::unknown;
bool gFailInMakeFeature = false;

class FailingFeature : public KORV::_FeatCommon<double> {
  public:
    FailingFeature() : _FeatCommon<double>("<FailingFeatureKey/>") {}
    _FeatCommon* measure(const KORV::_ScanSet<double>&) override {
        raise(gFailure);
        return nullptr;
    }
    void write(std::ostream&) const override {}
    void read(std::istream&) override {}
};

std::unique_ptr<KORV::_FeatCommon<double>> makeFailingFeature() {
    if (gFailInMakeFeature) {
        raise(gFailure);
    }
    return std::make_unique<FailingFeature>();
}

void showNothing(std::ostream&, const KORV::_FeatCommon<double>&) {}
void reportNothing(const KORV::FeatureList&, KORV::ReportWriter&) {}

const KORV::ToolProfile kFailingTool = {
    "Usage: failing",   "   first",  "   second",   "   [Failing] -\n",
    makeFailingFeature, showNothing, reportNothing,
};

TEST(RunTool, OuterClausesInOrderWithTheirTexts) {
    const std::string feature = "*** A feature exception was thrown. ***\n   Error: ";
    const std::string standard = "*** A standard exception was thrown. ***\n   Error: ";
    struct Case {
        Failure failure;
        bool inMakeFeature;
        int status;
        std::string out;
    };
    const std::string progress = "   first\n";
    const Case cases[] = {
        // Outside the inner scope a feature error reaches the first clause...
        {Failure::featureError, true, 1,
         progress + feature + "class KORV::ETKException\n\tclass KORV::EFeatException\n\t\n"},
        // ...and any other toolkit error the second.
        {Failure::toolkitError, true, 1,
         progress + toolkitFailure("class KORV::ETKException\n\tclass KORV::EMathException\n\t"
                                   "class KORV::EMathZeroVector\n\t" +
                                   std::string(KORV::NO_WHAT) + "\n\t")},
        // Inside it a toolkit error is the failure line and status 0.
        {Failure::featureError, false, 0,
         progress + "   second\n   Patch measurement failed.  No data?\n"},
        // Standard errors are not caught inside; a failed allocation shows the
        // system's text, not the library's.
        {Failure::outOfRange, false, 1, progress + "   second\n" + standard + "Axis Index\n"},
        {Failure::badAlloc, false, 1, progress + "   second\n" + standard + "bad allocation\n"},
        {Failure::badAlloc, true, 1, progress + standard + "bad allocation\n"},
        {Failure::unknown, false, 1,
         progress + "   second\n*** An unknown exception was thrown. ***\n"},
    };
    Workspace w(scanFile({flatSection()}));
    const std::string args[] = {"failing", w.scan, w.log};
    const char* argv[] = {args[0].c_str(), args[1].c_str(), args[2].c_str()};
    for (const Case& c : cases) {
        gFailure = c.failure;
        gFailInMakeFeature = c.inMakeFeature;
        std::ostringstream console, errors;
        EXPECT_EQ(KORV::runTool(kFailingTool, 3, argv, console, errors), c.status);
        EXPECT_EQ(console.str(), c.out);
        EXPECT_EQ(errors.str(), "");
        EXPECT_EQ(w.logText(), "");
    }
}

TEST(ToolRun, EveryToolExportsTheSphereFit) {
    for (const std::string& tool : kTools) {
        const std::string command = "nm -DC --defined-only '" + tool + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string symbols;
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            symbols.append(buffer, n);
        }
        EXPECT_EQ(pclose(pipe), 0) << command;
        EXPECT_NE(symbols.find(" T KORV::_robustFit(KORV::_ScanSet<double> const&, "
                               "KORV::_GeoSphere<double>&, KORV::MathStat<double>&, int, "
                               "double)\n"),
                  std::string::npos)
            << tool;
    }
}

}  // namespace
