/*
 * Tests measureSections and sectionWorkers on synthetic scan files that ScanFileBuilder writes to
 * temporary files. Each test opens a file with ScanFileSections and measures it through a
 * ToolProfile, whose factory makes the feature passed in. The checks are that outcomes arrive in
 * section order and match across worker counts, and that the outcome list stops at a failing
 * section. They also check that every point slab is handed back with only the in-flight slabs'
 * memory kept, and that a memory failure counts as that section's own error. gNeverFits is global
 * state that a test sets before its runs and resets afterwards.
 */
#include "ToolSections.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "FeatPatch.h"
#include "ScanFileBuilder.h"
#include "ScanFileSections.h"
#include "ScanPointSlab.h"
#include "ScanSet.h"
#include "SyntheticScans.h"
#include "TKExceptions.h"
#include "TemporaryFile.h"
#include "ToolLines.h"
#include "ToolReports.h"
#include "ToolRun.h"

namespace {

using KORV::ScanFileSections;
using KORV::SectionOutcome;

std::unique_ptr<KORV::_FeatCommon<double>> makePatch() {
    return std::make_unique<KORV::_FeatPatch<double>>();
}

// The fourth string is the console header; each successful outcome's console text is expected to
// begin with it.
const KORV::ToolProfile kPatchTool = {
    "Usage: patches", "   first",      "   second",           "   [Patch] -\n",
    makePatch,        KORV::showPatch, KORV::writeFlatReport,
};

// n tilted patches of 30 x 40 points with noise, each a little different.
korvtest::ScanFileBuilder patches(int n) {
    korvtest::ScanFileBuilder b;
    for (int s = 0; s < n; ++s) {
        korvtest::PlanePatch patch;
        // Section s lies at z = 100 s, so a section can be recognised from the height of any of
        // its points.
        patch.z0 = 100.0 * s;
        patch.slopeX = 0.01 * (s % 4);
        patch.slopeY = -0.02 * (s % 3);
        patch.numLines = 30;
        patch.pointsPerLine = 40;
        patch.noise = 3.0;
        // A distinct seed gives each section its own noise, so sections differ even when their
        // slopes repeat.
        patch.seed = 10 + s;
        b.section(korvtest::planeSection("p", patch));
    }
    return b;
}

// A fresh feature and file reader are made for every call, so runs with different worker counts
// share no measuring state.
std::vector<SectionOutcome> measure(const std::string& path, unsigned workers) {
    const ScanFileSections file(path);
    std::unique_ptr<KORV::_FeatCommon<double>> feature = makePatch();
    return KORV::measureSections(file, kPatchTool, *feature, workers);
}

}  // namespace

TEST(measureSections, AnyNumberOfWorkersGivesTheOutcomesOfOneInSectionOrder) {
    const korvtest::TemporaryFile file(patches(11).bytes());
    const std::vector<SectionOutcome> one = measure(file.path(), 1);
    ASSERT_EQ(one.size(), 11u);
    for (std::size_t k = 0; k < one.size(); ++k) {
        ASSERT_NE(one[k].result, nullptr);
        EXPECT_EQ(one[k].error, nullptr);
        // The patch of section k lies at z = 100 k.
        EXPECT_NEAR(one[k].result->location[2], 100.0 * double(k), 1.0);
        // rfind with position 0 returns 0 only when the string starts with the given prefix.
        EXPECT_EQ(one[k].console.rfind("   [Patch] -\n      <GeoPoint", 0), 0u);
        EXPECT_EQ(one[k].log.rfind("<FeatPatch>", 0), 0u);
    }
    // With 16 workers there are more workers than the 11 sections, which must still give the same
    // ordered outcomes.
    for (unsigned workers : {2u, 4u, 16u}) {
        SCOPED_TRACE(workers);
        const std::vector<SectionOutcome> many = measure(file.path(), workers);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t k = 0; k < one.size(); ++k) {
            EXPECT_EQ(many[k].console, one[k].console);
            EXPECT_EQ(many[k].log, one[k].log);
        }
    }
}

TEST(measureSections, AFailedSectionIsTheLastOutcome) {
    // Section 4 (index 3) has two points: its plane fit cannot succeed.
    korvtest::ScanFileBuilder b = patches(3);
    // Two points at the same height cannot define a plane, so this section's fit fails.
    b.section("two", {{{0, 0, 0, 100}, {10, 0, 0, 100}}});
    const korvtest::ScanFileBuilder rest = patches(5);
    // The other builder's bytes, minus its file header, add five more sections after the failing
    // one; the expected count of 4 shows they produce no outcomes.
    b.raw(rest.bytes().substr(korvtest::ScanFileBuilder::kFileHeaderSize));
    const korvtest::TemporaryFile file(b.bytes());
    for (unsigned workers : {1u, 3u, 8u}) {
        SCOPED_TRACE(workers);
        const std::vector<SectionOutcome> outcomes = measure(file.path(), workers);
        ASSERT_EQ(outcomes.size(), 4u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NE(outcomes[k].result, nullptr);
            EXPECT_EQ(outcomes[k].error, nullptr);
        }
        EXPECT_EQ(outcomes[3].result, nullptr);
        // A null readError means the section was read without trouble and only its measure failed.
        EXPECT_EQ(outcomes[3].readError, nullptr);
        ASSERT_NE(outcomes[3].error, nullptr);
        EXPECT_THROW(std::rethrow_exception(outcomes[3].error), KORV::EFeatException);
        EXPECT_EQ(outcomes[3].console, "");  // nothing is shown of a failed measure
        EXPECT_EQ(outcomes[3].log, "");
    }
}

TEST(sectionWorkers, AtLeastOneAndNoMoreThanTheSections) {
    for (int n : {0, 1, 3, 40}) {
        SCOPED_TRACE(n);
        const korvtest::TemporaryFile file(patches(n).bytes());
        const ScanFileSections sections(file.path());
        const unsigned workers = KORV::sectionWorkers(sections);
        EXPECT_GE(workers, 1u);
        // An empty file still yields one worker, so the bound for n = 0 is 1.
        EXPECT_LE(workers, static_cast<unsigned>(n > 0 ? n : 1));
    }
}

TEST(measureSections, ReservesTheSlabsOfTheSectionsInFlightAndKeepsNoMore) {
    // Memory kept from before the run, beyond what this file's sections need.
    KORV::ScanPointSlab::keepAtMost(KORV::ScanPointSlab::kDefaultKeptBytes);
    { const KORV::ScanPointSlab::Handle earlier(std::size_t(64) << 20); }
    ASSERT_GE(KORV::ScanPointSlab::keptBytes(), std::size_t(64) << 20);

    const korvtest::TemporaryFile file(patches(5).bytes());
    const std::size_t slabsBefore = KORV::ScanPointSlab::live();
    const std::vector<SectionOutcome> outcomes = measure(file.path(), 2);
    ASSERT_EQ(outcomes.size(), 5u);
    EXPECT_EQ(KORV::ScanPointSlab::live(), slabsBefore) << "every slab was given back";
    // Two workers' two slabs, each of these small sections in one huge page.
    EXPECT_EQ(KORV::ScanPointSlab::keptBytes(), 2 * 2 * std::size_t(2 << 20));
    // Restores the default so that later tests start from the same kept limit.
    KORV::ScanPointSlab::keepAtMost(KORV::ScanPointSlab::kDefaultKeptBytes);
}

namespace {

// The section whose measure always runs short of memory; -1 for none.
std::atomic<int> gNeverFits{-1};

// Measures a patch as _FeatPatch does, but runs short of memory for section
// gNeverFits (the patches of patches() lie at z = 100 k).
class ShortPatch : public KORV::_FeatCommon<double> {
  public:
    ShortPatch() : _FeatCommon<double>("<ShortPatchKey/>") {}
    _FeatCommon* measure(const KORV::_ScanSet<double>& set) override {
        // The first point's height identifies the section: for section 3 a height near 302 gives
        // lround(3.02) = 3.
        const double z = set.surfaces[0]->frames[0]->scanLine->points[0]->position[2];
        if (std::lround(z / 100.0) == gNeverFits.load()) {
            throw std::bad_alloc();
        }
        // Every other section is measured by an ordinary patch feature.
        return patch_.measure(set);
    }
    // Writing and reading do nothing, because this feature only has to make measuring fail.
    void write(std::ostream&) const override {}
    void read(std::istream&) override {}

  private:
    KORV::_FeatPatch<double> patch_;
};

std::unique_ptr<KORV::_FeatCommon<double>> makeShortPatch() {
    return std::make_unique<ShortPatch>();
}

const KORV::ToolProfile kShortTool = {
    "Usage: short",  "   first",      "   second",           "   [Patch] -\n",
    makeShortPatch, KORV::showPatch, KORV::writeFlatReport,
};

std::vector<SectionOutcome> measureShort(const std::string& path, unsigned workers) {
    const ScanFileSections file(path);
    std::unique_ptr<KORV::_FeatCommon<double>> feature = makeShortPatch();
    return KORV::measureSections(file, kShortTool, *feature, workers);
}

// Rethrowing is the only way to inspect an exception_ptr; true means the stored error is
// std::bad_alloc.
bool isAllocationFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

TEST(measureSections, ASectionShortOfMemoryAloneFailsAsOnOneWorker) {
    const korvtest::TemporaryFile file(patches(6).bytes());
    // Section 3 runs short of memory, so sections 4 and 5 of the 6 yield no outcomes.
    gNeverFits = 3;
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        const std::vector<SectionOutcome> outcomes = measureShort(file.path(), workers);
        ASSERT_EQ(outcomes.size(), 4u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NE(outcomes[k].result, nullptr);
            EXPECT_EQ(outcomes[k].error, nullptr);
        }
        EXPECT_EQ(outcomes[3].result, nullptr);
        ASSERT_NE(outcomes[3].error, nullptr);
        EXPECT_TRUE(isAllocationFailure(outcomes[3].error));
    }
    // Resets the global so that later tests using ShortPatch measure every section.
    gNeverFits = -1;
}
