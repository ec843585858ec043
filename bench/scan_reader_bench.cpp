// Reading a scan file of realistic size with the tools' read operation: 20
// sections of 100 lines of 1000 points (2 million records, 32 MB), one record
// in 20 below the quality limit. The file is in the page cache after the first
// iteration, so the figures are the reader's own cost: decoding and building
// the containers.

#include <benchmark/benchmark.h>

#include <list>
#include <memory>
#include <string>

#include "ScanFileBuilder.h"
#include "TemporaryFile.h"
#include "TransBinType3Reader.h"

namespace {

using korvtest::ScanFileBuilder;
using korvtest::ScanFileRecord;
using korvtest::ScanFileSection;

struct ScanFile {
    std::unique_ptr<korvtest::TemporaryFile> file;
    std::size_t bytes = 0;
    std::int64_t records = 0;
};

// The file for `sections` x `lines` x `points`, made once per shape.
const ScanFile& scanFile(int sections, int lines, int points) {
    static ScanFile made;
    if (!made.file) {
        ScanFileBuilder builder;
        for (int s = 0; s < sections; ++s) {
            builder.section(ScanFileSection::grid(
                "section " + std::to_string(s), lines, points, [s](int l, int p) {
                    // A gently tilted plane in microns, with a dropped record every 20.
                    return ScanFileRecord{p * 25, l * 50, 10000 * s + p / 4 + l / 2,
                                          (p + l) % 20 == 0 ? 40 : 180};
                }));
        }
        const std::string bytes = builder.bytes();
        made.file = std::make_unique<korvtest::TemporaryFile>(bytes);
        made.bytes = bytes.size();
        made.records = std::int64_t(sections) * lines * points;
    }
    return made;
}

void deleteAll(std::list<KORV::_ScanSet<double>*>& sets) {
    for (auto* s : sets) {
        delete s;
    }
    sets.clear();
}

void BM_ReadScanFile(benchmark::State& state) {
    const ScanFile& file = scanFile(20, 100, 1000);
    KORV::_TransBinType3Reader<double> reader;
    std::list<KORV::_ScanSet<double>*> sets;
    for (auto _ : state) {
        reader.read(file.file->path(), sets);
        benchmark::DoNotOptimize(sets.back());
        state.PauseTiming();
        deleteAll(sets);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * file.records);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.bytes));
    state.counters["records"] = static_cast<double>(file.records);
}
BENCHMARK(BM_ReadScanFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Deleting what one read built: the other half of a tool's cost per file.
void BM_DeleteScanSets(benchmark::State& state) {
    const ScanFile& file = scanFile(20, 100, 1000);
    KORV::_TransBinType3Reader<double> reader;
    std::list<KORV::_ScanSet<double>*> sets;
    for (auto _ : state) {
        state.PauseTiming();
        reader.read(file.file->path(), sets);
        state.ResumeTiming();
        deleteAll(sets);
    }
    state.SetItemsProcessed(state.iterations() * file.records);
}
BENCHMARK(BM_DeleteScanSets)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
