/*
 * Tests FileReplacement. open makes a new file beside the target, data goes through fd(), and
 * commit puts the new file in the target's place. If the object dies uncommitted, the new file is
 * removed and the old one is kept. files_in counts the folder's entries, which shows whether a
 * temporary file is left behind.
 */
#include "FileReplacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "CellHost.h"

namespace {

using cellhost::CellHost;
using cellhost::readFile;
using cellhost::writeFile;

std::size_t files_in(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

}  // namespace

TEST(FileReplacement, TakesThePlaceOfTheFileOnlyWhenCommitted) {
    CellHost host;
    const std::string path = host.path("models.dat");
    writeFile(path, "old");
    {
        FileReplacement file;
        ASSERT_TRUE(file.open(path, 0666));
        const std::string text(100000, 'n');
        ASSERT_TRUE(write_all(file.fd(), text.data(), text.size()));
        EXPECT_EQ("old", readFile(path));
        // While the new file is open, the old file and the new one both exist in the folder.
        EXPECT_EQ(2u, files_in(host.folder()));
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(text, readFile(path));
    }
    // After commit and destruction, only the target is left, holding the new text.
    EXPECT_EQ(1u, files_in(host.folder()));
}

TEST(FileReplacement, AFileNotCommittedIsRemovedAndTheOldOneKept) {
    CellHost host;
    const std::string path = host.path("models.dat");
    writeFile(path, "old");
    {
        FileReplacement file;
        ASSERT_TRUE(file.open(path, 0666));
        ASSERT_TRUE(write_all(file.fd(), "new", 3));
    }
    // Without commit, the destructor removes the new file and the old text stays.
    EXPECT_EQ("old", readFile(path));
    EXPECT_EQ(1u, files_in(host.folder()));
}

TEST(FileReplacement, KeepsTheModeItIsGiven) {
    CellHost host;
    const std::string path = host.path("run.log");
    FileReplacement file;
    ASSERT_TRUE(file.open(path, 0600));
    // The mode given to set_mode, not the one given to open, is the one the committed file ends up
    // with.
    ASSERT_TRUE(file.set_mode(0640));
    ASSERT_TRUE(file.commit());
    struct stat status;
    ASSERT_EQ(0, ::stat(path.c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 07777);
}

TEST(FileReplacement, OpenFailsWhereNoNewFileCanBeMade) {
    CellHost host;
    const std::string cases[] = {
        host.path(std::string(250, 'n')),  // no room for the suffix within 255 characters
        host.path("missing/models.dat"),   // no such folder
    };
    for (const std::string& path : cases) {
        FileReplacement file;
        EXPECT_FALSE(file.open(path, 0666)) << path;
        EXPECT_FALSE(file.commit()) << path;
    }
    EXPECT_EQ(0u, files_in(host.folder()));
}
