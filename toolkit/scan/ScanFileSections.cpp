#include "ScanFileSections.h"

#include <algorithm>
#include <cstring>

#include "ScanFileProblem.h"
#include "TKExceptions.h"

namespace KORV {

namespace {

// The section headers, read through a window of the file: the headers of
// sections that lie close together take one read.
class HeaderWindow {
  public:
    explicit HeaderWindow(const ScanFileInput& file) : file_(file) {}

    // The header bytes at `at` (at + 84 <= the size at the open), or null when
    // the file no longer holds them.
    const unsigned char* at(std::size_t at) {
        using ScanFileLayout::kSectionHeaderSize;
        if (at < start_ || at - start_ + kSectionHeaderSize > length_) {
            length_ = std::min(kWindowBytes, file_.size() - at);
            start_ = at;
            if (!file_.readAt(at, bytes_, length_)) {
                length_ = 0;
                return nullptr;
            }
        }
        return bytes_ + (at - start_);
    }

  private:
    static constexpr std::size_t kWindowBytes = 16384;
    const ScanFileInput& file_;
    std::size_t start_ = 0;
    std::size_t length_ = 0;
    unsigned char bytes_[kWindowBytes];
};

}  // namespace

ScanFileSections::ScanFileSections(const std::string& fileName, ScanFileProblem* problem)
    : file_(fileName, problem), problem_(problem) {
    using namespace ScanFileLayout;
    const std::size_t size = file_.size();
    HeaderWindow window(file_);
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
        const unsigned char* const bytes = window.at(at);
        if (bytes == nullptr) {
            fault_ = Fault::kSection;  // cut short since it was opened
            return;
        }
        const ScanFileSectionHeader header = decodeSectionHeader(bytes);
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

void ScanFileSections::readLines(const Section& section, std::size_t first, std::size_t count,
                                 unsigned char* into) const {
    const std::size_t lineBytes =
        static_cast<std::size_t>(section.header.pointsPerLine) * ScanFileLayout::kPointRecordSize;
    int error = 0;
    if (!file_.readAt(section.dataOffset + first * lineBytes, into, count * lineBytes, &error)) {
        if (problem_ != nullptr) {
            problem_->note(ScanFileProblem::Step::kRead, file_.name(),
                           error != 0 ? std::strerror(error) : "it was cut short while it was read");
        }
        throw ETransReadScanSectionFailed();
    }
}

void ScanFileSections::checkUnchanged() const {
    if (!file_.unchanged()) {
        if (problem_ != nullptr) {
            problem_->note(ScanFileProblem::Step::kRead, file_.name(),
                           "it changed while it was read");
        }
        throw ETransReadScanSectionFailed();
    }
}

void ScanFileSections::throwFault() const {
    // What was walked of a file that changed meanwhile tells nothing.
    checkUnchanged();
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
