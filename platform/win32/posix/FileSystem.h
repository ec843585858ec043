// The host file system as the file calls need it. Failures return the errno value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win32posix {

struct FileInfo {
    bool directory = false;
    bool regular = false;
    bool ownerWritable = false;
    std::uint64_t size = 0;
    std::int64_t accessSeconds = 0;
    long accessNanoseconds = 0;
    std::int64_t changeSeconds = 0;
    long changeNanoseconds = 0;
    std::int64_t writeSeconds = 0;
    long writeNanoseconds = 0;
};

// 0, or the errno of stat (links are followed).
int statPath(const std::string& path, FileInfo& info);
// The entry names of a folder, "." and ".." left out; 0 or the errno of opendir.
int listFolder(const std::string& folder, std::vector<std::string>& names);
// Read-only clears every write bit, writable sets the owner write bit; 0 or errno.
int setWritable(const std::string& path, bool writable);

}  // namespace win32posix
