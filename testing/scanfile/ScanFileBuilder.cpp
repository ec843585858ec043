/*
 * Serialises a list of described parts into the bytes of a scan file: a 256-byte file header
 * (given or a filler), then each part in call order, either as a section or as raw bytes copied
 * unchanged. A section is an 84-byte header (two little-endian int32 counts and a 76-byte name
 * field) followed by 16-byte records line by line. bytes() and boundaries() walk the same parts_
 * through the same putSection, so the offsets boundaries() reports match the bytes() output. Both
 * throw std::invalid_argument for a name over 76 bytes or for uneven lines without an explicit
 * pointsPerLine.
 */
#include "ScanFileBuilder.h"

#include <stdexcept>
#include <utility>

namespace korvtest {

namespace {

// Writes the two's-complement bits least significant byte first whatever the host's byte order, so
// -1 gives four 0xFF bytes and 256 gives 00 01 00 00.
void putInt32(std::string& out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
}

// With the two int32 counts before it this makes the 84-byte section header (4 + 4 + 76).
constexpr std::size_t kNameSize = 76;

// An explicit pointsPerLine wins without looking at the lines, which is how a lying header gets
// written; otherwise every line must have the first line's length, and a section without lines
// gives 0.
std::int32_t lineLength(const ScanFileSection& s) {
    if (s.pointsPerLine) {
        return *s.pointsPerLine;
    }
    const std::size_t length = s.lines.empty() ? 0 : s.lines.front().size();
    for (const auto& line : s.lines) {
        if (line.size() != length) {
            throw std::invalid_argument("lines of section \"" + s.name + "\" differ in length");
        }
    }
    return static_cast<std::int32_t>(length);
}

// When boundaries is given it receives the offset of the section header, of each line's start and
// of the section's end, so a section of two lines adds four offsets.
void putSection(std::string& out, const ScanFileSection& s, std::vector<std::size_t>* boundaries) {
    if (s.name.size() > kNameSize) {
        throw std::invalid_argument("section name longer than 76 bytes: " + s.name);
    }
    if (boundaries != nullptr) {
        boundaries->push_back(out.size());
    }
    putInt32(out, lineLength(s));
    putInt32(out, s.numLines ? *s.numLines : static_cast<std::int32_t>(s.lines.size()));
    out += s.name;
    // Pads the name with NULs to exactly 76 bytes; a 76-byte name gets no padding and so no
    // terminator.
    out.append(kNameSize - s.name.size(), '\0');
    for (const auto& line : s.lines) {
        if (boundaries != nullptr) {
            boundaries->push_back(out.size());
        }
        // Each record is 16 bytes: x, y, z, quality in that order.
        for (const auto& r : line) {
            putInt32(out, r.x);
            putInt32(out, r.y);
            putInt32(out, r.z);
            putInt32(out, r.quality);
        }
    }
    // For a section without lines this end lies 84 bytes after its header's start.
    if (boundaries != nullptr) {
        boundaries->push_back(out.size());
    }
}

}  // namespace

// Calls record once per point, line by line and point by point within a line, so a generator that
// keeps state sees the records in file order.
ScanFileSection ScanFileSection::grid(std::string name, int numLines, int pointsPerLine,
                                      const std::function<ScanFileRecord(int, int)>& record) {
    ScanFileSection s;
    s.name = std::move(name);
    s.lines.resize(static_cast<std::size_t>(numLines));
    for (int l = 0; l < numLines; ++l) {
        auto& line = s.lines[static_cast<std::size_t>(l)];
        line.reserve(static_cast<std::size_t>(pointsPerLine));
        for (int p = 0; p < pointsPerLine; ++p) {
            line.push_back(record(l, p));
        }
    }
    s.pointsPerLine = pointsPerLine;  // also right when there are no lines
    return s;
}

ScanFileBuilder& ScanFileBuilder::header(const std::string& bytes) {
    // Holding the header to 256 bytes keeps the offsets of boundaries(), which counts
    // kFileHeaderSize, true of the bytes() output.
    if (bytes.size() != kFileHeaderSize) {
        throw std::invalid_argument("a scan file header has 256 bytes");
    }
    header_ = bytes;
    return *this;
}

// Parts are only stored here; names and line lengths are checked when bytes() or boundaries()
// serialises them.
ScanFileBuilder& ScanFileBuilder::section(ScanFileSection section) {
    parts_.push_back({std::move(section), {}});
    return *this;
}

ScanFileBuilder& ScanFileBuilder::section(std::string name, std::vector<ScanFileLine> lines) {
    ScanFileSection s;
    s.name = std::move(name);
    s.lines = std::move(lines);
    return section(std::move(s));
}

// With no lines putSection writes only the 84 header bytes, while the header may announce any
// number of lines.
ScanFileBuilder& ScanFileBuilder::sectionHeader(std::int32_t pointsPerLine, std::int32_t numLines,
                                                std::string name) {
    ScanFileSection s;
    s.name = std::move(name);
    s.pointsPerLine = pointsPerLine;
    s.numLines = numLines;
    return section(std::move(s));
}

ScanFileBuilder& ScanFileBuilder::raw(std::string bytes) {
    parts_.push_back({std::nullopt, std::move(bytes)});
    return *this;
}

std::string ScanFileBuilder::bytes() const {
    std::string out;
    // The 17-character phrase repeats 15 times and one character more to fill the 256 bytes.
    if (header_) {
        out = *header_;
    } else {
        out.reserve(kFileHeaderSize);
        for (std::size_t i = 0; i < kFileHeaderSize; ++i) {
            out.push_back(static_cast<char>("scan file header "[i % 17]));
        }
    }
    for (const auto& part : parts_) {
        if (part.section) {
            putSection(out, *part.section, nullptr);
        } else {
            out += part.raw;
        }
    }
    return out;
}

std::vector<std::size_t> ScanFileBuilder::boundaries() const {
    // Only lengths matter here, so a zero-filled header of the same size stands in for the real
    // one; the first boundary is the header's end at 256.
    std::vector<std::size_t> result{kFileHeaderSize};
    std::string out(kFileHeaderSize, '\0');
    for (const auto& part : parts_) {
        if (part.section) {
            putSection(out, *part.section, &result);
        } else {
            out += part.raw;
            // A raw part adds only the offset where it ends.
            result.push_back(out.size());
        }
    }
    return result;
}

}  // namespace korvtest
