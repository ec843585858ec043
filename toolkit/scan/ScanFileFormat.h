#pragma once

// Layout of the binary type-3 scan file: a 256-byte header that is not
// interpreted, then sections back to back up to the end of the file. A section
// is an 84-byte header (pointsPerLine, numLines, a 76-byte name) followed by
// numLines line blocks of pointsPerLine 16-byte point records. Every integer is
// a little-endian two's-complement int32; there is no padding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace KORV {

namespace ScanFileLayout {
constexpr std::size_t kFileHeaderSize = 256;
constexpr std::size_t kSectionHeaderSize = 84;
constexpr std::size_t kSectionNameSize = 76;
constexpr std::size_t kPointRecordSize = 16;
// Records of a lower quality are dropped.
constexpr std::int32_t kMinQuality = 100;
}  // namespace ScanFileLayout

struct ScanFileSectionHeader {
    std::int32_t pointsPerLine;
    std::int32_t numLines;
    char name[ScanFileLayout::kSectionNameSize];
};

struct ScanFilePointRecord {
    std::int32_t x;
    std::int32_t y;
    std::int32_t z;
    std::int32_t quality;
};

// A little-endian int32 from 4 bytes, whatever the host's byte order.
inline std::int32_t decodeInt32(const unsigned char* bytes) {
    const std::uint32_t u =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::int32_t>(u);  // modulo 2^32, as gcc and clang define it
}

inline ScanFileSectionHeader decodeSectionHeader(const unsigned char* bytes) {
    ScanFileSectionHeader header;
    header.pointsPerLine = decodeInt32(bytes);
    header.numLines = decodeInt32(bytes + 4);
    std::copy(bytes + 8, bytes + 8 + ScanFileLayout::kSectionNameSize, header.name);
    return header;
}

inline ScanFilePointRecord decodePointRecord(const unsigned char* bytes) {
    return {decodeInt32(bytes), decodeInt32(bytes + 4), decodeInt32(bytes + 8),
            decodeInt32(bytes + 12)};
}

// The name up to its first NUL byte, or the whole field when it holds none.
inline std::string sectionName(const ScanFileSectionHeader& header) {
    const char* end = std::find(header.name, header.name + ScanFileLayout::kSectionNameSize, '\0');
    return std::string(header.name, end);
}

}  // namespace KORV
