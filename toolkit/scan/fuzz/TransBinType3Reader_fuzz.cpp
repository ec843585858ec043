// libFuzzer target: both read operations of the scan-file reader on arbitrary
// bytes. A read either succeeds or throws a toolkit exception; anything else
// (a crash, a sanitizer report, a leak, another exception, an allocation beyond
// the fuzzer's malloc limit) is a finding.

#include <fcntl.h>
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

// The input goes into a file in memory: a file of /dev/shm by name, as a scan
// file is opened by its name, else an anonymous memory file read back through
// its /proc path; no disk traffic, and the file is removed at exit. It is
// written through a descriptor opened for each input and closed before the
// read, as a scan file is written and then read: a file open for writing is
// one that another process is writing.
class MemoryFile {
  public:
    MemoryFile() {
        const std::string shared = "/dev/shm/korv-scan-fuzz-" + std::to_string(::getpid());
        const int made = ::open(shared.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made >= 0) {
            ::close(made);
            path_ = shared;
            named_ = true;
            return;
        }
        const int anonymous = ::memfd_create("scan-fuzz", MFD_CLOEXEC);
        if (anonymous < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        fd_ = ::open(procPath(anonymous).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            std::perror("open");
            std::abort();
        }
        ::close(anonymous);
        path_ = procPath(fd_);
    }
    ~MemoryFile() {
        if (named_) {
            ::unlink(path_.c_str());
        }
    }

    const std::string& hold(const std::uint8_t* data, std::size_t size) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) {
            std::abort();
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) {
                std::abort();
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return path_;
    }

  private:
    static std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

    int fd_ = -1;  // the anonymous file, kept open for reading
    bool named_ = false;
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
