#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace korvtest {

// Another process that keeps the file at `path` open for writing, or mapped
// shared and writable with its descriptor closed, until the object goes.
class OtherWriter {
  public:
    enum class Hold { kOpenForWriting, kMappedWritable };

    OtherWriter(const std::string& path, Hold hold);
    ~OtherWriter();
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

  private:
    void stop();

    pid_t pid_ = -1;
    int release_ = -1;  // closed to let the process end
};

// The seconds that another process's open of `path` with `flags` (O_WRONLY
// and more) took; a negative value when it failed, with the system's error
// number in `error` when given. `meanwhile`, when given, runs in this process
// while the other opens.
double otherProcessOpenSeconds(const std::string& path, int flags, int* error = nullptr,
                               const std::function<void()>& meanwhile = {});

// The file at `path` mapped shared and writable by this process (its
// descriptor closed once mapped), as an editor or a database keeps a file;
// unmapped with the object.
class SharedMapping {
  public:
    explicit SharedMapping(const std::string& path);
    ~SharedMapping();
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;

    // Copies `bytes` (no more than the file's size) over its start, in memory.
    void copyIn(const std::string& bytes);

  private:
    void* bytes_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace korvtest
