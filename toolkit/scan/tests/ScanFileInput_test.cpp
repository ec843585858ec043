#include "ScanFileInput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "FileWriters.h"
#include "ScanFileProblem.h"
#include "TKExceptions.h"
#include "ThrowAssert.h"
#include "TemporaryFile.h"

namespace {

using KORV::ScanFileInput;
using KORV::ScanFileProblem;
using korvtest::OtherWriter;
using korvtest::TemporaryDirectory;

const std::string kBytes(5000, 'a');

// Writes `bytes` over the start of the file at `path` without changing its size.
void writeInPlace(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::close(fd), 0);
}

// Sets the access and modification times of `path` to those of `before`.
void restoreTimes(const std::string& path, const struct stat& before) {
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

TEST(ScanFileInput, AFileLeftAloneOrOnlyReadIsUnchanged) {
    TemporaryDirectory dir;
    const std::string path = dir.path() + "/scan.bin";
    korvtest::writeFile(path, kBytes);
    const ScanFileInput input(path);
    EXPECT_TRUE(input.unchanged());
    std::string copy(kBytes.size(), '\0');
    ASSERT_TRUE(input.readAt(0, &copy[0], copy.size()));
    EXPECT_EQ(copy, kBytes);
    EXPECT_EQ(korvtest::readFile(path), kBytes);  // another reader
    EXPECT_TRUE(input.unchanged());
    EXPECT_TRUE(input.unchanged());
}

TEST(ScanFileInput, AChangeIsSeenAlsoWhenItsTimesArePutBack) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path, const struct stat& before)> change;
    };
    const Case cases[] = {
        {"rewritten in place, same size, times put back",
         [](const std::string& path, const struct stat& before) {
             writeInPlace(path, std::string(100, 'b'));
             restoreTimes(path, before);
         }},
        {"the same bytes written again, times put back",
         [](const std::string& path, const struct stat& before) {
             writeInPlace(path, kBytes.substr(0, 100));
             restoreTimes(path, before);
         }},
        {"cut and grown back to its size, times put back",
         [](const std::string& path, const struct stat& before) {
             ASSERT_EQ(::truncate(path.c_str(), 10), 0);
             ASSERT_EQ(::truncate(path.c_str(), off_t(kBytes.size())), 0);
             restoreTimes(path, before);
         }},
        {"only its times set back", [](const std::string& path,
                                       const struct stat& before) { restoreTimes(path, before); }},
        {"grown", [](const std::string& path,
                     const struct stat&) { ASSERT_EQ(::truncate(path.c_str(), 6000), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory dir;
        const std::string path = dir.path() + "/scan.bin";
        korvtest::writeFile(path, kBytes);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const ScanFileInput input(path);
        ASSERT_TRUE(input.unchanged());
        c.change(path, before);
        EXPECT_FALSE(input.unchanged());
        EXPECT_FALSE(input.unchanged()) << "a change once seen stays seen";
    }
}

TEST(ScanFileInput, AFileThatCannotBeOpenedTellsWhichAndWhy) {
    TemporaryDirectory dir;
    const std::string plain = dir.path() + "/plain.bin";
    korvtest::writeFile(plain, kBytes);
    const std::string fifo = dir.path() + "/scan.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"missing", dir.path() + "/missing.bin", std::strerror(ENOENT)},
        {"a folder", dir.path(), std::strerror(EISDIR)},
        {"below a file", plain + "/scan.bin", std::strerror(ENOTDIR)},
        {"a FIFO", fifo, "not a regular file"},
        {"a device", "/dev/null", "not a regular file"},
        {"an empty name", "", std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanFileProblem problem;
        korvtest::expectThrowWhat<KORV::ETransFileOpenFailed>(
            [&] { const ScanFileInput input(c.path, &problem); },
            KORV::ETransFileOpenFailed().what());
        EXPECT_TRUE(problem.noted());
        EXPECT_EQ(problem.fileName(), c.path);
        EXPECT_EQ(problem.reason(), c.reason);
    }
}

// A scan file on a file system where the system tells writers to a lease
// holder; skipped elsewhere.
class LeasedScanFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string refusal = korvtest::readLeaseRefusal(dir.path());
        if (!refusal.empty()) {
            GTEST_SKIP() << "the system tells writers only to a lease holder (" << refusal
                         << ")";
        }
        korvtest::writeFile(path, kBytes);
    }

    TemporaryDirectory dir;
    const std::string path = dir.path() + "/scan.bin";
};

TEST_F(LeasedScanFile, AFileAnotherProcessHasOpenForWritingOrMappedWritableIsBeingWritten) {
    struct Case {
        const char* what;
        OtherWriter::Hold hold;
    };
    const Case cases[] = {
        {"open for writing", OtherWriter::Hold::kOpenForWriting},
        {"mapped shared and writable, its descriptor closed", OtherWriter::Hold::kMappedWritable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        korvtest::writeFile(path, kBytes);
        const OtherWriter writer(path, c.hold);
        const ScanFileInput input(path);
        // Nothing has been written since: only the writer's open tells.
        EXPECT_EQ(input.change(), ScanFileInput::Change::kWritten);
        EXPECT_FALSE(input.unchanged());
        EXPECT_FALSE(input.unchanged()) << "a change once seen stays seen";
    }
}

// A program may block the signal of a lease break in its threads: then no
// break is marked for the reader, and each look asks the lease itself, gives
// it up and sees the writer.
TEST_F(LeasedScanFile, AWriterIsSeenAndNotHeldUpWhereTheLeaseSignalIsBlocked) {
    sigset_t lease, before;
    sigemptyset(&lease);
    sigaddset(&lease, SIGIO);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &lease, &before), 0);
    {
        const ScanFileInput input(path);
        ASSERT_TRUE(input.unchanged());
        ScanFileInput::Change seen = ScanFileInput::Change::kNone;
        const double seconds = korvtest::otherProcessOpenSeconds(path, [&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (seen == ScanFileInput::Change::kNone &&
                   std::chrono::steady_clock::now() < until) {
                seen = input.change();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        EXPECT_EQ(seen, ScanFileInput::Change::kWritten);
        EXPECT_GE(seconds, 0.0) << "the writer could not open the file";
        EXPECT_LT(seconds, 2.0) << "the writer waited for the reader's lease to time out";
    }
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &before, nullptr), 0);
}

TEST_F(LeasedScanFile, AWriterThatOpensTheFileLaterIsSeenAndNotHeldUp) {
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const ScanFileInput input(path);
        ASSERT_TRUE(input.unchanged());
        // The lease-break time of the system is tens of seconds; a writer
        // that waited for it would have been held up by this reader.
        const double seconds = korvtest::otherProcessOpenSeconds(path);
        EXPECT_GE(seconds, 0.0) << "the writer could not open the file";
        EXPECT_LT(seconds, 2.0) << "the writer waited for the reader's lease to time out";
        // Nothing was written, and the times are as before: only the open tells.
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
        EXPECT_EQ(input.change(), ScanFileInput::Change::kWritten);
        EXPECT_FALSE(input.unchanged());
    }
}
