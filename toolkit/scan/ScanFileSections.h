#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ScanFileFormat.h"
#include "ScanFileInput.h"
#include "ScanFileProblem.h"

namespace KORV {

// The sections of a scan file, found and checked in file order before any of
// them is decoded: each accepted section (one line or more) with its header
// and where its line data lies. Every size taken from a header is checked
// against the bytes the file holds, so a section listed here can be read
// without reading past the end, by any thread. A file that changes while it
// is read (cut short, written to) fails the section being read: readLines()
// and checkUnchanged() raise ETransReadScanSectionFailed. The reason of a
// failed open or read is noted in the ScanFileProblem given, if any.
//
// The walk stops at the first fault; fault() tells which, and throwFault()
// raises the reader's exception for it:
//   kHeader   fewer than 256 bytes (ETransReadHeaderFailed);
//   kSection  1 to 83 bytes where a section header starts, a negative
//             pointsPerLine, line data running past the end of the file, or
//             a header that the file no longer holds (ETransReadScanSectionFailed).
class ScanFileSections {
  public:
    struct Section {
        ScanFileSectionHeader header;  // numLines >= 1
        std::size_t dataOffset;        // first byte of the line data
        std::size_t dataBytes;         // numLines * pointsPerLine * 16
    };

    enum class Fault { kNone, kHeader, kSection };

    // Opens the file (ETransFileOpenFailed) and walks its sections; a fault of
    // the file's content is kept, not raised.
    explicit ScanFileSections(const std::string& fileName, ScanFileProblem* problem = nullptr);

    const ScanFileInput& file() const { return file_; }
    const std::vector<Section>& sections() const { return sections_; }

    Fault fault() const { return fault_; }
    // Whether the section at which the walk stopped was accepted before its
    // line data failed (its header says it has lines).
    bool faultSectionAccepted() const { return faultSectionAccepted_; }
    const ScanFileSectionHeader& faultHeader() const { return faultHeader_; }
    // Raises the read failure of checkUnchanged() for a file that has
    // changed since it was opened, else the exception of fault(); does
    // nothing for an unchanged file without a fault.
    void throwFault() const;

    // Reads `count` lines of `section` from line `first` on into `into`
    // (count * pointsPerLine * 16 bytes). Throws ETransReadScanSectionFailed
    // when the file no longer holds them.
    void readLines(const Section& section, std::size_t first, std::size_t count,
                   unsigned char* into) const;

    // Throws ETransReadScanSectionFailed when the file's stamp is no longer
    // the one of its open (ScanFileInput::unchanged()): what was read of it
    // may not be what it holds.
    void checkUnchanged() const;

  private:
    ScanFileInput file_;
    ScanFileProblem* problem_;
    std::vector<Section> sections_;
    Fault fault_ = Fault::kNone;
    bool faultSectionAccepted_ = false;
    ScanFileSectionHeader faultHeader_{};
};

}  // namespace KORV
