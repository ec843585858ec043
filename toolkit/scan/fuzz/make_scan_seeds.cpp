// Writes the seed corpus of the scan-file reader's fuzz target into the folder
// given on the command line: small files that reach every path of the reader.

#include <cstdint>
#include <cstdio>
#include <string>

#include "ScanFileBuilder.h"
#include "TemporaryFile.h"

namespace {

using korvtest::ScanFileBuilder;
using korvtest::ScanFileRecord;
using korvtest::ScanFileSection;

ScanFileSection grid(const std::string& name, int lines, int points) {
    return ScanFileSection::grid(name, lines, points, [](int l, int p) {
        return ScanFileRecord{p * 10, l * 10, p + l, (p + l) % 3 == 0 ? 99 : 100};
    });
}

}  // namespace

// Any argument count other than one folder prints the usage and exits with 2, writing nothing.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_scan_seeds <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto put = [&](const char* name, const std::string& bytes) {
        korvtest::writeFile(dir + "/" + name, bytes);
    };

    const std::string two =
        ScanFileBuilder().section(grid("a", 2, 3)).section(grid("b", 3, 2)).bytes();
    put("header-only", ScanFileBuilder().bytes());
    put("header-short", ScanFileBuilder().bytes().substr(0, 100));
    put("one-section", ScanFileBuilder().section(grid("plane", 4, 5)).bytes());
    put("two-sections", two);
    put("cut-in-header", two.substr(0, 256 + 84 + 96 + 40));
    // Dropping the last byte leaves the final line of section b one byte short, so the read must
    // fail after section a was handed out.
    put("cut-in-line", two.substr(0, two.size() - 1));
    put("skipped", ScanFileBuilder()
                       .sectionHeader(3, 0, "empty")
                       .sectionHeader(-2, -5, "negative")
                       .section(grid("kept", 1, 2))
                       .bytes());
    put("no-points",
        ScanFileBuilder().sectionHeader(0, 3, "flat").section(grid("x", 1, 1)).bytes());
    put("long-name", ScanFileBuilder().section(grid(std::string(76, 'n'), 1, 2)).bytes());
    // Positions at both int32 limits. Qualities of 100 and INT32_MAX are kept and INT32_MIN is
    // dropped, so this line keeps its first two records.
    put("extremes", ScanFileBuilder()
                        .section("ext", {{{INT32_MIN, INT32_MAX, 0, 100},
                                          {INT32_MAX, INT32_MIN, -1, INT32_MAX},
                                          {1, 2, 3, INT32_MIN}}})
                        .bytes());
    put("huge-claim",
        ScanFileBuilder().sectionHeader(1, INT32_MAX, "huge").raw(std::string(64, 'r')).bytes());
    put("negative-points",
        ScanFileBuilder().sectionHeader(-1, 1, "neg").raw(std::string(32, 'r')).bytes());
    // The two counts multiply to 2^32, a product beyond 32 bits, while the file holds only 64
    // bytes after the header.
    put("overflow",
        ScanFileBuilder().sectionHeader(65536, 65536, "wrap").raw(std::string(64, 'r')).bytes());
    return 0;
}
