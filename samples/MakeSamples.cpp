// Writes the sample scans of the main job into the folder given as its one
// argument: patches.scan (three planar patches) and balls.scan (four balls).
// What they hold is described in README.md beside this file.

#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>

#include "ScanFileBuilder.h"
#include "SyntheticScans.h"
#include "TemporaryFile.h"

namespace {

using korvtest::BallCap;
using korvtest::PlanePatch;
using korvtest::ScanFileBuilder;

double slopeOfDegrees(double degrees) {
    return std::tan(degrees * M_PI / 180.0);
}

// 41 x 41 points, 50 apart (2 by 2 mm), +-3 of noise.
PlanePatch patch(double z0, double tiltDegrees, std::uint64_t seed) {
    PlanePatch p;
    p.z0 = z0;
    p.slopeX = slopeOfDegrees(tiltDegrees);
    p.numLines = 41;
    p.pointsPerLine = 41;
    p.spacing = 50.0;
    p.noise = 3.0;
    p.seed = seed;
    return p;
}

// Radius 500 seen from above, 41 x 41 grid 25 apart, +-2 of noise.
BallCap ball(double x, double y, double z, std::uint64_t seed) {
    BallCap b;
    b.centreX = x;
    b.centreY = y;
    b.centreZ = z;
    b.radius = 500.0;
    b.noise = 2.0;
    b.seed = seed;
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "Usage: make_samples outputFolder" << std::endl;
        return 2;
    }
    const std::string folder = argv[1];
    try {
        ScanFileBuilder patches;
        patches.section(korvtest::planeSection("level", patch(0.0, 0.0, 1)));
        patches.section(korvtest::planeSection("tilt 1 degree", patch(1000.0, 1.0, 2)));
        patches.section(korvtest::planeSection("tilt 3 degrees", patch(2500.0, 3.0, 3)));
        korvtest::writeFile(folder + "/patches.scan", patches.bytes());

        ScanFileBuilder balls;
        balls.section(korvtest::ballSection("ball 1", ball(0.0, 0.0, 0.0, 4)));
        balls.section(korvtest::ballSection("ball 2", ball(3000.0, 0.0, 0.0, 5)));
        balls.section(korvtest::ballSection("ball 3", ball(0.0, 3000.0, 0.0, 6)));
        balls.section(korvtest::ballSection("ball 4", ball(3000.0, 3000.0, 200.0, 7)));
        korvtest::writeFile(folder + "/balls.scan", balls.bytes());
    } catch (const std::exception& e) {
        std::cerr << "make_samples: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
