#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ScanFileFormat.h"
#include "ScanFileMap.h"

namespace KORV {

// The sections of a mapped scan file, found and checked in file order before
// any of them is decoded: each accepted section (one line or more) with its
// header and where its line data lies. Every size taken from a header is
// checked against the bytes the file holds, so a section listed here can be
// decoded without reading past the end, by any thread.
//
// The walk stops at the first fault; fault() tells which, and throwFault()
// raises the reader's exception for it:
//   kHeader   fewer than 256 bytes (ETransReadHeaderFailed);
//   kSection  1 to 83 bytes where a section header starts, a negative
//             pointsPerLine, or line data running past the end of the file
//             (ETransReadScanSectionFailed).
class ScanFileSections {
  public:
    struct Section {
        ScanFileSectionHeader header;  // numLines >= 1
        std::size_t dataOffset;        // first byte of the line data
        std::size_t dataBytes;         // numLines * pointsPerLine * 16
    };

    enum class Fault { kNone, kHeader, kSection };

    // Maps the file (ETransFileOpenFailed) and walks its sections; a fault of
    // the file's content is kept, not raised.
    explicit ScanFileSections(const std::string& fileName);

    const ScanFileMap& file() const { return map_; }
    const std::vector<Section>& sections() const { return sections_; }

    Fault fault() const { return fault_; }
    // Whether the section at which the walk stopped was accepted before its
    // line data failed (its header says it has lines).
    bool faultSectionAccepted() const { return faultSectionAccepted_; }
    const ScanFileSectionHeader& faultHeader() const { return faultHeader_; }
    // Raises the exception of fault(); does nothing without a fault.
    void throwFault() const;

    // The records of one line of a section: pointsPerLine * 16 bytes.
    const unsigned char* lineData(const Section& section, std::size_t line) const {
        return map_.data() + section.dataOffset +
               line * static_cast<std::size_t>(section.header.pointsPerLine) *
                   ScanFileLayout::kPointRecordSize;
    }

    // Lets the pages of a section's line data leave memory once it is decoded.
    void release(const Section& section) const {
        map_.release(section.dataOffset, section.dataBytes);
    }

  private:
    ScanFileMap map_;
    std::vector<Section> sections_;
    Fault fault_ = Fault::kNone;
    bool faultSectionAccepted_ = false;
    ScanFileSectionHeader faultHeader_{};
};

}  // namespace KORV
