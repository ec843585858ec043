#include "SyntheticScans.h"

#include <cmath>

namespace korvtest {

namespace {

std::int32_t rounded(double v) {
    return static_cast<std::int32_t>(std::lround(v));
}

// Offset of grid index k of n from the grid's middle, in spacings.
double gridOffset(int k, int n) {
    return k - (n - 1) / 2.0;
}

}  // namespace

double NoiseSource::next(double amplitude) {
    // 64-bit linear congruential step (Knuth's MMIX constants); the top 53
    // bits make a double in [0, 1).
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    const double unit = static_cast<double>(state_ >> 11) * 0x1.0p-53;
    return amplitude * (2.0 * unit - 1.0);
}

ScanFileSection planeSection(const std::string& name, const PlanePatch& patch) {
    NoiseSource noise(patch.seed);
    return ScanFileSection::grid(
        name, patch.numLines, patch.pointsPerLine, [&](int line, int point) {
            const double dx = gridOffset(point, patch.pointsPerLine) * patch.spacing;
            const double dy = gridOffset(line, patch.numLines) * patch.spacing;
            const double z =
                patch.z0 + patch.slopeX * dx + patch.slopeY * dy + noise.next(patch.noise);
            return ScanFileRecord{rounded(patch.centreX + dx), rounded(patch.centreY + dy),
                                  rounded(z), 100};
        });
}

ScanFileSection ballSection(const std::string& name, const BallCap& cap) {
    NoiseSource noise(cap.seed);
    const double reach = cap.coverage * cap.radius;
    return ScanFileSection::grid(name, cap.numLines, cap.pointsPerLine, [&](int line, int point) {
        const double dx = gridOffset(point, cap.pointsPerLine) * cap.spacing;
        const double dy = gridOffset(line, cap.numLines) * cap.spacing;
        const double planar = dx * dx + dy * dy;
        if (planar > reach * reach) {
            return ScanFileRecord{rounded(cap.centreX + dx), rounded(cap.centreY + dy),
                                  rounded(cap.centreZ), 0};
        }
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
            if (record.quality >= 100) {
                records.push_back(record);
            }
        }
    }
    return records;
}

}  // namespace korvtest
