#pragma once

// Helpers of the feature tests: exception checks and small scan sets.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "FeatPointWalk.h"
#include "FeatScanPoint.h"
#include "GeoPoint.h"
#include "MathVector.h"
#include "NoWhat.h"
#include "PointMoments.h"
#include "ScanFrame.h"
#include "ScanLine.h"
#include "ScanPoint.h"
#include "ScanSet.h"
#include "ScanSurface.h"
#include "StatAssert.h"
#include "ThrowAssert.h"

namespace KORV {
namespace feat_test {

using korvtest::expectSameStat;
using korvtest::expectThrowWhat;
using korvtest::expectThrowWhatFrom;

// The what() text of a toolkit exception: one class line per level, root
// first, then the message line where the last level adds it.
inline std::string whatText(std::initializer_list<const char*> classes,
                            const std::string& message) {
    std::string text;
    for (const char* c : classes) {
        text += std::string("class KORV::") + c + "\n\t";
    }
    if (!message.empty()) {
        text += message + "\n\t";
    }
    return text;
}

inline std::string featWhat(const char* leaf, const std::string& message) {
    return whatText({"ETKException", "EFeatException", leaf}, message);
}

inline std::string featParameterWhat(const char* leaf, const std::string& message) {
    return whatText({"ETKException", "EFeatException", "EFeatInvalidParameter", leaf}, message);
}

inline std::string mathWhat(const char* leaf) {
    return whatText({"ETKException", "EMathException", leaf}, NO_WHAT);
}

using Points = std::vector<MathVector>;

// A scan line of plain scan points at the given positions.
inline _ScanLine<double>* newLine(const Points& points) {
    auto line = std::make_unique<_ScanLine<double>>(0u);
    for (const MathVector& p : points) {
        auto point = std::make_unique<_ScanPoint<double>>();
        point->position = _GeoPoint<double>(p);
        line->points.push_back(point.release());
    }
    line->completed = true;
    return line.release();
}

// One frame of a test surface: its line's points, or no line at all.
struct FrameSpec {
    Points points;
    bool withLine = true;
};

// A surface with one frame per entry, completed unless told otherwise.
inline _ScanSurface<double>* newSurface(const std::vector<FrameSpec>& frames,
                                        bool complete = true) {
    auto surface = std::make_unique<_ScanSurface<double>>(0u);
    for (const FrameSpec& spec : frames) {
        auto frame = std::make_unique<_ScanFrame<double>>();
        if (spec.withLine) {
            frame->setScanLine(newLine(spec.points));
        }
        surface->addFrame(frame.get());
        frame.release();
    }
    if (complete) {
        surface->completed = 1;
    }
    return surface.release();
}

// A scan set of plain scan points: surfaces of frames of lines.
inline std::unique_ptr<_ScanSet<double>> makeSet(
    const std::vector<std::vector<FrameSpec>>& surfaces) {
    auto set = std::make_unique<_ScanSet<double>>(0);
    for (const auto& frames : surfaces) {
        set->surfaces.push_back(newSurface(frames));
    }
    return set;
}

// One surface, one frame per line of points.
inline std::unique_ptr<_ScanSet<double>> makeSetOfLines(const std::vector<Points>& lines) {
    std::vector<FrameSpec> frames;
    for (const Points& line : lines) {
        frames.push_back(FrameSpec{line, true});
    }
    return makeSet({frames});
}

// Every feature scan point of a working copy, in container order.
inline std::vector<_FeatScanPoint<double>*> featPoints(const _ScanSet<double>& set) {
    std::vector<_FeatScanPoint<double>*> result;
    for (const _ScanSurface<double>* surface : set.surfaces) {
        for (const _ScanFrame<double>* frame : surface->frames) {
            if (frame->scanLine == nullptr) {
                continue;
            }
            for (_ScanPoint<double>* point : frame->scanLine->points) {
                result.push_back(static_cast<_FeatScanPoint<double>*>(point));
            }
        }
    }
    return result;
}

inline MathVector coordinates(const _ScanPoint<double>& point) {
    return point.getPosition().coordinates();
}

// The same three doubles, bit for bit.
inline void expectSameCoordinates(const MathVector& a, const MathVector& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

// The moments of every point of a set, line by line in walk order, as a
// caller sums them while it makes the set.
inline PointMoments momentsOf(const _ScanSet<double>& set) {
    PointMoments moments;
    feat_detail::forEachLine(
        set, [&](const _ScanLine<double>& line) { feat_detail::addLinePositions(line, moments); });
    return moments;
}

// Deterministic noise in [-1, 1).
class Noise {
  public:
    explicit Noise(std::uint64_t seed) : state_(seed) {}
    double next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0;
    }

  private:
    std::uint64_t state_;
};

}  // namespace feat_test
}  // namespace KORV
