#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ScanFileFormat.h"
#include "ScanFileSections.h"
#include "ScanFrame.h"
#include "ScanLine.h"
#include "ScanPointSlab.h"
#include "ScanSet.h"
#include "ScanSurface.h"
#include "TKBadAllocation.h"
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
// the end of the file, or a file whose size or contents change while it is
// read). Every section header is checked against the bytes the file holds
// before anything is allocated by them. On a failure the sets of earlier
// sections stay where the read put them.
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

    // One new scan set holding the surface of one section of `file`; the tools
    // read the sections of a file this way, each on whichever thread measures
    // it. Each line is handed to visit(line) as soon as it is decoded, in file
    // order (the order of the set's frames). A file that has changed since it
    // was opened fails the section (ETransReadScanSectionFailed), also after
    // its last line was handed out.
    template <class Visit = IgnoreLine>
    static std::unique_ptr<_ScanSet<T>> readSection(const ScanFileSections& file,
                                                    const ScanFileSections::Section& section,
                                                    Visit&& visit = Visit{}) {
        std::unique_ptr<_ScanSurface<T>> surface = decodeSection(file, section, visit);
        auto set = std::make_unique<_ScanSet<T>>(0);
        set->surfaces.push_back(surface.get());
        surface.release();
        return set;
    }

  private:
    // Value given to a frame's synchronisation object once its line is attached.
    static constexpr int kLineFromScanFile = 3;
    // Bytes of line blocks taken by one read, at least one line.
    static constexpr std::size_t kReadBytes = 65536;

    // Reads every section; calls accepted(header) for each section with lines,
    // then done(surface) with its completed surface. The file is checked whole
    // first; the sections before a fault are still handed out, in order, and
    // the fault is raised after them (after accepted() for a section whose
    // header was accepted).
    template <class Accepted, class Done>
    static void readSections(const std::string& fileName, Accepted accepted, Done done) {
        const ScanFileSections file(fileName);
        for (const ScanFileSections::Section& section : file.sections()) {
            accepted(section.header);
            done(decodeSection(file, section, IgnoreLine{}));
        }
        if (file.faultSectionAccepted()) {
            accepted(file.faultHeader());
        }
        file.throwFault();
    }

    // The completed surface of one checked section: one frame per line, in
    // file order (none when the lines hold no records). The line blocks are
    // read into one buffer of whole lines, reused for the whole section; the
    // file is checked for a change once they are all read.
    template <class Visit>
    static std::unique_ptr<_ScanSurface<T>> decodeSection(const ScanFileSections& file,
                                                          const ScanFileSections::Section& section,
                                                          Visit&& visit) {
        const std::int32_t records = section.header.pointsPerLine;
        // Without records no frame is made, so none is reserved.
        auto surface = std::make_unique<_ScanSurface<T>>(
            records == 0 ? 0u : unsigned(section.header.numLines));
        if (records != 0) {
            const std::size_t lines = std::size_t(section.header.numLines);
            const std::size_t lineBytes = std::size_t(records) * ScanFileLayout::kPointRecordSize;
            const std::size_t linesPerRead =
                std::min(lines, std::max<std::size_t>(1, kReadBytes / lineBytes));
            std::vector<unsigned char> buffer;
            try {
                buffer.resize(linesPerRead * lineBytes);
            } catch (const std::bad_alloc&) {
                throw TKBadAllocation();
            }
            // Room for every record, retained or not; the pages of what stays
            // unused are never touched.
            const ScanPointSlab::Handle slab(
                lines * _ScanLine<T>::template slabBytes<_ScanPoint<T>>(std::size_t(records)));
            for (std::size_t first = 0; first < lines; first += linesPerRead) {
                const std::size_t count = std::min(linesPerRead, lines - first);
                file.readLines(section, first, count, buffer.data());
                for (std::size_t i = 0; i < count; ++i) {
                    addLine(*surface, buffer.data() + i * lineBytes, records, slab.get(), visit);
                }
            }
        }
        file.checkUnchanged();
        surface->completed = 1;
        return surface;
    }

    // Decodes one line block into a new frame of `surface`.
    template <class Visit>
    static void addLine(_ScanSurface<T>& surface, const unsigned char* first, std::int32_t records,
                        ScanPointSlab* slab, Visit&& visit) {
        using namespace ScanFileLayout;
        const unsigned char* const last = first + std::size_t(records) * kPointRecordSize;

        unsigned retained = 0;
        for (const unsigned char* r = first; r != last; r += kPointRecordSize) {
            retained += decodeInt32(r + 12) >= kMinQuality ? 1u : 0u;
        }

        auto line = std::make_unique<_ScanLine<T>>(0u);
        try {
            const unsigned char* r = first;
            line->template appendBlock<_ScanPoint<T>>(
                retained,
                [r](void* at, std::size_t) mutable {
                    while (decodeInt32(r + 12) < kMinQuality) {
                        r += kPointRecordSize;  // dropped
                    }
                    auto* point = new (at) _ScanPoint<T>;
                    point->position.set(decodeInt32(r), decodeInt32(r + 4), decodeInt32(r + 8));
                    r += kPointRecordSize;
                    return point;
                },
                slab);
        } catch (const std::bad_alloc&) {
            throw TKBadAllocation();
        }
        line->completed = true;
        visit(static_cast<const _ScanLine<T>&>(*line));

        auto frame = std::make_unique<_ScanFrame<T>>();
        frame->setScanLine(line.release());
        frame->syncInterface->lineAttached(kLineFromScanFile);
        surface.addFrame(frame.get());  // on a throw the frame is still ours
        frame.release();
    }
};

}  // namespace KORV
