/*
 * Checks that each form of the point kernels gives results bit for bit equal to a plain reference
 * loop: the scalar form, the vector form when the build has one, and the chosen entry point.
 * PointSet builds the same input for every run length. The first test folds positions into
 * PointMoments, both from empty and from earlier sums, and compares all twelve fields. The second
 * compares float plane distances with the distance from each point to its projection. Null
 * pointers are skipped by the moment sums but read as the origin by the distance kernel.
 */
#include "PointKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "FeatScanPoint.h"
#include "FeatTestSupport.h"
#include "GeoOperations.h"
#include "GeoPlane.h"
#include "GeoPoint.h"
#include "ScanPoint.h"

namespace KORV {
namespace {

using feat_kernels::PointRun;

// Points of mixed size and sign, some far from the origin, plain and feature
// scan points alike, and every seventh pointer null.
struct PointSet {
    std::vector<std::unique_ptr<_ScanPoint<double>>> owned;
    std::vector<const _ScanPoint<double>*> pointers;

    explicit PointSet(std::size_t n) {
        feat_test::Noise noise(7);
        for (std::size_t i = 0; i < n; ++i) {
            // Nulls sit at indices 3, 10, 17 and so on, so lengths 0, 1 and 3 have none and length
            // 4 is the first with a gap.
            if (i % 7 == 3) {
                pointers.push_back(nullptr);
                continue;
            }
            // The scale cycles through 1e6, 1 and 1e-3 with i; the 3e5 offset keeps every point
            // far from the origin.
            const double scale = i % 3 == 0 ? 1e6 : (i % 3 == 1 ? 1.0 : 1e-3);
            const MathVector at(3e5 + scale * noise.next(), -2e5 * noise.next(),
                                scale * noise.next());
            // Even indices hold plain scan points and odd ones feature scan points, so the kernels
            // read positions of both types through the base pointer.
            if (i % 2 == 0) {
                owned.push_back(std::make_unique<_ScanPoint<double>>());
                owned.back()->position = _GeoPoint<double>(at);
            } else {
                _ScanPoint<double> source;
                source.position = _GeoPoint<double>(at);
                owned.push_back(std::make_unique<_FeatScanPoint<double>>(source));
            }
            pointers.push_back(owned.back().get());
        }
    }
    // The returned pointer is valid only while this set lives and pointers is not resized.
    PointRun run() const { return pointers.data(); }
};

// Exact equality, not a tolerance; the streamed index names the field: 0-2 the origin, 3-5 first
// sums, 6-11 second sums.
void expectSameMoments(const PointMoments& a, const PointMoments& b) {
    EXPECT_EQ(a.n, b.n);
    const double av[] = {a.origin.x, a.origin.y, a.origin.z, a.sx,  a.sy,  a.sz,
                         a.sxx,      a.syy,      a.szz,      a.sxy, a.sxz, a.syz};
    const double bv[] = {b.origin.x, b.origin.y, b.origin.z, b.sx,  b.sy,  b.sz,
                         b.sxx,      b.syy,      b.szz,      b.sxy, b.sxz, b.syz};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(av[i], bv[i]) << i;
    }
}

// Besides 0, the lengths sit at or just past multiples of 4 and 8 (257 = 256 + 1, 4099 = 4096 +
// 3), so any blocked loop's remainder path is run.
const std::size_t kLengths[] = {0, 1, 3, 4, 5, 8, 9, 257, 4099};

TEST(PointKernels, AddPositionsSumsAsPointMomentsAddsBitForBit) {
    for (const std::size_t length : kLengths) {
        SCOPED_TRACE(length);
        const PointSet set(length);
        // From nothing, and going on from sums of earlier points.
        PointMoments earlier;
        earlier.add(MathVector(3e5, 1.0, -2.0));
        earlier.add(MathVector(3e5 + 1.0, 7.0, 0.25));
        // Starting from earlier makes the kernels continue existing sums rather than reset them.
        for (const PointMoments& start : {PointMoments{}, earlier}) {
            PointMoments expected = start;
            for (const _ScanPoint<double>* point : set.pointers) {
                if (point != nullptr) {
                    expected.add(point->position.coordinates());
                }
            }
            PointMoments scalar = start, vector = start, chosen = start;
            feat_kernels::detail::addPositionsScalar(set.run(), length, scalar);
            feat_kernels::addPositions(set.run(), length, chosen);
            expectSameMoments(expected, scalar);
            expectSameMoments(expected, chosen);
            // The chosen entry must match whether or not a vector form exists; the vector form
            // itself is only called when present.
            if (feat_kernels::detail::haveVectorForms()) {
                feat_kernels::detail::addPositionsVector(set.run(), length, vector);
                expectSameMoments(expected, vector);
            }
        }
    }
}

TEST(PointKernels, APlaneDistanceIsThatOfTheProjectionBitForBit) {
    const _GeoPlane<double> planes[] = {
        _GeoPlane<double>(_GeoPoint<double>(MathVector(3e5, -1e5, 12.5)),
                          MathVector(0.02, -0.03, 1.0)),
        _GeoPlane<double>(_GeoPoint<double>(MathVector(0, 0, 0)), MathVector(1.0, 1.0, 1.0)),
        _GeoPlane<double>(_GeoPoint<double>(MathVector(-7, 3, 1e6)), MathVector(0, 1, 0)),
    };
    for (const std::size_t length : kLengths) {
        SCOPED_TRACE(length);
        const PointSet set(length);
        for (const _GeoPlane<double>& plane : planes) {
            std::vector<float> expected;
            for (const _ScanPoint<double>* point : set.pointers) {
                // A null pointer stands for the origin.
                const _GeoPoint<double> p =
                    point != nullptr ? point->position : _GeoPoint<double>();
                // The distance is computed in double and then narrowed to float, as the kernels
                // write float.
                expected.push_back(
                    static_cast<float>(pointDistance(p, projectOntoPlane(p, plane))));
            }
            const MathVector& location = plane.getLocation().coordinates();
            const MathVector& normal = plane.getNormal();
            // The -1 fill makes any slot a kernel leaves unwritten fail the comparison, since real
            // distances are never negative.
            std::vector<float> scalar(length, -1.0f), vector(length, -1.0f), chosen(length, -1.0f);
            feat_kernels::detail::planeDistancesScalar(set.run(), length, location, normal,
                                                       scalar.data());
            feat_kernels::planeDistances(set.run(), length, location, normal, chosen.data());
            EXPECT_EQ(scalar, expected);
            EXPECT_EQ(chosen, expected);
            if (feat_kernels::detail::haveVectorForms()) {
                feat_kernels::detail::planeDistancesVector(set.run(), length, location, normal,
                                                           vector.data());
                EXPECT_EQ(vector, expected);
            }
        }
    }
}

}  // namespace
}  // namespace KORV
