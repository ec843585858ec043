#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ScanFileFormat.h"
#include "ScanFileInput.h"
#include "ScanFrame.h"
#include "ScanLine.h"
#include "ScanSet.h"
#include "ScanSurface.h"
#include "TKExceptions.h"
#include "TransReader.h"

namespace KORV {

// Reader of the binary type-3 scan file (layout in ScanFileFormat.h). Each
// section with at least one line becomes one completed surface whose frames are
// the section's lines in file order; a line keeps the records of quality 100 or
// more, in file order. Sections with fewer than one line are skipped.
//
// Failures: ETransFileOpenFailed (not a readable regular file),
// ETransReadHeaderFailed (fewer than 256 bytes), ETransReadScanSectionFailed (a
// partial section header, a negative pointsPerLine, or line data running past
// the end of the file). Sizes from the file are checked against the bytes left
// before anything is allocated by them. On a failure the section being read is
// released; the sets of earlier sections stay where the read put them.
//
// The reader keeps no file open between calls; one reader serves any number
// of reads.
template <class T>
class _TransBinType3Reader : public _TransReader<T> {
  public:
    // Names of the sections read by the first operation, in file order. Each
    // such read appends to it (a section's name is added once it is accepted,
    // before its lines are read); nothing clears it while the reader lives.
    std::list<std::string> sectionNames;

    _TransBinType3Reader() = default;
    ~_TransBinType3Reader() override { sectionNames.clear(); }

    // One new scan set with one surface per section, in file order.
    _ScanSet<T>* read(const std::string& fileName) override {
        auto result = std::make_unique<_ScanSet<T>>(0);
        readSections(
            fileName,
            [&](const ScanFileSectionHeader& header) {
                sectionNames.push_back(sectionName(header));
            },
            [&](std::unique_ptr<_ScanSurface<T>> surface) {
                result->surfaces.push_back(surface.get());
                surface.release();
            });
        return result.release();
    }

    // Appends one new scan set per section, each holding that section's surface.
    void read(const std::string& fileName, std::list<_ScanSet<T>*>& scanSets) override {
        readSections(
            fileName, [](const ScanFileSectionHeader&) {},
            [&](std::unique_ptr<_ScanSurface<T>> surface) {
                auto set = std::make_unique<_ScanSet<T>>(0);
                set->surfaces.push_back(surface.get());
                surface.release();
                scanSets.push_back(set.get());
                set.release();
            });
    }

  private:
    // Value given to a frame's synchronisation object once its line is attached.
    static constexpr int kLineFromScanFile = 3;

    // Reads every section; calls accepted(header) for each section with lines,
    // then done(surface) with its completed surface.
    template <class Accepted, class Done>
    static void readSections(const std::string& fileName, Accepted accepted, Done done) {
        using namespace ScanFileLayout;
        ScanFileInput input(fileName);

        unsigned char fileHeader[kFileHeaderSize];
        if (input.read(fileHeader, kFileHeaderSize) < kFileHeaderSize) {
            throw ETransReadHeaderFailed();
        }

        std::vector<unsigned char> lineBuffer;
        for (;;) {
            unsigned char headerBytes[kSectionHeaderSize];
            const std::size_t got = input.read(headerBytes, kSectionHeaderSize);
            if (got == 0) {
                return;  // the file ends at a section boundary
            }
            if (got < kSectionHeaderSize) {
                throw ETransReadScanSectionFailed();
            }
            const ScanFileSectionHeader header = decodeSectionHeader(headerBytes);
            if (header.numLines < 1) {
                continue;  // no line data follows
            }
            accepted(header);

            // Sizes in 64 bits, checked against what the file still holds.
            if (header.pointsPerLine < 0) {
                throw ETransReadScanSectionFailed();
            }
            const std::uint64_t lineBytes =
                static_cast<std::uint64_t>(header.pointsPerLine) * kPointRecordSize;
            const std::uint64_t numLines = static_cast<std::uint64_t>(header.numLines);
            if (lineBytes != 0 && numLines > input.remaining() / lineBytes) {
                throw ETransReadScanSectionFailed();
            }

            // Without records no frame is made, so none is reserved.
            auto surface =
                std::make_unique<_ScanSurface<T>>(lineBytes == 0 ? 0u : unsigned(header.numLines));
            if (lineBytes != 0) {
                lineBuffer.resize(static_cast<std::size_t>(lineBytes));
                for (std::uint64_t i = 0; i < numLines; ++i) {
                    if (input.read(lineBuffer.data(), lineBuffer.size()) < lineBuffer.size()) {
                        throw ETransReadScanSectionFailed();
                    }
                    addLine(*surface, lineBuffer, header.pointsPerLine);
                }
            }
            surface->completed = 1;
            done(std::move(surface));
        }
    }

    // Decodes one line block into a new frame of `surface`.
    static void addLine(_ScanSurface<T>& surface, const std::vector<unsigned char>& block,
                        std::int32_t records) {
        using namespace ScanFileLayout;
        const unsigned char* const first = block.data();
        const unsigned char* const last = first + std::size_t(records) * kPointRecordSize;

        unsigned retained = 0;
        for (const unsigned char* r = first; r != last; r += kPointRecordSize) {
            retained += decodeInt32(r + 12) >= kMinQuality ? 1u : 0u;
        }

        auto line = std::make_unique<_ScanLine<T>>(retained);
        auto point = line->points.begin();
        for (const unsigned char* r = first; r != last; r += kPointRecordSize) {
            const ScanFilePointRecord record = decodePointRecord(r);
            if (record.quality >= kMinQuality) {
                (*point++)->position.set(record.x, record.y, record.z);
            }
        }
        line->completed = true;

        auto frame = std::make_unique<_ScanFrame<T>>();
        frame->setScanLine(line.release());
        frame->syncInterface->lineAttached(kLineFromScanFile);
        surface.addFrame(frame.get());  // on a throw the frame is still ours
        frame.release();
    }
};

}  // namespace KORV
