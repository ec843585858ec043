// libFuzzer target: both read operations of the scan-file reader on arbitrary
// bytes. A read either succeeds or throws a toolkit exception; anything else
// (a crash, a sanitizer report, a leak, another exception, an allocation beyond
// the fuzzer's malloc limit) is a finding.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>

#include "ETKException.h"
#include "TransBinType3Reader.h"

namespace {

// The input goes into an anonymous in-memory file, read back through its
// /proc path: no disk traffic, nothing left behind.
class MemoryFile {
  public:
    MemoryFile() : fd_(::memfd_create("scan-fuzz", 0)) {
        if (fd_ < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }

    const std::string& hold(const std::uint8_t* data, std::size_t size) {
        if (::ftruncate(fd_, 0) != 0) {
            std::abort();
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) {
                std::abort();
            }
            done += static_cast<std::size_t>(n);
        }
        return path_;
    }

  private:
    int fd_;
    std::string path_;
};

void deleteAll(std::list<KORV::_ScanSet<double>*>& sets) {
    for (auto* s : sets) {
        delete s;
    }
    sets.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file;
    const std::string& path = file.hold(data, size);

    KORV::_TransBinType3Reader<double> reader;
    std::list<KORV::_ScanSet<double>*> sets;
    try {
        reader.read(path, sets);
    } catch (const KORV::ETKException&) {
    }
    deleteAll(sets);

    try {
        delete reader.read(path);
    } catch (const KORV::ETKException&) {
    }
    return 0;
}
