#pragma once

// What both floor programs share: the scan file mapped read-only and walked
// section by section, records read in place. No checks beyond what keeps the
// walk inside the file: the floors measure the least a tool must do.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace floorscan {

struct Record {
    std::int32_t x, y, z, quality;
};

struct Section {
    const Record* records;
    std::size_t count;
};

class MappedScan {
  public:
    explicit MappedScan(const char* path) {
        const int fd = open(path, O_RDONLY);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 256) {
            std::fprintf(stderr, "cannot map %s\n", path);
            std::exit(1);
        }
        size_ = static_cast<std::size_t>(st.st_size);
        void* p = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
        if (p == MAP_FAILED) {
            std::fprintf(stderr, "cannot map %s\n", path);
            std::exit(1);
        }
        bytes_ = static_cast<const unsigned char*>(p);
    }

    // Calls f(section) for every section with records, in file order.
    template <class F>
    void forEachSection(F f) const {
        std::size_t at = 256;
        while (at + 84 <= size_) {
            std::int32_t perLine = 0, lines = 0;
            std::memcpy(&perLine, bytes_ + at, 4);
            std::memcpy(&lines, bytes_ + at + 4, 4);
            at += 84;
            if (lines < 1 || perLine < 1) {
                continue;
            }
            const std::size_t count = std::size_t(perLine) * std::size_t(lines);
            if (count * sizeof(Record) > size_ - at) {
                return;
            }
            f(Section{reinterpret_cast<const Record*>(bytes_ + at), count});
            at += count * sizeof(Record);
        }
    }

  private:
    const unsigned char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace floorscan
