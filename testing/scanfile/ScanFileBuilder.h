#pragma once

// Writes binary type-3 scan files from a description, for tests, benchmarks and
// sample files. Knows the format on its own (it shares no code with the reader),
// and can write files the reader must refuse: header fields that disagree with
// the data, names without a terminator, files cut short anywhere.
//
//   ScanFileBuilder b;
//   b.section("top", {{{1, 2, 3, 100}, {4, 5, 6, 99}}});   // one line of two records
//   b.section(ScanFileSection::grid("plane", 10, 20, [](int line, int point) {
//       return ScanFileRecord{point * 100, line * 100, 0, 200};
//   }));
//   TemporaryFile file(b.bytes());   // TemporaryFile.h

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvtest {

struct ScanFileRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t quality = 100;
};

using ScanFileLine = std::vector<ScanFileRecord>;

struct ScanFileSection {
    // Written into the 76-byte field, NUL-padded; a name of exactly 76 bytes
    // fills the field without a terminator. Longer names are refused.
    std::string name;
    std::vector<ScanFileLine> lines;
    // Header fields; when unset they follow the data (the length of the lines,
    // the number of lines). Set them to write a header that lies.
    std::optional<std::int32_t> pointsPerLine;
    std::optional<std::int32_t> numLines;

    // numLines lines of pointsPerLine records made by record(line, point).
    static ScanFileSection grid(std::string name, int numLines, int pointsPerLine,
                                const std::function<ScanFileRecord(int, int)>& record);
};

class ScanFileBuilder {
  public:
    static constexpr std::size_t kFileHeaderSize = 256;
    static constexpr std::size_t kSectionHeaderSize = 84;
    static constexpr std::size_t kRecordSize = 16;

    // The 256 header bytes; by default a recognisable filler.
    ScanFileBuilder& header(const std::string& bytes);

    ScanFileBuilder& section(ScanFileSection section);
    ScanFileBuilder& section(std::string name, std::vector<ScanFileLine> lines);
    // A header alone, with whatever values (no line data follows).
    ScanFileBuilder& sectionHeader(std::int32_t pointsPerLine, std::int32_t numLines,
                                   std::string name = "");
    // Bytes appended as they are, after what was described so far.
    ScanFileBuilder& raw(std::string bytes);

    // The whole file. Lines of one section that differ in length without an
    // explicit pointsPerLine throw std::invalid_argument.
    std::string bytes() const;
    // Offsets of every boundary in the file: the end of the header, and for each
    // section the start of its header, the start of each line block, and its end.
    std::vector<std::size_t> boundaries() const;

  private:
    struct Part {
        std::optional<ScanFileSection> section;
        std::string raw;
    };
    std::optional<std::string> header_;
    std::vector<Part> parts_;
};

}  // namespace korvtest
