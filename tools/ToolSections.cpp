#include "ToolSections.h"

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <future>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>

#include "FeatPatch.h"
#include "FeatPointWalk.h"
#include "FeatScanPoint.h"
#include "PointMoments.h"
#include "ScanPoint.h"
#include "ScanPointSlab.h"
#include "ScanSet.h"
#include "ToolThread.h"
#include "TransBinType3Reader.h"

namespace KORV {

namespace {

// Heap bytes that a section in flight may hold at least, beside its slabs.
constexpr std::size_t kHeapBytes = std::size_t(4) << 20;
// Address space of a heap arena.
constexpr std::size_t kArenaBytes = std::size_t(64) << 20;

// Bytes that a section holds while it is measured: its scan points and the
// feature scan points of the working copy, each with its pointer in a line.
double sectionBytes(const ScanFileSections::Section& section) {
    constexpr double kPerRecord =
        sizeof(_ScanPoint<double>) + sizeof(_FeatScanPoint<double>) + 2 * sizeof(void*);
    return kPerRecord * static_cast<double>(section.dataBytes / ScanFileLayout::kPointRecordSize);
}

double fileRecords(const ScanFileSections& file) {
    double records = 0;
    for (const ScanFileSections::Section& section : file.sections()) {
        records += static_cast<double>(section.dataBytes / ScanFileLayout::kPointRecordSize);
    }
    return records;
}

unsigned availableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        const int count = CPU_COUNT(&cores);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// Hands out the sections in order, and stops handing out after a failed one.
class SectionQueue {
  public:
    explicit SectionQueue(std::vector<SectionOutcome>& outcomes)
        : outcomes_(outcomes), end_(outcomes.size()) {}

    // The next section to work on, or false when there is none.
    bool take(std::size_t& index) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_ >= end_) {
            return false;
        }
        index = next_++;
        return true;
    }

    // Section `index` is done; a failed one ends the work after it.
    void done(std::size_t index, bool failed) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed) {
            end_ = std::min(end_, index + 1);
        }
    }

    // How many sections may have outcomes: up to the first failed one.
    std::size_t end() const { return end_; }

    std::vector<SectionOutcome>& outcomes() { return outcomes_; }

  private:
    std::vector<SectionOutcome>& outcomes_;
    std::mutex mutex_;
    std::size_t next_ = 0;
    std::size_t end_;  // sections past the first failed one are not handed out
};

// Decodes, measures, shows and logs one section. A patch gets the moments of
// the section's points, summed line by line as they are decoded.
void measureOne(const ScanFileSections& file, const ScanFileSections::Section& section,
                const ToolProfile& tool, _FeatCommon<double>& feature, SectionOutcome& outcome) {
    auto* const patch = dynamic_cast<_FeatPatch<double>*>(&feature);
    PointMoments everyPoint;
    std::unique_ptr<_ScanSet<double>> scanSet;
    try {
        if (patch != nullptr) {
            scanSet = _TransBinType3Reader<double>::readSection(
                file, section, [&everyPoint](const _ScanLine<double>& line) {
                    feat_detail::addLinePositions(line, everyPoint);
                });
        } else {
            scanSet = _TransBinType3Reader<double>::readSection(file, section);
        }
    } catch (...) {
        outcome.readError = std::current_exception();
        return;
    }
    std::ostringstream console;
    std::ostringstream log;
    try {
        std::unique_ptr<_FeatCommon<double>> result(
            patch != nullptr ? patch->measure(*scanSet, everyPoint) : feature.measure(*scanSet));
        destroyOwnSet(scanSet);  // the tool's features copy it and change nothing
        console << tool.blockHeader;
        tool.showFeature(console, *result);
        result->write(log);
        log << std::endl;
        outcome.result = std::move(result);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    outcome.console = console.str();
    outcome.log = log.str();
}

void work(SectionQueue& queue, const ScanFileSections& file, const ToolProfile& tool,
          _FeatCommon<double>& feature) {
    std::size_t index = 0;
    while (queue.take(index)) {
        SectionOutcome& outcome = queue.outcomes()[index];
        try {
            measureOne(file, file.sections()[index], tool, feature, outcome);
        } catch (...) {
            // Only the copies of the texts can fail here.
            outcome.error = std::current_exception();
        }
        queue.done(index, outcome.readError != nullptr || outcome.error != nullptr);
    }
}

// Reserves the slabs of `workers` sections in flight at once: a section holds
// two, its scan points and its working copy, each at most as large as those
// of the file's largest section; and, beside them, room for what the sections
// in flight hold on the heap (a quarter of their slabs) and for the workers'
// heap arenas, which goes back to the system for the heap at once. False,
// with nothing reserved, when the system does not give it all.
bool reserveSections(const ScanFileSections& file, unsigned workers) {
    std::size_t points = 0;
    std::size_t copies = 0;
    for (const ScanFileSections::Section& section : file.sections()) {
        const std::size_t records = std::size_t(section.header.pointsPerLine);
        const std::size_t lines = std::size_t(section.header.numLines);
        points = std::max(points, lines * _ScanLine<double>::slabBytes<_ScanPoint<double>>(records));
        copies =
            std::max(copies, lines * _ScanLine<double>::slabBytes<_FeatScanPoint<double>>(records));
    }
    std::vector<std::size_t> slabs;
    for (unsigned w = 0; w < workers; ++w) {
        slabs.push_back(points);
        slabs.push_back(copies);
    }
    if (!ScanPointSlab::reserve(slabs.data(), slabs.size())) {
        return false;
    }
    // The heap's room is writable memory, which both limits count; an arena
    // of its own for each worker after the first reserves address space, and
    // one more while it is made.
    const std::size_t heap = std::max<std::size_t>(kHeapBytes, (points + copies) / 4) * workers;
    const std::size_t arenas = kArenaBytes * workers;
    void* const room =
        ::mmap(nullptr, heap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* const space =
        workers > 1 ? ::mmap(nullptr, arenas, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                    : nullptr;
    const bool fits = room != MAP_FAILED && space != MAP_FAILED;
    if (room != MAP_FAILED) {
        ::munmap(room, heap);
    }
    if (space != MAP_FAILED && space != nullptr) {
        ::munmap(space, arenas);
    }
    if (!fits) {
        ScanPointSlab::reserve(nullptr, 0);
    }
    return fits;
}

// The calling thread's first allocation gives it its heap arena.
void makeFirstAllocation() {
    void* volatile first = std::malloc(1);
    std::free(first);
}

}  // namespace

unsigned sectionWorkers(const ScanFileSections& file) {
    const std::size_t sections = file.sections().size();
    double largest = 0;
    for (const ScanFileSections::Section& section : file.sections()) {
        largest = std::max(largest, sectionBytes(section));
    }
    std::size_t byMemory = sections;
    if (largest > 0) {
        byMemory = static_cast<std::size_t>(kInFlightBytesPerRecord * fileRecords(file) / largest);
    }
    const std::size_t workers = std::min<std::size_t>({availableCores(), sections, byMemory});
    return static_cast<unsigned>(std::max<std::size_t>(1, workers));
}

std::vector<SectionOutcome> measureSections(const ScanFileSections& file, const ToolProfile& tool,
                                            _FeatCommon<double>& feature, unsigned workers) {
    std::vector<SectionOutcome> outcomes(file.sections().size());
    SectionQueue queue(outcomes);

    // What the sections in flight will hold is reserved before any section
    // thread starts, for as many workers as the memory limits have room:
    // under a limit the run goes on fewer, down to one (whose slabs are made
    // as it goes when even its reservation fails), and so ends the same way
    // on every run, whatever its scheduling.
    while (!reserveSections(file, workers) && workers > 1) {
        --workers;
    }
    // One heap arena per worker, so that the workers' allocations do not wait
    // for each other; each is made before any section is handed out, one
    // worker after the other, so that what a run holds does not depend on
    // scheduling either.
    mallopt(M_ARENA_MAX, static_cast<int>(workers));

    {
        // The other workers' features and threads; a worker that cannot be
        // made leaves its share to the others.
        std::vector<std::unique_ptr<_FeatCommon<double>>> features;
        std::vector<std::unique_ptr<ToolThread>> threads;
        for (unsigned w = 1; w < workers; ++w) {
            try {
                features.push_back(tool.makeFeature());
                _FeatCommon<double>& own = *features.back();
                auto started = std::make_shared<std::promise<void>>();
                std::future<void> arenaMade = started->get_future();
                threads.push_back(
                    std::make_unique<ToolThread>([&queue, &file, &tool, &own, started] {
                        makeFirstAllocation();
                        started->set_value();
                        work(queue, file, tool, own);
                    }));
                arenaMade.wait();
            } catch (const std::exception&) {
                break;
            }
        }
        work(queue, file, tool, feature);
        threads.clear();  // waits for every thread and gives its stack back
    }
    outcomes.resize(std::min(outcomes.size(), queue.end()));
    return outcomes;
}

}  // namespace KORV
