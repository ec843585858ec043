/*
 * Creates scratch files and directories with unique names through mkstemp and mkdtemp, and removes
 * them when their objects go, with small helpers that write and read whole files in binary. Names
 * come from a korv-<kind>-XXXXXX pattern whose six Xs the system calls replace in place, which is
 * why each constructor hands them a writable NUL-terminated copy. Destructors remove through an
 * error_code, so a path already gone does not throw.
 */
#include "TemporaryFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace korvtest {

namespace {

// For example the temporary directory joined with "korv-file-XXXXXX".
std::string pattern(const std::filesystem::path& parent, const char* kind) {
    return (parent / (std::string("korv-") + kind + "-XXXXXX")).string();
}

std::string pattern(const char* kind) {
    return pattern(std::filesystem::temp_directory_path(), kind);
}

// Reads errno, so it must be built right after the failing call, before anything else can change
// it.
std::runtime_error failure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

void writeFile(const std::string& path, const std::string& bytes) {
    // Truncates, so shorter content fully replaces what was there; the stream is closed before the
    // check so a failed flush also counts.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty range and so an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists only the folder's own entries, without descending; the map keeps them sorted by name.
std::map<std::string, std::string> folderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = readFile(entry.path().string());
    }
    return files;
}

TemporaryFile::TemporaryFile(const std::string& bytes) {
    std::string name = pattern("file");
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // mkstemp creates the file, claiming the unique name, before writeFile opens it again by path.
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) {
        throw failure("cannot create a temporary file");
    }
    ::close(fd);
    path_ = buffer.data();
    try {
        writeFile(path_, bytes);
    } catch (...) {
        // A failed write leaves no half-made file behind before the error goes on.
        std::filesystem::remove(path_);
        throw;
    }
}

TemporaryFile::~TemporaryFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

TemporaryDirectory::TemporaryDirectory() : TemporaryDirectory(std::filesystem::temp_directory_path()) {}

TemporaryDirectory::TemporaryDirectory(const std::string& parent) {
    std::string name = pattern(parent, "dir");
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    // mkdtemp creates the directory and writes the chosen name into buffer.
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw failure("cannot create a temporary directory");
    }
    path_ = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // remove_all takes whatever was put inside the directory with it.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace korvtest
