/*
 * Tests of ScanFileInput, which opens a scan file by name, reads its bytes with readAt and reports
 * through unchanged() whether the file has been written since the open. The change cases put the
 * file's times back, so the tests need a change to be seen even when the times say nothing. Failed
 * opens must throw ETransFileOpenFailed and note the path and reason in a ScanFileProblem. Other
 * tests check that a writer which opens or maps the file without writing is neither seen nor made
 * to wait, and that a host's SIGIO handler is left as it was.
 */
#include "ScanFileInput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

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

// 5000 bytes of 'a'; the changes below write either 'b' or these same 'a' bytes.
const std::string kBytes(5000, 'a');

// Writes `bytes` over the start of the file at `path` without changing its size.
void writeInPlace(const std::string& path, const std::string& bytes) {
    // Opening without O_TRUNC keeps the size, so only the bytes differ. A failed ASSERT returns
    // only from this helper.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::close(fd), 0);
}

// Sets the access and modification times of `path` to those of `before`.
void restoreTimes(const std::string& path, const struct stat& before) {
    // The order matches utimensat's times argument: access first, then modification.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

// Reading through the input and through a separate reader must both leave unchanged() true, and
// asking twice gives the same answer.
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

// Each case gets its own file, and its times are taken before the open. restoreTimes therefore
// puts back exactly what the input saw at open, and the size and modification time alone cannot
// reveal the change.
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
             // The size ends at 5000 again, but every byte past the tenth is now zero.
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
        // A repeated query must not fall back to true.
        EXPECT_FALSE(input.unchanged()) << "a change once seen stays seen";
    }
}

// The open either fails in the system, giving the strerror text, or opens something that is not a
// regular file, giving that text. The exception keeps its default what() in every case.
TEST(ScanFileInput, AFileThatCannotBeOpenedTellsWhichAndWhy) {
    TemporaryDirectory dir;
    const std::string plain = dir.path() + "/plain.bin";
    korvtest::writeFile(plain, kBytes);
    const std::string fifo = dir.path() + "/scan.fifo";
    // Opening a FIFO for reading without O_NONBLOCK waits for a writer, so this case also needs
    // the input not to hang on it.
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

// Neither another process that holds the file open for writing or mapped
// writable and writes nothing, nor a writer's open, blocking or not, changes
// what the reader sees or waits for the reader: the file is unchanged until
// something is written.
TEST(ScanFileInput, AWriterThatOpensOrHoldsTheFileWithoutWritingIsNeitherSeenNorHeldUp) {
    TemporaryDirectory dir;
    const std::string path = dir.path() + "/scan.bin";
    korvtest::writeFile(path, kBytes);
    for (const OtherWriter::Hold hold :
         {OtherWriter::Hold::kOpenForWriting, OtherWriter::Hold::kMappedWritable}) {
        SCOPED_TRACE(hold == OtherWriter::Hold::kOpenForWriting ? "held open for writing"
                                                                : "held mapped writable");
        const OtherWriter holder(path, hold);
        const ScanFileInput input(path);
        // Blocking and non-blocking opens, both write-only and read-write. A negative time means
        // the open was refused, with the reason in `error`. Anything past one second counts as
        // waiting for the reader.
        for (const int flags : {O_WRONLY, O_WRONLY | O_NONBLOCK, O_RDWR | O_NONBLOCK}) {
            int error = 0;
            const double seconds = korvtest::otherProcessOpenSeconds(path, flags, &error);
            EXPECT_GE(seconds, 0.0) << "the writer's open was refused: " << std::strerror(error);
            EXPECT_LT(seconds, 1.0) << "the writer's open waited for the reader";
        }
        std::string copy(kBytes.size(), '\0');
        ASSERT_TRUE(input.readAt(0, &copy[0], copy.size()));
        EXPECT_EQ(copy, kBytes);
        EXPECT_TRUE(input.unchanged());
    }
}

namespace {

// Counts SIGIO deliveries to the host's own handler, which is checked once the second input is
// closed.
std::atomic<int> gHostSignals{0};
void countHostSignal(int) {
    ++gHostSignals;
}

// The handler of SIGIO now.
struct sigaction sigioNow() {
    struct sigaction now {};
    EXPECT_EQ(::sigaction(SIGIO, nullptr, &now), 0);
    return now;
}

}  // namespace

// A host program's handling of SIGIO is its own, before and after a scan is
// opened: the reader installs nothing, and a writer's open of a scan file the
// reader has open raises no signal in the host.
TEST(ScanFileInput, OpeningAScanLeavesTheHostsSignalHandlingAlone) {
    TemporaryDirectory dir;
    const std::string path = dir.path() + "/scan.bin";
    korvtest::writeFile(path, kBytes);
    struct sigaction before {};
    // Saved so the process's handling is restored when the test ends.
    ASSERT_EQ(::sigaction(SIGIO, nullptr, &before), 0);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    // Starting from the default handler shows whether the input installs one of its own.
    ASSERT_EQ(::sigaction(SIGIO, &standard, nullptr), 0);
    {
        const ScanFileInput first(path);
        EXPECT_EQ(sigioNow().sa_handler, SIG_DFL) << "opening a scan installed a handler";
    }
    struct sigaction host {};
    host.sa_handler = countHostSignal;
    sigemptyset(&host.sa_mask);
    ASSERT_EQ(::sigaction(SIGIO, &host, nullptr), 0);
    gHostSignals = 0;
    {
        const ScanFileInput second(path);
        EXPECT_EQ(sigioNow().sa_handler, countHostSignal) << "opening a scan replaced it";
        int error = 0;
        // A writer opening the file while the input is open must neither wait nor raise SIGIO in
        // the host.
        const double seconds = korvtest::otherProcessOpenSeconds(path, O_WRONLY, &error);
        EXPECT_GE(seconds, 0.0) << std::strerror(error);
        EXPECT_LT(seconds, 1.0) << "the writer's open waited for the reader";
        EXPECT_TRUE(second.unchanged());
    }
    EXPECT_EQ(sigioNow().sa_handler, countHostSignal);
    EXPECT_EQ(gHostSignals.load(), 0) << "the host got signals it did not ask for";
    ASSERT_EQ(::sigaction(SIGIO, &before, nullptr), 0);
}

// One write call that starts after the open is seen, also one that writes
// the same bytes again or keeps the size.
TEST(ScanFileInput, OneWriteCallAfterTheOpenIsSeen) {
    TemporaryDirectory dir;
    const std::string path = dir.path() + "/scan.bin";
    // Three writes over the start of the file: one byte identical to what is there, all 5000 bytes
    // again, and 5000 different bytes. None of them changes the size.
    for (const std::string& bytes : {kBytes.substr(0, 1), kBytes, std::string(5000, 'b')}) {
        SCOPED_TRACE(bytes.size());
        // The file is rewritten for each case because the previous case has changed it.
        korvtest::writeFile(path, kBytes);
        const ScanFileInput input(path);
        ASSERT_TRUE(input.unchanged());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(input.unchanged()) << "an open writes nothing";
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
        EXPECT_FALSE(input.unchanged());
        ASSERT_EQ(::close(fd), 0);
    }
}
