#pragma once

// Sections of synthetic scans for tests, benchmarks and the sample files: a
// planar patch or the upper cap of a ball sampled on a regular grid, with
// optional deterministic noise, as the integer records of a scan file.
//
//   ScanFileBuilder b;
//   b.section(planeSection("flat", PlanePatch{}));
//   b.section(ballSection("ball", BallCap{}));

#include <cstdint>
#include <string>
#include <vector>

#include "ScanFileBuilder.h"

namespace korvtest {

// Uniform noise in [-amplitude, amplitude], the same sequence for the same
// seed on every platform.
class NoiseSource {
  public:
    explicit NoiseSource(std::uint64_t seed) : state_(seed) {}
    double next(double amplitude);

  private:
    std::uint64_t state_;
};

// z = z0 + slopeX (x - centreX) + slopeY (y - centreY) + noise, sampled at
// x = centreX + (point - (pointsPerLine - 1) / 2) spacing along each line and
// y = centreY + (line - (numLines - 1) / 2) spacing across the lines;
// coordinates rounded to integers.
struct PlanePatch {
    double centreX = 0.0;
    double centreY = 0.0;
    double z0 = 0.0;
    double slopeX = 0.0;
    double slopeY = 0.0;
    int numLines = 21;
    int pointsPerLine = 21;
    double spacing = 50.0;
    double noise = 0.0;
    std::uint64_t seed = 1;
};

// The upper half of a ball seen from above: on the grid of PlanePatch about
// the centre, z = centreZ + sqrt(radius^2 - dx^2 - dy^2) + noise (rounded).
// Grid points farther than `coverage` times the radius from the centre's
// vertical get quality 0, so the reader drops them and every line keeps its
// length.
struct BallCap {
    double centreX = 0.0;
    double centreY = 0.0;
    double centreZ = 0.0;
    double radius = 500.0;
    int numLines = 41;
    int pointsPerLine = 41;
    double spacing = 25.0;
    double coverage = 0.95;
    double noise = 0.0;
    std::uint64_t seed = 1;
};

ScanFileSection planeSection(const std::string& name, const PlanePatch& patch);
ScanFileSection ballSection(const std::string& name, const BallCap& cap);

// The records of a section that a reader keeps (quality 100 or more), in
// file order.
std::vector<ScanFileRecord> retainedRecords(const ScanFileSection& section);

// The two files of the tool benchmarks, 8 sections of 500 lines of 1000
// records each (4 million records, 64 MB), 3 percent of the records, spread
// at random, below quality 100: planes 2000 apart, each tilted a little
// differently, with +-3 of noise; caps of balls of radius 20000 seen from
// above, the whole grid on the ball, with +-2 of noise.
std::string benchmarkPlaneFile();
std::string benchmarkBallFile();
// Small files of the same kind, 3 sections of 20 lines of 20 records, the
// caps' grid as wide as above: what a run costs whatever its file shows.
std::string smallPlaneFile();
std::string smallBallFile();

}  // namespace korvtest
