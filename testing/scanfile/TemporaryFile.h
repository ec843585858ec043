#pragma once

#include <map>
#include <string>

namespace korvtest {

// A file holding `bytes`, made with a unique name in the temporary directory
// and removed with the object.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& bytes);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A directory with a unique name in the temporary directory, removed with
// everything in it when the object goes.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    // The same in `parent` instead of the temporary directory.
    explicit TemporaryDirectory(const std::string& parent);
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

void writeFile(const std::string& path, const std::string& bytes);
// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> folderFiles(const std::string& folder);

}  // namespace korvtest
