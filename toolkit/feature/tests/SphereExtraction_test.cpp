/*
 * Checks sphere measurement on scan data: a fit of points on an exact sphere recovers the centre
 * and radius and leaves its inputs untouched, a nominal search radius keeps only the points on the
 * search sphere, and fits with no determinate sphere throw the feature-not-found error. Points
 * come from pointsAt3000, are wrapped into a scan set by makeSetOfLines, and are measured through
 * the nominal feature's measure. The caller must delete the object that measure returns, either
 * directly or through the unique_ptr of the measure helper.
 */
#include "SphereExtraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "FeatAllocationChecks.h"
#include "FeatSphere.h"
#include "FeatTestSupport.h"
#include "GeoPoint.h"
#include "MathVector.h"
#include "ScanSet.h"
#include "TKExceptions.h"

namespace KORV {
namespace {

using feat_test::coordinates;
using feat_test::featWhat;
using feat_test::makeSetOfLines;
using feat_test::Points;

// Used as a search radius to show that NaN counts as not set.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The expected what() text of EFeatFeatureNotFound with the sphere fit's message, as built by
// featWhat, which every failing fit here must carry.
const std::string kNotFound =
    featWhat("EFeatFeatureNotFound", "Sphere-fit: Unable to extract feature");

double gap(const MathVector& a, const MathVector& b) {
    const MathVector d = a - b;
    return std::sqrt(d.dot(d));
}

// Points at exactly 3000 from the centre: integer offsets whose squares sum
// to 3000^2 (3-4-5 and 1-2-2 triples, with every sign and order).
Points pointsAt3000(const MathVector& centre, double scale = 1.0) {
    // Each row squares to 3000^2: 1800^2 + 2400^2 = 9,000,000 and 1000^2 + 2000^2 + 2000^2 =
    // 9,000,000.
    const double triples[][3] = {{3000, 0, 0}, {1800, 2400, 0}, {1000, 2000, 2000}};
    Points points;
    for (const auto& t : triples) {
        // All six permutations of the three components; with 8 sign patterns this gives 3 x 6 x 8
        // = 144 points, many of them repeated, since flipping a zero or swapping equal components
        // yields the same point.
        const int orders[][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
        for (const auto& o : orders) {
            // Bit 0 flips x, bit 1 flips y and bit 2 flips z, so signs = 5 negates x and z.
            for (int signs = 0; signs < 8; ++signs) {
                const double x = t[o[0]] * ((signs & 1) ? -1 : 1);
                const double y = t[o[1]] * ((signs & 2) ? -1 : 1);
                const double z = t[o[2]] * ((signs & 4) ? -1 : 1);
                points.push_back(
                    {centre.x + scale * x, centre.y + scale * y, centre.z + scale * z});
            }
        }
    }
    return points;
}

// Takes ownership of the feature that measure returns; a result that is not a sphere fails the
// check and yields an empty pointer.
std::unique_ptr<_FeatSphere<double>> measure(_FeatCommon<double>& nominal,
                                             const _ScanSet<double>& set) {
    _FeatCommon<double>* result = nominal.measure(set);
    auto* sphere = dynamic_cast<_FeatSphere<double>*>(result);
    EXPECT_NE(sphere, nullptr);
    return std::unique_ptr<_FeatSphere<double>>(sphere);
}

TEST(SphereMeasure, FitsEveryPointWithoutASearchRadius) {
    const MathVector centre(10000, 0, 0);
    auto set = makeSetOfLines({pointsAt3000(centre)});
    _FeatSphere<double> nominal;
    auto result = measure(nominal, *set);

    EXPECT_LT(gap(result->location.coordinates(), centre), 1e-9);
    EXPECT_NEAR(result->radius, 3000.0, 1e-9);
    EXPECT_EQ(result->searchRadius, 0.0);
    EXPECT_EQ(result->refSurfaceDeviationLimit, 0.0);
    EXPECT_EQ(gap(result->orientation, {0, 0, 1}), 0.0);
    EXPECT_TRUE(result->intermediateResult.entities.empty());
    ASSERT_EQ(result->fitStatistics.size(), 1u);
    EXPECT_EQ(result->fitStatistics.front().axis, 0);
    // Every generated point, repeats included, enters the one fit.
    EXPECT_EQ(result->fitStatistics.front().statistics.SampleSize,
              set->surfaces[0]->frames[0]->scanLine->points.size());
    EXPECT_NEAR(result->fitStatistics.front().statistics.MeanValue, 3000.0, 1e-9);

    // Neither the nominal sphere nor the scan set changed.
    EXPECT_EQ(gap(nominal.location.coordinates(), {0, 0, 0}), 0.0);
    EXPECT_EQ(nominal.radius, 0.0);
    EXPECT_TRUE(nominal.fitStatistics.empty());
    EXPECT_TRUE(nominal.intermediateResult.entities.empty());
    // The points keep their order, their values and their exact type _ScanPoint, so measure
    // neither reorders nor replaces them.
    const Points expected = pointsAt3000(centre);
    const auto& points = set->surfaces[0]->frames[0]->scanLine->points;
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(typeid(*points[i]), typeid(_ScanPoint<double>));
        EXPECT_EQ(gap(coordinates(*points[i]), expected[i]), 0.0);
    }
}

TEST(SphereMeasure, AFailedAllocationIsTheToolkitsError) {
    auto set = makeSetOfLines({pointsAt3000(MathVector(10000, 0, 0))});
    _FeatSphere<double> nominal;
    feat_test::expectEveryFailedAllocationIsTheToolkitsError(nominal, *set);
}

TEST(SphereMeasure, TheSearchSphereKeepsThePointsOnIt) {
    // Points at 3000.0 from the nominal centre are fitted with a search radius
    // of 3000; points at 3000.1 are not, so nothing is left to fit.
    const MathVector centre(10000, 0, 0);
    struct Case {
        double scale;  // distance of the points: 3000 * scale
        double searchRadius;
        bool found;
    };
    // The first case shows that a point exactly at the search radius is kept; the last two fit the
    // points at 3000.1 because a negative or NaN radius disables the filter.
    const Case cases[] = {
        {1.0, 3000.0, true},
        {3000.1 / 3000.0, 3000.0, false},
        {3000.1 / 3000.0, -1.0, true},  // negative: not set
        {3000.1 / 3000.0, kNaN, true},  // not a number: not set
    };
    for (const Case& c : cases) {
        auto set = makeSetOfLines({pointsAt3000(centre, c.scale)});
        _FeatSphere<double> nominal;
        // The nominal location is the centre of the search sphere.
        nominal.location = _GeoPoint<double>(centre);
        nominal.searchRadius = c.searchRadius;
        if (!c.found) {
            // Deleting inside the lambda keeps an unexpected success from leaking the result.
            feat_test::expectThrowWhat<EFeatException>([&] { delete nominal.measure(*set); },
                                                       kNotFound);
            continue;
        }
        auto result = measure(nominal, *set);
        EXPECT_NEAR(result->radius, 3000.0 * c.scale, 1e-9) << c.searchRadius;
        EXPECT_LT(gap(result->location.coordinates(), centre), 1e-9) << c.searchRadius;
        // In every case the measured sphere's search radius is 0, whatever the nominal's was.
        EXPECT_EQ(result->searchRadius, 0.0);
    }
}

TEST(SphereMeasure, AFitThatGivesUpIsNotFound) {
    // A circle: a single profile across a ball fixes no sphere.
    Points circle;
    // Sixty points 6 degrees apart on a radius-1000 circle in the plane z = 700; coplanar points
    // lie on infinitely many spheres.
    for (int i = 0; i < 60; ++i) {
        const double a = i * 2.0 * std::acos(-1.0) / 60;
        circle.push_back({5000 + 1000 * std::cos(a), 1000 * std::sin(a), 700.0});
    }
    auto set = makeSetOfLines({circle});
    _FeatSphere<double> nominal;
    feat_test::expectThrowWhat<EFeatException>([&] { delete nominal.measure(*set); }, kNotFound);

    // The scan set constructed from 0 fails with the same not-found error.
    _ScanSet<double> empty(0);
    feat_test::expectThrowWhat<EFeatException>([&] { delete nominal.measure(empty); }, kNotFound);
}

}  // namespace
}  // namespace KORV
