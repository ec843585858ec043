#include "PatchExtraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "FeatAllocationChecks.h"
#include "FeatPatch.h"
#include "FeatPointWalk.h"
#include "FeatTestSupport.h"
#include "FeatWorkingCopy.h"
#include "GeoPoint.h"
#include "MathStat.h"
#include "MathVector.h"
#include "PointMoments.h"
#include "ScanSet.h"
#include "TKExceptions.h"

namespace KORV {
namespace {

using feat_test::coordinates;
using feat_test::featPoints;
using feat_test::featWhat;
using feat_test::makeSet;
using feat_test::makeSetOfLines;
using feat_test::Points;
using feat_test::whatText;

const double kPi = std::acos(-1.0);
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::string kNotFound =
    featWhat("EFeatFeatureNotFound", "Patch: Unable to extract Patch with nominal settings");

// Measures through the virtual slot and takes ownership of the result.
std::unique_ptr<_FeatPatch<double>> measure(_FeatCommon<double>& nominal,
                                            const _ScanSet<double>& set) {
    _FeatCommon<double>* result = nominal.measure(set);
    auto* patch = dynamic_cast<_FeatPatch<double>*>(result);
    EXPECT_NE(patch, nullptr);
    return std::unique_ptr<_FeatPatch<double>>(patch);
}

MathVector unit(const MathVector& v) {
    const double length = std::sqrt(v.dot(v));
    return MathVector(v.x / length, v.y / length, v.z / length);
}

double gap(const MathVector& a, const MathVector& b) {
    const MathVector d = a - b;
    return std::sqrt(d.dot(d));
}

// Rows of points on z = a x + b y + c, with a small deterministic ripple so
// that the fit is not exact.
std::vector<Points> tiltedRows(double a, double b, double c, double ripple) {
    std::vector<Points> rows;
    for (int j = 0; j < 8; ++j) {
        Points row;
        for (int i = 0; i < 15; ++i) {
            const double x = -700.0 + 100.0 * i;
            const double y = -350.0 + 100.0 * j;
            row.push_back({x, y, a * x + b * y + c + ripple * std::sin(0.7 * i + 1.3 * j)});
        }
        rows.push_back(row);
    }
    return rows;
}

// Independent reference: the least-squares regression z = a x + b y + c
// (Cramer's rule on the centred normal equations, long double) and its
// upward unit normal.
struct Regression {
    MathVector centroid;
    MathVector normal;
};

Regression regress(const std::vector<Points>& rows) {
    long double n = 0, mx = 0, my = 0, mz = 0;
    for (const Points& row : rows) {
        for (const MathVector& p : row) {
            n += 1;
            mx += p.x;
            my += p.y;
            mz += p.z;
        }
    }
    mx /= n;
    my /= n;
    mz /= n;
    long double sxx = 0, syy = 0, sxy = 0, sxz = 0, syz = 0;
    for (const Points& row : rows) {
        for (const MathVector& p : row) {
            const long double x = p.x - mx, y = p.y - my, z = p.z - mz;
            sxx += x * x;
            syy += y * y;
            sxy += x * y;
            sxz += x * z;
            syz += y * z;
        }
    }
    const long double det = sxx * syy - sxy * sxy;
    const long double a = (sxz * syy - syz * sxy) / det;
    const long double b = (sxx * syz - sxy * sxz) / det;
    return Regression{
        MathVector(static_cast<double>(mx), static_cast<double>(my), static_cast<double>(mz)),
        unit(MathVector(static_cast<double>(-a), static_cast<double>(-b), 1.0))};
}

// A profile in the plane y = 0: x from -1000 to 1000, a symmetric bump in z.
Points bumpProfile() {
    Points points;
    for (int i = 0; i <= 100; ++i) {
        const double x = -1000.0 + 20.0 * i;
        points.push_back({x, 0.0, 100.0 * std::cos(kPi * x / 1000.0)});
    }
    return points;
}

// The profile point nearest to the plane through `location` with normal n.
MathVector nearestTo(const Points& profile, const MathVector& location, const MathVector& n) {
    const MathVector u = unit(n);
    MathVector best = profile.front();
    double bestDistance = 1e100;
    for (const MathVector& p : profile) {
        const double d = std::fabs((p - location).dot(u));
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

TEST(PatchMeasure, FitsATiltedPlaneWithoutNominalSettings) {
    const std::vector<Points> rows = tiltedRows(0.3, -0.2, 40.0, 0.8);
    auto set = makeSetOfLines(rows);
    _FeatPatch<double> nominal;
    auto result = measure(nominal, *set);
    const Regression reference = regress(rows);

    EXPECT_LT(gap(result->location.coordinates(), reference.centroid), 1e-9 * 700);
    EXPECT_LT(gap(result->orientation, reference.normal), 1e-9);
    ASSERT_EQ(result->fitStatistics.size(), 1u);
    EXPECT_EQ(result->fitStatistics.front().axis, 0);
    EXPECT_EQ(result->fitStatistics.front().statistics.SampleSize, 120u);
    EXPECT_EQ(result->searchRadius, 0.0);
    EXPECT_EQ(result->refSurfaceDeviationLimit, 0.0);
    EXPECT_TRUE(result->storeProjectedPoints);
    EXPECT_TRUE(result->intermediateResult.entities.empty());
    EXPECT_EQ(result->key, FeatPatchKey);

    // The nominal patch gains the measured location; the scan set is as it was.
    ASSERT_EQ(nominal.intermediateResult.entities.size(), 1u);
    const auto* added =
        dynamic_cast<const _GeoPoint<double>*>(nominal.intermediateResult.entities.front().get());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(gap(added->coordinates(), result->location.coordinates()), 0.0);
    EXPECT_TRUE(nominal.fitStatistics.empty());
    std::size_t i = 0;
    for (const Points& row : rows) {
        for (const MathVector& p : row) {
            const _ScanPoint<double>* point =
                set->surfaces[0]->frames[i / 15]->scanLine->points[i % 15];
            EXPECT_EQ(typeid(*point), typeid(_ScanPoint<double>));
            EXPECT_EQ(gap(coordinates(*point), p), 0.0);
            ++i;
        }
    }

    auto second = measure(nominal, *set);
    EXPECT_EQ(nominal.intermediateResult.entities.size(), 2u);
}

// A patch that marks its region its own way, without search settings: the
// points above z = 20 lie outside.
class LowRegionPatch : public _FeatPatch<double> {
  public:
    void markRegion(_ScanSet<double>& set, int outLevel, int) override {
        for (_FeatScanPoint<double>* point : featPoints(set)) {
            if (point->position.coordinates().z > 20.0) {
                point->level = outLevel;
            }
        }
    }
};

TEST(PatchMeasure, ADerivedPatchMarksItsRegionItself) {
    // A tilted plane and a shelf 50 above it, close enough to be fitted when
    // it is inside: the derived patch fits the plane alone, the plain patch
    // both.
    std::vector<Points> rows = tiltedRows(0.01, -0.02, 0.0, 0.5);
    const std::vector<Points> plane = rows;
    Points shelf;
    for (int i = 0; i < 15; ++i) {
        shelf.push_back({-700.0 + 100.0 * i, 600.0, 50.0});
    }
    rows.push_back(shelf);
    const auto set = makeSetOfLines(rows);

    LowRegionPatch derived;
    const auto own = measure(derived, *set);
    const Regression planeOnly = regress(plane);
    EXPECT_LT(gap(own->location.coordinates(), planeOnly.centroid), 1e-9 * 700);
    EXPECT_LT(gap(own->orientation, planeOnly.normal), 1e-9);
    EXPECT_EQ(own->fitStatistics.front().statistics.SampleSize, 120u);

    _FeatPatch<double> plain;
    const auto all = measure(plain, *set);
    const Regression both = regress(rows);
    EXPECT_LT(gap(all->location.coordinates(), both.centroid), 1e-9 * 700);
    EXPECT_EQ(all->fitStatistics.front().statistics.SampleSize, 135u);
}

void expectSamePatch(const _FeatPatch<double>& a, const _FeatPatch<double>& b) {
    feat_test::expectSameCoordinates(a.location.coordinates(), b.location.coordinates());
    feat_test::expectSameCoordinates(a.orientation, b.orientation);
    ASSERT_EQ(a.fitStatistics.size(), 1u);
    ASSERT_EQ(b.fitStatistics.size(), 1u);
    feat_test::expectSameStat(a.fitStatistics.front().statistics,
                              b.fitStatistics.front().statistics);
}

TEST(PatchMeasure, TheMomentsOfTheSetGiveTheSamePatch) {
    // A rippled plane with a spike that the first pass sets aside, a patch
    // that marks its region itself, and one with search settings: each gives
    // with the moments what it gives without them, bit for bit.
    std::vector<Points> rows = tiltedRows(0.3, -0.2, 40.0, 0.8);
    rows.back().push_back({0.0, 0.0, 5000.0});
    const auto set = makeSetOfLines(rows);
    const PointMoments everyPoint = feat_test::momentsOf(*set);

    _FeatPatch<double> plain, plainWith;
    LowRegionPatch low, lowWith;
    _FeatPatch<double> searched, searchedWith;
    searched.searchRadius = searchedWith.searchRadius = 600.0;
    struct Case {
        const char* name;
        _FeatPatch<double>& without;
        _FeatPatch<double>& with;
    };
    const Case cases[] = {{"plain", plain, plainWith},
                          {"own region", low, lowWith},
                          {"search settings", searched, searchedWith}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = measure(c.without, *set);
        const std::unique_ptr<_FeatCommon<double>> given(c.with.measure(*set, everyPoint));
        const auto* patch = dynamic_cast<const _FeatPatch<double>*>(given.get());
        ASSERT_NE(patch, nullptr);
        expectSamePatch(*expected, *patch);
        ASSERT_EQ(c.with.intermediateResult.entities.size(), 1u);
    }
}

TEST(PatchMeasure, AFailedAllocationIsTheToolkitsError) {
    auto set = makeSetOfLines(tiltedRows(0.3, -0.2, 40.0, 0.8));
    _FeatPatch<double> nominal;
    feat_test::expectEveryFailedAllocationIsTheToolkitsError(nominal, *set);
}

TEST(PatchMeasure, NominalCrossingPointAndTurnedNormal) {
    // The plane z = 0.1 x + 5, fitted with an upward normal; the nominal line
    // through (100, 50, 0) along (0, 0, -1) meets it at (100, 50, 15).
    const std::vector<Points> rows = tiltedRows(0.1, 0.0, 5.0, 0.0);
    auto set = makeSetOfLines(rows);
    _FeatPatch<double> nominal;
    nominal.location = _GeoPoint<double>(MathVector(100, 50, 0));
    nominal.orientation = MathVector(0, 0, -1);
    nominal.searchRadius = 1e6;
    auto result = measure(nominal, *set);
    EXPECT_LT(gap(result->location.coordinates(), {100, 50, 15}), 1e-9);
    EXPECT_LT(gap(result->orientation, unit({0.1, 0.0, -1.0})), 1e-12);

    // An orientation on the fitted side keeps the normal.
    nominal.orientation = MathVector(0, 0, 1);
    auto kept = measure(nominal, *set);
    EXPECT_LT(gap(kept->orientation, unit({-0.1, 0.0, 1.0})), 1e-12);
}

TEST(PatchMeasure, NominalLineParallelToThePlanePassesUnchanged) {
    auto set = makeSetOfLines(tiltedRows(0.0, 0.0, 5.0, 0.0));
    _FeatPatch<double> nominal;
    nominal.orientation = MathVector(1, 0, 0);
    nominal.refSurfaceDeviationLimit = 1e6;
    feat_test::expectThrowWhat<EGeoLineParallelToPlane>(
        [&] { delete nominal.measure(*set); },
        whatText({"ETKException", "EGeoException", "EGeoSingularityException",
                  "EGeoLineParallelToPlane"},
                 NO_WHAT));
    EXPECT_TRUE(nominal.intermediateResult.entities.empty());
}

TEST(PatchMeasure, FitsOnlyTheSearchCylinder) {
    // Points of z = 0 within 2000 of the z axis, and points of z = 300 beyond
    // it that would lift the centroid.
    std::vector<Points> rows = tiltedRows(0.0, 0.0, 0.0, 0.0);
    rows.push_back({{5000, 0, 300}, {5000, 100, 300}, {5100, 0, 300}, {5100, 100, 300}});
    auto set = makeSetOfLines(rows);
    _FeatPatch<double> nominal;
    nominal.searchRadius = 2000.0;
    auto result = measure(nominal, *set);
    EXPECT_LT(gap(result->location.coordinates(), {0, 0, 0}), 1e-9);
    EXPECT_EQ(result->fitStatistics.front().statistics.SampleSize, 120u);
}

TEST(PatchMeasure, ASingleProfileAtNominalAnglesThatAreTooSmallIsNotFound) {
    // The plane of the profile has the normal (0, 1, 0), its line the
    // direction (1, 0, 0). The angles are not folded: 170 degrees passes.
    struct Case {
        MathVector orientation;
        bool found;
    };
    const double d15 = 15.0 * kPi / 180.0;
    const double d170 = 170.0 * kPi / 180.0;
    const double d30 = 30.0 * kPi / 180.0;
    const double d60 = 60.0 * kPi / 180.0;
    const Case cases[] = {
        {{0.0, std::cos(d15), std::sin(d15)}, false},   // plane normal at 15 degrees
        {{0.0, std::cos(d170), std::sin(d170)}, true},  // plane normal at 170 degrees
        {{std::cos(d30), 0.0, std::sin(d30)}, false},   // profile line at 30 degrees
        {{std::cos(d60), 0.0, std::sin(d60)}, true},    // profile line at 60 degrees
    };
    const Points profile = bumpProfile();
    auto set = makeSetOfLines({profile});
    for (const Case& c : cases) {
        _FeatPatch<double> nominal;
        nominal.location = _GeoPoint<double>(MathVector(130, 0, 0));
        nominal.orientation = c.orientation;
        nominal.searchRadius = 1e6;
        if (!c.found) {
            feat_test::expectThrowWhat<EFeatException>([&] { delete nominal.measure(*set); },
                                                       kNotFound);
            EXPECT_TRUE(nominal.intermediateResult.entities.empty());
            continue;
        }
        auto result = measure(nominal, *set);
        // The profile point nearest the plane through the nominal location with
        // normal orientation x plane normal; the normal is the orientation.
        const MathVector expected =
            nearestTo(profile, {130, 0, 0}, c.orientation.cross(MathVector(0, 1, 0)));
        EXPECT_EQ(gap(result->location.coordinates(), expected), 0.0);
        EXPECT_LT(gap(result->orientation, c.orientation), 1e-15);
    }
}

TEST(PatchMeasure, ASingleProfileRefitsTheLineNearItsCentre) {
    // A dense flat part about the origin and a raised sparse part more than
    // 5000 away: the second line fit sees only the flat part.
    Points profile;
    for (int i = 0; i <= 600; ++i) {
        profile.push_back({-3000.0 + 10.0 * i, 0.0, 0.0});
    }
    for (int i = 0; i <= 10; ++i) {
        profile.push_back({8000.0 + 100.0 * i, 0.0, 200.0 + 30.0 * i});
    }
    auto set = makeSetOfLines({profile});
    _FeatPatch<double> nominal;
    auto result = measure(nominal, *set);

    MathVector centroid;
    for (const MathVector& p : profile) {
        centroid += p;
    }
    centroid = centroid / static_cast<double>(profile.size());
    const MathVector expected = nearestTo(profile, centroid, {1, 0, 0});
    EXPECT_EQ(gap(result->location.coordinates(), expected), 0.0);
    EXPECT_LT(gap(result->orientation, {0, 0, 1}), 1e-12);
}

TEST(PatchMeasure, ASetWithoutSurfacesFailsWithThePlaneFitsText) {
    _ScanSet<double> empty(0);
    _FeatPatch<double> nominal;
    feat_test::expectThrowWhat<EFeatException>(
        [&] { delete nominal.measure(empty); },
        featWhat("EFeatExceededFitThreshold", "Plane not found after maximal iterations."));
    EXPECT_TRUE(nominal.intermediateResult.entities.empty());
}

// The levels that markRegion leaves on a working copy of the points.
std::vector<int> regionLevels(const _FeatCommon<double>& settings, const Points& points,
                              int startLevel = 100) {
    auto set = makeWorkingSet(*makeSetOfLines({points}), startLevel);
    _FeatPatch<double> region;
    region.location = settings.location;
    region.orientation = settings.orientation;
    region.searchRadius = settings.searchRadius;
    region.refSurfaceDeviationLimit = settings.refSurfaceDeviationLimit;
    region.markRegion(*set, 1, 100);
    std::vector<int> levels;
    for (const _FeatScanPoint<double>* point : featPoints(*set)) {
        levels.push_back(point->level);
    }
    return levels;
}

TEST(MarkRegion, MarksTheCylinderAndTheBand) {
    // Nominal location (0, 0, 0), orientation (0, 0, 1).
    const Points points = {
        {2000, 0, 0},    // on the cylinder
        {2000.1, 0, 0},  // outside it
        {0, 1500, 1e6},  // far along the axis, within the radius
        {0, 0, 50},      // on the band
        {0, 0, -50.1},   // outside the band
        {3000, 0, 10},   // in the band, outside the cylinder
    };
    struct Case {
        double radius;
        double limit;
        std::vector<int> levels;
    };
    const Case cases[] = {
        {0.0, 0.0, {100, 100, 100, 100, 100, 100}},
        {-1.0, 0.0, {100, 100, 100, 100, 100, 100}},   // negative: not set
        {kNaN, kNaN, {100, 100, 100, 100, 100, 100}},  // not a number: not set
        {2000.0, 0.0, {100, 1, 100, 100, 100, 1}},
        {0.0, 50.0, {100, 100, 1, 100, 1, 100}},
        {2000.0, 50.0, {100, 1, 1, 100, 1, 1}},
    };
    for (const Case& c : cases) {
        _FeatPatch<double> settings;
        settings.searchRadius = c.radius;
        settings.refSurfaceDeviationLimit = c.limit;
        EXPECT_EQ(regionLevels(settings, points), c.levels) << c.radius << ' ' << c.limit;
    }
}

TEST(MarkRegion, LeavesPointsBelowTheOutsideLevel) {
    _FeatPatch<double> settings;
    settings.searchRadius = 10.0;
    EXPECT_EQ(regionLevels(settings, {{0, 0, 0}, {500, 0, 0}}, 0), (std::vector<int>{0, 0}));
}

}  // namespace
}  // namespace KORV
