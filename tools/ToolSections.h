#pragma once

// The measurement loop of a tool run over the sections of a checked scan
// file: each section is decoded into its scan set, measured, shown and logged
// on one of several threads, and the scan set goes as soon as its feature is
// measured. The outcomes come back in section order, for the run to write in
// that order; nothing is written to the tool's streams here.
//
// Each worker has a measuring feature of its own (made with the tool's
// makeFeature), so every feature and every scan set is used by one thread at
// a time. Workers take the sections in file order; a section that fails
// (decoding or measuring) ends the loop after it: later sections that are not
// started yet are not started. The slabs of the sections in flight are
// reserved before the workers start, for as many workers as the memory limits
// have room: a run under a limit goes on fewer, so it ends the same way every
// time, whatever its cores or its scheduling.
//
// The threads are a decision of speed: the sections are measured in parallel
// rather than one after the other on the run's one thread; the outcomes and
// what the run writes are the same.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "FeatCommon.h"
#include "ScanFileSections.h"
#include "ToolProfile.h"

namespace KORV {

struct SectionOutcome {
    // The measured feature; null when the section failed.
    std::unique_ptr<_FeatCommon<double>> result;
    // The console lines and the log text of the feature, as far as they were
    // written before a failure.
    std::string console;
    std::string log;
    // What the decoding of the section raised: the run reports it as a failed
    // read of the scan file.
    std::exception_ptr readError;
    // What measuring, showing or logging the feature raised.
    std::exception_ptr error;
};

// Measures the sections of `file` in order; `feature` is the measuring feature
// of the calling thread, which takes part as one of at most `workers`
// workers. The result holds one outcome per section up to the first that
// failed. The memory of the slabs released meanwhile is kept for later slabs
// (ScanPointSlab::reserve).
std::vector<SectionOutcome> measureSections(const ScanFileSections& file, const ToolProfile& tool,
                                            _FeatCommon<double>& feature, unsigned workers);

// The workers for `file` on this machine: the cores this process may run on,
// no more than there are sections, and no more than the sections whose points
// (scan data and working copy) fit together in kInFlightBytesPerRecord bytes
// per record of the file.
unsigned sectionWorkers(const ScanFileSections& file);

// Bytes per file record that the sections in flight may hold between them.
constexpr double kInFlightBytesPerRecord = 52.0;

}  // namespace KORV
