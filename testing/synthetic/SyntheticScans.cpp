/*
 * Turns geometric descriptions into scan-file sections by sampling them on a grid centred on a
 * point, and builds the benchmark and small sample files from such sections. planeSection and
 * ballSection give ScanFileSection::grid a function that computes each record's offsets with
 * gridOffset, adds NoiseSource noise and rounds to integers; as grid calls it in file order, the
 * noise is fixed by the seed. benchmarkPlanes and benchmarkBalls vary each section's placement by
 * its index, then dropSome lowers the quality of a seeded random subset before the builder
 * serialises the file.
 */
#include "SyntheticScans.h"

#include <cmath>
#include <utility>

namespace korvtest {

namespace {

std::int32_t rounded(double v) {
    // lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<std::int32_t>(std::lround(v));
}

// Offset of grid index k of n from the grid's middle, in spacings.
double gridOffset(int k, int n) {
    // For n = 5 the offsets run -2 to 2; for n = 4 they are -1.5, -0.5, 0.5, 1.5, so the grid is
    // symmetric about the centre.
    return k - (n - 1) / 2.0;
}

}  // namespace

double NoiseSource::next(double amplitude) {
    // 64-bit linear congruential step (Knuth's MMIX constants); the top 53
    // bits make a double in [0, 1).
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Shifting right by 11 keeps the top 53 bits, and scaling by 2^-53 maps them into [0, 1); 2 *
    // unit - 1 then spans [-1, 1).
    const double unit = static_cast<double>(state_ >> 11) * 0x1.0p-53;
    return amplitude * (2.0 * unit - 1.0);
}

ScanFileSection planeSection(const std::string& name, const PlanePatch& patch) {
    NoiseSource noise(patch.seed);
    return ScanFileSection::grid(
        name, patch.numLines, patch.pointsPerLine, [&](int line, int point) {
            const double dx = gridOffset(point, patch.pointsPerLine) * patch.spacing;
            const double dy = gridOffset(line, patch.numLines) * patch.spacing;
            // With noise amplitude 0 the draw adds nothing but still advances the sequence.
            const double z =
                patch.z0 + patch.slopeX * dx + patch.slopeY * dy + noise.next(patch.noise);
            return ScanFileRecord{rounded(patch.centreX + dx), rounded(patch.centreY + dy),
                                  rounded(z), 100};
        });
}

ScanFileSection ballSection(const std::string& name, const BallCap& cap) {
    NoiseSource noise(cap.seed);
    // reach is compared squared below, so no square root is taken for points off the cap.
    const double reach = cap.coverage * cap.radius;
    return ScanFileSection::grid(name, cap.numLines, cap.pointsPerLine, [&](int line, int point) {
        const double dx = gridOffset(point, cap.pointsPerLine) * cap.spacing;
        const double dy = gridOffset(line, cap.numLines) * cap.spacing;
        const double planar = dx * dx + dy * dy;
        // Points off the cap keep their place in the line with z at centreZ and quality 0, and
        // draw no noise, so a change of coverage shifts the noise of all later points.
        if (planar > reach * reach) {
            return ScanFileRecord{rounded(cap.centreX + dx), rounded(cap.centreY + dy),
                                  rounded(cap.centreZ), 0};
        }
        // With coverage at most 1, planar is at most radius squared here, so the root's argument
        // is not negative.
        const double z =
            cap.centreZ + std::sqrt(cap.radius * cap.radius - planar) + noise.next(cap.noise);
        return ScanFileRecord{rounded(cap.centreX + dx), rounded(cap.centreY + dy), rounded(z),
                              100};
    });
}

std::vector<ScanFileRecord> retainedRecords(const ScanFileSection& section) {
    std::vector<ScanFileRecord> records;
    for (const ScanFileLine& line : section.lines) {
        for (const ScanFileRecord& record : line) {
            // Quality 50 from dropSome and 0 from ballSection both fall below this threshold.
            if (record.quality >= 100) {
                records.push_back(record);
            }
        }
    }
    return records;
}

namespace {

// Sets 3 percent of the records, spread at random, below quality 100.
void dropSome(ScanFileSection& section, std::uint64_t seed) {
    NoiseSource pick(seed);
    for (ScanFileLine& line : section.lines) {
        for (ScanFileRecord& record : line) {
            // next(0.5) + 0.5 lies in [0, 1), so about 3 records in 100 pass; one draw per record
            // keeps the choice fixed by the seed.
            if (pick.next(0.5) + 0.5 < 0.03) {
                record.quality = 50;
            }
        }
    }
}

// 8 * 500 * 1000 = 4,000,000 records of 16 bytes each.
constexpr int kBenchmarkSections = 8;
constexpr int kBenchmarkLines = 500;
constexpr int kBenchmarkPoints = 1000;

// The planes and the ball caps of the benchmark files, `sections` of
// `lines` lines of `points` records; the caps' grid is as wide whatever its
// points.
std::string benchmarkPlanes(int sections, int lines, int points) {
    ScanFileBuilder builder;
    for (int s = 0; s < sections; ++s) {
        PlanePatch patch;
        // Planes sit 2000 apart in z; slopeX cycles through 0, 0.004 and 0.008 with s % 3, and
        // slopeY alternates 0 and -0.003.
        patch.z0 = 2000.0 * s;
        patch.slopeX = 0.004 * (s % 3);
        patch.slopeY = -0.003 * (s % 2);
        patch.numLines = lines;
        patch.pointsPerLine = points;
        patch.spacing = 20.0;
        patch.noise = 3.0;
        // Noise seeds 300 + s and drop seeds 400 + s give each section its own fixed streams.
        patch.seed = 300 + s;
        ScanFileSection section = planeSection("plane", patch);
        dropSome(section, 400 + s);
        builder.section(std::move(section));
    }
    return builder.bytes();
}

std::string benchmarkBalls(int sections, int lines, int points) {
    ScanFileBuilder builder;
    for (int s = 0; s < sections; ++s) {
        BallCap cap;
        // The eight centres lie on a 4 by 2 layout, 50000 apart in x and 60000 in y, more than the
        // 40000 diameter.
        cap.centreX = 50000.0 * (s % 4);
        cap.centreY = 60000.0 * (s / 4);
        cap.centreZ = 100.0 * s;
        cap.radius = 20000.0;
        cap.numLines = lines;
        cap.pointsPerLine = points;
        // Scaling the spacing inversely with points keeps the width (points - 1) * spacing near
        // 30000: 999 * 30 = 29970 for 1000 points, 19 * 1500 = 28500 for 20.
        cap.spacing = 30.0 * kBenchmarkPoints / points;
        // In the benchmark grid the farthest corner is about sqrt(14985^2 + 7485^2), roughly
        // 16750, from the centre, inside radius 20000, so every point lies on the cap before
        // dropSome.
        cap.coverage = 1.0;
        cap.noise = 2.0;
        cap.seed = 500 + s;
        ScanFileSection section = ballSection("ball", cap);
        dropSome(section, 600 + s);
        builder.section(std::move(section));
    }
    return builder.bytes();
}

constexpr int kSmallSections = 3;
constexpr int kSmallLines = 20;
constexpr int kSmallPoints = 20;

}  // namespace

std::string benchmarkPlaneFile() {
    return benchmarkPlanes(kBenchmarkSections, kBenchmarkLines, kBenchmarkPoints);
}

std::string benchmarkBallFile() {
    return benchmarkBalls(kBenchmarkSections, kBenchmarkLines, kBenchmarkPoints);
}

// The small files use the same generators with 3 sections of 20 by 20.
std::string smallPlaneFile() {
    return benchmarkPlanes(kSmallSections, kSmallLines, kSmallPoints);
}

std::string smallBallFile() {
    return benchmarkBalls(kSmallSections, kSmallLines, kSmallPoints);
}

}  // namespace korvtest
