/*
 * Checks check_root_folder against real folders under a temporary directory. The fixture's
 * constructor adds a config subfolder, so each test starts from a root the check accepts. Accepted
 * roots must give an empty error and an absolute, normalised prefix ending in one "/". Refused
 * roots must give the exact message and an empty prefix.
 */
#include "RootFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TemporaryFile.h"

namespace {

namespace fs = std::filesystem;

class RootFolderTest : public ::testing::Test {
  protected:
    // check_root_folder asks for a config folder inside the root, so without this every test would
    // see a refusal.
    RootFolderTest() { fs::create_directory(root() + "/config"); }
    std::string root() const { return folder.path(); }

    korvtest::TemporaryDirectory folder;
};

TEST_F(RootFolderTest, GivesTheAbsoluteRootEndingInASeparator) {
    // lexically_normal drops the "config/.." step, so all three spellings below must map to this
    // one string.
    const std::string expected = fs::path(root()).lexically_normal().string() + "/";
    const std::string given[] = {root(), root() + "/", root() + "/config/.."};
    for (const std::string& g : given) {
        const RootFolder checked = check_root_folder(g);
        EXPECT_EQ(checked.error, "") << g;
        EXPECT_EQ(checked.prefix, expected) << g;
    }
}

TEST_F(RootFolderTest, MakesARelativeRootAbsolute) {
    // The working directory is put back before the expectations, so later tests in the same
    // process resolve paths as before.
    const fs::path before = fs::current_path();
    fs::current_path(root());
    const RootFolder checked = check_root_folder(".");
    fs::current_path(before);
    EXPECT_EQ(checked.prefix, fs::path(root()).lexically_normal().string() + "/");
}

TEST_F(RootFolderTest, RefusesAFolderTheDatabaseCannotUse) {
    korvtest::writeFile(root() + "/plain", "");
    fs::create_directory(root() + "/empty");
    fs::create_directory(root() + "/filed");
    korvtest::writeFile(root() + "/filed/config", "");
    // Each part is 200 characters, below the usual file-name limit, so create_directories succeeds
    // while the whole path is far past the database's limit.
    const std::string tooLong = root() + "/" + std::string(200, 'd') + "/" +
                                std::string(200, 'e') + "/" + std::string(200, 'f');
    // The config folder exists inside, so length is the only thing wrong with this root.
    fs::create_directories(tooLong + "/config");
    const struct {
        std::string given;
        std::string error;
    } cases[] = {
        {"", "no root folder given"},
        {root() + "/missing", root() + "/missing: no such folder"},
        {root() + "/plain", root() + "/plain: not a folder"},
        {root() + "/empty", root() + "/empty: holds no folder config, where the model files lie"},
        {root() + "/filed", root() + "/filed: holds no folder config, where the model files lie"},
        // 527 characters and the terminator are all that DBShare's field holds
        {tooLong, tooLong + ": the path is longer than the 527 characters the database takes"},
    };
    // Every refusal must leave the prefix empty, not only set the error.
    for (const auto& c : cases) {
        const RootFolder checked = check_root_folder(c.given);
        EXPECT_EQ(checked.error, c.error);
        EXPECT_EQ(checked.prefix, "") << c.given;
    }
}

TEST_F(RootFolderTest, RefusesAConfigFolderThatCannotBeWritten) {
    // Permission bits do not stop the superuser, so the refusal could not be shown.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder";
    }
    ::chmod((root() + "/config").c_str(), 0555);
    const RootFolder checked = check_root_folder(root());
    ::chmod((root() + "/config").c_str(), 0755);
    EXPECT_EQ(checked.error, root() + "/config: cannot be written");
}

}  // namespace
