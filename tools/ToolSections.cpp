#include "ToolSections.h"

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <functional>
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

// Whether `error` is a failed allocation.
bool ranOutOfMemory(const std::exception_ptr& error) {
    if (error == nullptr) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Hands out the sections in order, keeping the bytes of the sections in flight
// within the budget (a section is always let through when none is in flight),
// and stops handing out after a failed section, and after a section that ran
// out of memory: the run then measures the rest one at a time (see
// measureSections).
class SectionQueue {
  public:
    SectionQueue(const ScanFileSections& file, std::vector<SectionOutcome>& outcomes)
        : file_(file),
          outcomes_(outcomes),
          budget_(kInFlightBytesPerRecord * fileRecords(file)),
          end_(file.sections().size()),
          shortOfMemory_(file.sections().size()) {}

    // The next section to work on, or false when there is none.
    bool take(std::size_t& index) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (next_ >= end_ || next_ >= shortOfMemory_) {
                return false;
            }
            const double bytes = sectionBytes(file_.sections()[next_]);
            if (count_ == 0 || inFlight_ + bytes <= budget_) {
                index = next_++;
                inFlight_ += bytes;
                ++count_;
                return true;
            }
            room_.wait(lock);
        }
    }

    // Section `index` is done; a failed one ends the work after it, one that
    // ran out of memory the work from it on.
    void done(std::size_t index, bool failed, bool outOfMemory) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            inFlight_ -= sectionBytes(file_.sections()[index]);
            --count_;
            if (failed && outOfMemory) {
                shortOfMemory_ = std::min(shortOfMemory_, index);
            } else if (failed) {
                end_ = std::min(end_, index + 1);
            }
        }
        room_.notify_all();
    }

    // How many sections may have outcomes: up to the first failed one.
    std::size_t end() const { return end_; }
    // The first section that ran out of memory; the number of sections when none did.
    std::size_t shortOfMemory() const { return shortOfMemory_; }

    std::vector<SectionOutcome>& outcomes() { return outcomes_; }

  private:
    const ScanFileSections& file_;
    std::vector<SectionOutcome>& outcomes_;
    const double budget_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::size_t next_ = 0;
    std::size_t end_;            // sections past the first failed one are not handed out
    std::size_t shortOfMemory_;  // nor those from the first that ran out of memory on
    double inFlight_ = 0;
    std::size_t count_ = 0;  // sections in flight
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

// Measures section `index` into `outcome`, afresh; whether it failed, and
// whether for want of memory.
void measureInto(const ScanFileSections& file, std::size_t index, const ToolProfile& tool,
                 _FeatCommon<double>& feature, SectionOutcome& outcome, bool& failed,
                 bool& outOfMemory) {
    outcome = SectionOutcome();
    try {
        measureOne(file, file.sections()[index], tool, feature, outcome);
    } catch (...) {
        // Only the copies of the texts can fail here.
        outcome.error = std::current_exception();
    }
    failed = outcome.readError != nullptr || outcome.error != nullptr;
    outOfMemory = ranOutOfMemory(outcome.readError) || ranOutOfMemory(outcome.error);
}

void work(SectionQueue& queue, const ScanFileSections& file, const ToolProfile& tool,
          _FeatCommon<double>& feature) {
    std::size_t index = 0;
    while (queue.take(index)) {
        bool failed = false;
        bool outOfMemory = false;
        measureInto(file, index, tool, feature, queue.outcomes()[index], failed, outOfMemory);
        queue.done(index, failed, outOfMemory);
    }
}

// What the slabs that measured sections give back may keep for the next
// sections: no more than the sections in flight may hold (at least one
// section), their slabs counted as mapped, in whole huge pages (two slabs a
// section: the scan points and the working copy).
std::size_t keptSlabBytes(const ScanFileSections& file, unsigned workers) {
    constexpr double kHugePage = double(std::size_t(2) << 20);
    double largest = 0;
    for (const ScanFileSections::Section& section : file.sections()) {
        largest = std::max(largest, sectionBytes(section));
    }
    const double inFlight = std::max(kInFlightBytesPerRecord * fileRecords(file), largest);
    return static_cast<std::size_t>(inFlight + 2.0 * kHugePage * std::max(1u, workers));
}

// Address space that a run on `workers` workers may hold beyond what it holds
// before: a heap arena per worker and one more being made, the slabs in
// flight and kept, the workers' stacks and read buffers.
std::size_t runBytes(const ScanFileSections& file, unsigned workers) {
    constexpr std::size_t kArenaBytes = std::size_t(64) << 20;
    constexpr std::size_t kReadBytes = std::size_t(1) << 20;
    return kArenaBytes * (workers + 1) + 2 * keptSlabBytes(file, workers) +
           workers * (ToolThread::kStackBytes + kReadBytes);
}

// Address space that `workers` workers may hold beyond what the run holds
// before, with a section of the largest size each: its slabs with a margin
// for their rounding to huge pages and the heap's own, the worker's stack
// and read buffer.
double parallelBytes(const ScanFileSections& file, unsigned workers) {
    constexpr double kHugePage = double(std::size_t(2) << 20);
    constexpr double kReadBytes = double(std::size_t(1) << 20);
    double largest = 0;
    for (const ScanFileSections::Section& section : file.sections()) {
        largest = std::max(largest, sectionBytes(section));
    }
    const double perWorker =
        1.5 * largest + 4.0 * kHugePage + double(ToolThread::kStackBytes) + kReadBytes;
    return double(workers) * perWorker;
}

// Whether the memory limits have room for `bytes` more now: so much is
// mapped, untouched, and given back at once. Private writable memory, as the
// heap, the slabs and the stacks are: the data limit (ulimit -d) counts it,
// as the address-space limit (ulimit -v) counts any mapping.
bool memoryHasRoom(std::size_t bytes) {
    void* const reserved = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) {
        return false;
    }
    ::munmap(reserved, bytes);
    return true;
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
                                            _FeatCommon<double>& feature, unsigned workers,
                                            const std::function<void()>& release) {
    std::vector<SectionOutcome> outcomes(file.sections().size());
    SectionQueue queue(file, outcomes);

    // No more workers than the memory limits have room for, each with a
    // section in flight: under a limit the run goes one section at a time,
    // as on one core, rather than fail in parallel and start again with a
    // heap that the parallel work left spread out.
    while (workers > 1 &&
           !memoryHasRoom(static_cast<std::size_t>(parallelBytes(file, workers)))) {
        --workers;
    }
    ScanPointSlab::keepAtMost(keptSlabBytes(file, workers));

    // One heap arena per worker, so that the workers' allocations do not wait
    // for each other, when the memory limits have room for all that the run
    // may hold with them; one arena for all otherwise. An arena reserves
    // 64 MB of address space (twice that while it is made), so each is made
    // before any section is handed out, one worker after the other: what a
    // run reserves, and so how it ends under a limit, does not depend on
    // scheduling.
    const bool ownArenas = workers > 1 && memoryHasRoom(runBytes(file, workers));
    mallopt(M_ARENA_MAX, ownArenas ? static_cast<int>(workers) : 1);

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

    // A section that ran out of memory, beside others or not, is no failure
    // yet: what the run held for the work in parallel goes (the other
    // workers, their stacks and features, the slabs kept, the heap's free
    // top, and what `release` frees), and the sections from it on are
    // measured one at a time on this thread, the ones measured after it in
    // parallel again too. Only a section that does not fit alone then fails
    // the run, whatever the cores and the scheduling.
    std::size_t end = queue.end();
    const std::size_t restart = queue.shortOfMemory();
    if (restart < end) {
        for (std::size_t i = restart; i < outcomes.size(); ++i) {
            outcomes[i] = SectionOutcome();
        }
        ScanPointSlab::keepAtMost(0);
        if (release) {
            release();
        }
        malloc_trim(0);
        for (std::size_t i = restart; i < end; ++i) {
            bool failed = false;
            bool outOfMemory = false;
            measureInto(file, i, tool, feature, outcomes[i], failed, outOfMemory);
            if (failed) {
                end = i + 1;
            }
        }
    }
    outcomes.resize(std::min(outcomes.size(), end));
    return outcomes;
}

}  // namespace KORV
