/*
 * Tests of the file calls against a real temporary folder: FindFirstFile pattern matching, errors
 * and reported data, which handles FindClose accepts, attribute reads and writes mapped onto
 * permission bits, and GetFileTitle. Files are made with standard streams, mkdir, symlink and
 * chmod. Results are checked through the Win32 calls and, where modes matter, through stat.
 */
#include "win32_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "LayerGuard.h"
#include "win32_sync.h"
#include "win32_thread.h"

using win32test::kSentinel;
using win32test::LayerGuard;

namespace {

// A fresh folder below the temporary folder, removed with its files at the end.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the X's with a unique suffix and creates the folder. path_ gets a
        // trailing slash so that file names can be appended directly.
        char pattern[] = "/tmp/win32_file_test.XXXXXX";
        path_ = ::mkdtemp(pattern);
        path_ += '/';
    }
    ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name, const std::string& content = "x") const {
        // The temporary stream is flushed and closed at the end of this statement, before the path
        // is returned.
        std::ofstream(path_ + name) << content;
        return path_ + name;
    }

  private:
    std::string path_;
};

// Collects names until FindNextFile fails, then checks that the end was reported as no more files
// and that the handle closes.
std::vector<std::string> search(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE handle = FindFirstFile(pattern.c_str(), &data);
    if (handle == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.emplace_back(data.cFileName);
    } while (FindNextFile(handle, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(handle));
    return names;
}

mode_t modeOf(const std::string& path) {
    struct stat st;
    ::stat(path.c_str(), &st);
    // Keeps only the permission bits, for comparison with constants such as 0444.
    return st.st_mode & 0777;
}

}  // namespace

TEST(FindFirstFile, FindsRegularFilesOfThePatternInNameOrder) {
    LayerGuard guard;
    TempFolder folder;
    // Only names whose extension is mod in any case match; 'part7.mod.bak', 'part8.model' and
    // 'mod' have another extension or none.
    for (const char* name : {"shinyblack.mod", "DefaultScan.MOD", "calibration.Mod",
                             "part7.mod.bak", "part8.model", "notes.txt", "mod"}) {
        folder.file(name);
    }
    ::mkdir((folder.path() + "folder.mod").c_str(), 0755);  // a folder is not a model file
    ::symlink((folder.path() + "notes.txt").c_str(), (folder.path() + "link.mod").c_str());

    // The symlink counts because it resolves to a regular file. Sorting ignores case, so
    // calibration comes before DefaultScan.
    const std::vector<std::string> expected = {"calibration.Mod", "DefaultScan.MOD", "link.mod",
                                               "shinyblack.mod"};
    EXPECT_EQ(search(folder.path() + "*.mod"), expected);
}

TEST(FindFirstFile, PatternsMatchWithoutRegardToCase) {
    LayerGuard guard;
    TempFolder folder;
    for (const char* name : {"a.mod", "B.mod", "ab.mod", "readme"}) {
        folder.file(name);
    }
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    // Sorting ignores case, so 'B.mod' falls between 'ab.mod' and 'readme'.
    const Case cases[] = {
        {"?.MOD", {"a.mod", "B.mod"}},
        {"a*", {"a.mod", "ab.mod"}},
        {"*.*", {"a.mod", "ab.mod", "B.mod", "readme"}},  // also names without a dot
        {"*", {"a.mod", "ab.mod", "B.mod", "readme"}},
        {"README", {"readme"}},
        {"*b*.mod", {"ab.mod", "B.mod"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search(folder.path() + c.pattern), c.names) << c.pattern;
    }
}

TEST(FindFirstFile, NoMatchOrNoFolderFails) {
    LayerGuard guard;
    TempFolder folder;
    folder.file("only.txt");
    struct Case {
        std::string pattern;
        DWORD error;
    };
    // A missing name pattern is a missing file, but a missing folder or an empty pattern is a
    // missing path.
    const Case cases[] = {
        {folder.path() + "*.mod", ERROR_FILE_NOT_FOUND},
        {folder.path() + "missing/*.mod", ERROR_PATH_NOT_FOUND},
        {folder.path(), ERROR_FILE_NOT_FOUND},  // no name pattern
        {"", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        WIN32_FIND_DATA data;
        SetLastError(kSentinel);
        EXPECT_EQ(FindFirstFile(c.pattern.c_str(), &data), INVALID_HANDLE_VALUE) << c.pattern;
        EXPECT_EQ(GetLastError(), c.error) << c.pattern;
    }
}

TEST(FindFirstFile, ReportsSizeAndReadOnlyAttribute) {
    LayerGuard guard;
    TempFolder folder;
    const std::string path = folder.file("locked.mod", "0123456789");
    ::chmod(path.c_str(), 0444);
    WIN32_FIND_DATA data;
    HANDLE handle = FindFirstFile((folder.path() + "*.mod").c_str(), &data);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 10u);
    // A read-only regular file reports FILE_ATTRIBUTE_READONLY alone, without
    // FILE_ATTRIBUTE_NORMAL.
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_READONLY);
    // A nonzero high word shows that the write time was filled in.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(handle);
}

TEST(FindClose, OnlyClosesSearches) {
    LayerGuard guard;
    TempFolder folder;
    folder.file("a.mod");
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile((folder.path() + "*.mod").c_str(), &data);
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    SetLastError(kSentinel);
    // Search handles and other handles cannot be swapped: CloseHandle refuses a search, FindClose
    // refuses an event, and a closed search cannot be continued.
    EXPECT_FALSE(CloseHandle(search));  // a search is closed by FindClose
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindClose(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(FindClose(search));
    EXPECT_FALSE(FindNextFile(search, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(GetFileAttributes, ReadOnlyFollowsTheOwnerWriteBitWhoeverAsks) {
    LayerGuard guard;
    TempFolder folder;
    const std::string path = folder.file("models.dat");
    struct Case {
        mode_t mode;
        DWORD attributes;
    };
    const Case cases[] = {
        {0644, FILE_ATTRIBUTE_NORMAL},
        {0444, FILE_ATTRIBUTE_READONLY},  // root could still write it: the bit decides
        {0466, FILE_ATTRIBUTE_READONLY},  // group and others do not count
        {0200, FILE_ATTRIBUTE_NORMAL},
    };
    for (const Case& c : cases) {
        ::chmod(path.c_str(), c.mode);
        EXPECT_EQ(GetFileAttributes(path.c_str()), c.attributes) << std::oct << c.mode;
    }
    // A folder reports FILE_ATTRIBUTE_DIRECTORY alone, whatever its write bits.
    EXPECT_EQ(GetFileAttributes(folder.path().c_str()), FILE_ATTRIBUTE_DIRECTORY);
}

TEST(GetFileAttributes, NothingAtThePathFails) {
    LayerGuard guard;
    TempFolder folder;
    struct Case {
        std::string path;
        DWORD error;
    };
    const Case cases[] = {
        {folder.path() + "models.dat", ERROR_FILE_NOT_FOUND},
        {folder.path() + "config/models.dat", ERROR_PATH_NOT_FOUND},  // no such folder
        {"", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(kSentinel);
        EXPECT_EQ(GetFileAttributes(c.path.c_str()), INVALID_FILE_ATTRIBUTES) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
}

TEST(SetFileAttributes, ReadOnlyClearsEveryWriteBitAndNormalRestoresTheOwners) {
    LayerGuard guard;
    TempFolder folder;
    const std::string path = folder.file("a.mod.bak");
    ::chmod(path.c_str(), 0664);
    // Starting from 0664, read-only gives 0444, and normal gives 0644: only the owner's write bit
    // comes back, not the group's.
    ASSERT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(modeOf(path), 0444u);
    EXPECT_EQ(GetFileAttributes(path.c_str()), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(modeOf(path), 0644u);
    EXPECT_EQ(GetFileAttributes(path.c_str()), FILE_ATTRIBUTE_NORMAL);

    SetLastError(kSentinel);
    EXPECT_FALSE(SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_HIDDEN));  // not offered
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // A missing file fails with ERROR_FILE_NOT_FOUND and is not created.
    EXPECT_FALSE(SetFileAttributes((folder.path() + "gone").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(GetFileTitle, GivesTheLastComponent) {
    struct Case {
        const char* path;
        WORD size;
        short result;
        const char* title;
    };
    // Result 0 on success, with the title copied. A buffer that is too small gets the size needed,
    // terminator included: 13 for the 12 characters of 'vrdutils.cpp', then size 13 succeeds. A
    // path with no file name gives -1.
    const Case cases[] = {
        {"/work/runtime/support/report_error.cpp", 256, 0, "report_error.cpp"},
        {"C:\\cell\\database\\db_rdwr.cpp", 256, 0, "db_rdwr.cpp"},
        {"main.cpp", 256, 0, "main.cpp"},
        {"C:main.cpp", 256, 0, "main.cpp"},
        {"/work/vrdutils.cpp", 6, 13, nullptr},  // too small: the size needed
        {"/work/vrdutils.cpp", 13, 0, "vrdutils.cpp"},
        {"/work/src/", 256, -1, nullptr},   // ends in a folder
        {"/work/*.cpp", 256, -1, nullptr},  // a pattern is no file
        {"", 256, -1, nullptr},
        {nullptr, 256, -1, nullptr},
    };
    for (const Case& c : cases) {
        // Prefilled so that a call that writes nothing still reads 'unchanged'; only successful
        // calls change the title.
        char title[256] = "unchanged";
        const char* label = c.path != nullptr ? c.path : "(null)";
        EXPECT_EQ(GetFileTitle(c.path, title, c.size), c.result) << label;
        EXPECT_STREQ(title, c.title != nullptr ? c.title : "unchanged") << label;
    }
}
