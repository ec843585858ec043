#include "ScanFileSections.h"

#include "TKExceptions.h"

namespace KORV {

ScanFileSections::ScanFileSections(const std::string& fileName) : map_(fileName) {
    using namespace ScanFileLayout;
    const std::size_t size = map_.size();
    if (size < kFileHeaderSize) {
        fault_ = Fault::kHeader;
        return;
    }
    std::size_t at = kFileHeaderSize;
    while (at < size) {
        if (size - at < kSectionHeaderSize) {
            fault_ = Fault::kSection;  // a partial section header
            return;
        }
        const ScanFileSectionHeader header = decodeSectionHeader(map_.data() + at);
        at += kSectionHeaderSize;
        if (header.numLines < 1) {
            continue;  // no line data follows
        }
        // Sizes in 64 bits, checked against what the file still holds.
        const std::uint64_t lineBytes =
            header.pointsPerLine < 0
                ? 0
                : static_cast<std::uint64_t>(header.pointsPerLine) * kPointRecordSize;
        const std::uint64_t numLines = static_cast<std::uint64_t>(header.numLines);
        const std::uint64_t left = size - at;
        if (header.pointsPerLine < 0 || (lineBytes != 0 && numLines > left / lineBytes)) {
            fault_ = Fault::kSection;
            faultSectionAccepted_ = true;
            faultHeader_ = header;
            return;
        }
        const std::size_t dataBytes = static_cast<std::size_t>(lineBytes * numLines);
        sections_.push_back(Section{header, at, dataBytes});
        at += dataBytes;
    }
}

void ScanFileSections::throwFault() const {
    switch (fault_) {
        case Fault::kNone:
            return;
        case Fault::kHeader:
            throw ETransReadHeaderFailed();
        case Fault::kSection:
            throw ETransReadScanSectionFailed();
    }
}

}  // namespace KORV
