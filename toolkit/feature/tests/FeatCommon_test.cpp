/*
 * Tests _FeatCommon through TestFeature, a subclass whose measure, write and read do nothing and
 * whose acceptance can be bounded on x. The cases cover the constructor defaults, normalisation
 * and refusal of orientation and direction vectors, one fit-statistics record per axis, location
 * notifications, and ownership of intermediate entities. They also cover projectResult between
 * features and markRegion on a working copy. Recorders attached to the value subject and to the
 * intermediate result's entity subject check both what is notified and what is not.
 */
#include "FeatCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

#include "CBFunctor.h"
#include "FeatPatch.h"
#include "FeatSphere.h"
#include "FeatTestSupport.h"
#include "FeatWorkingCopy.h"
#include "GeoPlane.h"
#include "MathStat.h"
#include "TKExceptions.h"

namespace KORV {
namespace {

using feat_test::expectThrowWhat;
using feat_test::featParameterWhat;
using feat_test::featPoints;
using feat_test::makeSetOfLines;
using feat_test::mathWhat;
using feat_test::Points;
using ValueSubject = Subject<double, unsigned short>;
using EntitySubject = Subject<_GeoEntity<double>*, unsigned short>;

// A feature class of the tests: the base with an optional acceptance rule.
class TestFeature : public _FeatCommon<double> {
  public:
    using _FeatCommon<double>::_FeatCommon;
    // The default key is "<TestKey/>"; the inherited constructors take a key, or a key with a
    // location and an orientation.
    TestFeature() : _FeatCommon<double>("<TestKey/>") {}

    _FeatCommon<double>* measure(const _ScanSet<double>&) override { return nullptr; }
    void write(std::ostream&) const override {}
    void read(std::istream&) override {}
    bool acceptPoint(const _GeoPoint<double>& p) const override {
        // A maxX_ of 0 means no bound, so every point passes; otherwise only points with x up to
        // the bound pass. This lets the projectResult tests drop points by their position.
        return maxX_ == 0 || p.coordinates().x <= maxX_;
    }
    void acceptUpToX(double maxX) { maxX_ = maxX; }

  private:
    double maxX_ = 0;
};

struct ValueRecorder {
    std::vector<std::pair<double, unsigned short>> calls;
    void on(ValueSubject*, double value, unsigned short mask) { calls.emplace_back(value, mask); }
};

struct EntityRecorder {
    std::vector<_GeoEntity<double>*> calls;
    void on(EntitySubject*, _GeoEntity<double>* entity, unsigned short mask) {
        // Entity notifications must carry the full mask 0xFFFF.
        EXPECT_EQ(mask, 0xFFFF);
        calls.push_back(entity);
    }
};

class CountedPoint : public _GeoPoint<double> {
  public:
    // Counts live instances through a shared int, so a test can see whether the feature's
    // destructor deleted its intermediate entities.
    CountedPoint(const MathVector& p, int* live) : _GeoPoint<double>(p), live_(live) { ++*live_; }
    ~CountedPoint() override { --*live_; }

  private:
    int* live_;
};

// The expected what() texts of the two refusals, built by featParameterWhat from the class name
// and message.
const std::string kDegenerateOrientation = featParameterWhat(
    "EFeatDegenerateOrientationVector", "Cannot accept degenerate vector as feature orientation");
const std::string kDegenerateDirection = featParameterWhat(
    "EFeatDegenerateDirectionVector", "Cannot accept degenerate vector as feature direction");

void expectVector(const MathVector& v, double x, double y, double z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

std::vector<MathVector> coordinatesOf(const _FeatIntermediateResult<double>& result) {
    std::vector<MathVector> out;
    for (const auto& entity : result.entities) {
        // Intermediate entities are held as _GeoEntity. These tests add only points, and the
        // reference dynamic_cast throws std::bad_cast on anything else.
        out.push_back(dynamic_cast<const _GeoPoint<double>&>(*entity).coordinates());
    }
    return out;
}

TEST(FeatCommon, KeyConstructorSetsTheDefaults) {
    const TestFeature f("<SomeKey/>");
    EXPECT_EQ(f.key, "<SomeKey/>");
    expectVector(f.location.coordinates(), 0, 0, 0);
    // The default orientation is the unit z axis.
    expectVector(f.orientation, 0, 0, 1);
    EXPECT_EQ(f.searchRadius, 0.0);
    EXPECT_EQ(f.refSurfaceDeviationLimit, 0.0);
    EXPECT_TRUE(f.storeProjectedPoints);
    EXPECT_TRUE(f.fitStatistics.empty());
    EXPECT_TRUE(f.intermediateResult.entities.empty());
}

TEST(FeatCommon, OrientationIsStoredAtUnitLength) {
    const _GeoPoint<double> location(MathVector(1, 2, 3));
    const TestFeature f("k", location, MathVector(0, 0, 2));
    expectVector(f.location.coordinates(), 1, 2, 3);
    expectVector(f.orientation, 0, 0, 1);
    const TestFeature g("k", location, MathVector(3e-13, 0, 0));  // above 1000 epsilons
    expectVector(g.orientation, 1, 0, 0);
    // (0, 3, -4) has length 5, so it is stored as (0, 0.6, -0.8).
    const TestFeature h("k", location, MathVector(0, 3, -4));
    expectVector(h.orientation, 0, 0.6, -0.8);
}

TEST(FeatCommon, DegenerateOrientationIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A length of 1e-13 lies below the limit that 3e-13 clears, and a zero vector or a NaN
    // component is refused the same way.
    for (const MathVector& v :
         {MathVector(1e-13, 0, 0), MathVector(0, 0, 0), MathVector(nan, 0, 1)}) {
        expectThrowWhat<EFeatDegenerateOrientationVector>(
            [&] { TestFeature f("k", _GeoPoint<double>(), v); }, kDegenerateOrientation);
    }
}

TEST(FeatCommon, SetDirectionNormalisesOrRefuses) {
    TestFeature f;
    f.setDirection(MathVector(0, 3, 4));
    expectVector(f.direction(), 0, 0.6, 0.8);
    // direction() returns a reference to orientation itself.
    EXPECT_EQ(&f.direction(), &f.orientation);

    ValueRecorder r;
    f.subject.attach(makeFunctor(&r, &ValueRecorder::on), 0xFFFF);
    // A refused vector leaves the previous direction in place. 2e-13 still lies below the limit.
    // setDirection never notifies the subject, even when the direction changes.
    for (const MathVector& v : {MathVector(0, 0, 0), MathVector(2e-13, 0, 0),
                                MathVector(std::numeric_limits<double>::quiet_NaN(), 0, 0)}) {
        expectThrowWhat<EFeatDegenerateDirectionVector>([&] { f.setDirection(v); },
                                                        kDegenerateDirection);
        expectVector(f.direction(), 0, 0.6, 0.8);
    }
    f.setDirection(MathVector(-5, 0, 0));
    expectVector(f.orientation, -1, 0, 0);
    EXPECT_TRUE(r.calls.empty());
}

TEST(FeatCommon, SetFitStatisticsKeepsOneRecordPerAxisLastSetLast) {
    MathStat<double> a, b, c;
    a.AverageError = 1;
    b.AverageError = 2;
    c.AverageError = 3;
    TestFeature f;
    f.setFitStatistics(0, a);
    f.setFitStatistics(1, b);
    // Setting axis 0 again drops its old record and appends the new one, so the order becomes axis
    // 1, then axis 0 holding c.
    f.setFitStatistics(0, c);
    ASSERT_EQ(f.fitStatistics.size(), 2u);
    EXPECT_EQ(f.fitStatistics.front().axis, 1);
    EXPECT_EQ(f.fitStatistics.front().statistics.AverageError, 2.0);
    EXPECT_EQ(f.fitStatistics.back().axis, 0);
    EXPECT_EQ(f.fitStatistics.back().statistics.AverageError, 3.0);
}

TEST(FeatCommon, SetLocationAlwaysNotifiesTheThreeCoordinates) {
    TestFeature f;
    ValueRecorder r;
    f.subject.attach(makeFunctor(&r, &ValueRecorder::on), 0xFFFF);
    // The coordinates are notified as x with bit 1, y with bit 2 and z with bit 4.
    f.setLocation(_GeoPoint<double>(MathVector(4, 5, 6)));
    expectVector(f.location.coordinates(), 4, 5, 6);
    f.setLocation(f.location);  // its own location: still three notifications
    const std::vector<std::pair<double, unsigned short>> expected = {{4, 1}, {5, 2}, {6, 4},
                                                                     {4, 1}, {5, 2}, {6, 4}};
    EXPECT_EQ(r.calls, expected);
    expectVector(f.location.coordinates(), 4, 5, 6);
}

TEST(FeatCommon, DestructorDeletesTheIntermediateEntities) {
    int live = 0;
    {
        TestFeature f;
        // add hands each raw pointer to the intermediate result, which owns it from then on.
        f.intermediateResult.add(new CountedPoint(MathVector(1, 0, 0), &live));
        f.intermediateResult.add(new CountedPoint(MathVector(2, 0, 0), &live));
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
}

TEST(FeatCommon, FeaturesAreNotCopied) {
    // Copying is disabled for the base and for both concrete features, and each concrete feature
    // has a fixed key string.
    EXPECT_FALSE(std::is_copy_constructible<TestFeature>::value);
    EXPECT_FALSE(std::is_copy_assignable<TestFeature>::value);
    EXPECT_FALSE(std::is_copy_constructible<_FeatPatch<double>>::value);
    EXPECT_FALSE(std::is_copy_constructible<_FeatSphere<double>>::value);
    EXPECT_TRUE((std::is_base_of<_FeatCommon<double>, _FeatPatch<double>>::value));
    EXPECT_TRUE((std::is_base_of<_FeatCommon<double>, _FeatSphere<double>>::value));
    EXPECT_STREQ(FeatPatchKey, "<FeatPatchKey/>");
    EXPECT_STREQ(FeatSphereKey, "<FeatSphereKey/>");
}

TEST(FeatCommon, AcceptPointOfTheBaseAcceptsEveryPoint) {
    struct Plain : public _FeatCommon<double> {
        Plain() : _FeatCommon<double>("k") {}
        _FeatCommon<double>* measure(const _ScanSet<double>&) override { return nullptr; }
        void write(std::ostream&) const override {}
        void read(std::istream&) override {}
    } plain;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The base acceptPoint accepts extreme and NaN coordinates alike; only an override filters
    // points.
    EXPECT_TRUE(plain.acceptPoint(_GeoPoint<double>(MathVector(1e300, -1e300, 0))));
    EXPECT_TRUE(plain.acceptPoint(_GeoPoint<double>(MathVector(nan, 0, 0))));
}

// Points around (0, 0) at 5 above the plane z = 0, in a scrambled order.
void fillRing(TestFeature& f) {
    f.intermediateResult.add(new _GeoPoint<double>(MathVector(10, 0, 5)));   // 0 degrees
    f.intermediateResult.add(new _GeoPoint<double>(MathVector(-10, 0, 5)));  // 180
    f.intermediateResult.add(new _GeoPoint<double>(MathVector(0, 10, 5)));   // 90
    f.intermediateResult.add(new _GeoPoint<double>(MathVector(0, -10, 5)));  // 270
    f.intermediateResult.add(new _GeoPoint<double>(MathVector(7, 7, 5)));    // 45
}

// The plane z = 0 through the origin; projecting the ring onto it sets each z to 0.
const _GeoPlane<double> kGround(_GeoPoint<double>(), MathVector(0, 0, 1));

TEST(ProjectResult, BothFeaturesHoldTheAcceptedProjectedPointsInAngularOrder) {
    TestFeature source, target;
    fillRing(source);
    target.acceptUpToX(5.0);  // the target rejects the points at 0 and 45 degrees
    // Set false to show that projectResult copies the flag from the source.
    target.storeProjectedPoints = false;
    EntityRecorder onSource, onTarget;
    source.intermediateResult.attach(makeFunctor(&onSource, &EntityRecorder::on), 0xFFFF);
    target.intermediateResult.attach(makeFunctor(&onTarget, &EntityRecorder::on), 0xFFFF);

    // The accepted points are projected onto the plane and ordered by angle about the centre. They
    // are appended to the target, and the source's points are replaced by separate copies.
    source.projectResult(target, kGround, _GeoPoint<double>());

    EXPECT_TRUE(target.storeProjectedPoints);  // taken from the source
    // Accepted, in list order: 180, 90 and 270 degrees. Keys about the origin
    // from the first, turning as from 180 to 90: 90 -> -pi/2, 180 -> 0,
    // 270 -> pi/2.
    const auto expected = std::vector<MathVector>{{0, 10, 0}, {-10, 0, 0}, {0, -10, 0}};
    const auto fromTarget = coordinatesOf(target.intermediateResult);
    const auto fromSource = coordinatesOf(source.intermediateResult);
    ASSERT_EQ(fromTarget.size(), 3u);
    ASSERT_EQ(fromSource.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        expectVector(fromTarget[i], expected[i].x, expected[i].y, expected[i].z);  // projected
        expectVector(fromSource[i], expected[i].x, expected[i].y, expected[i].z);
    }
    // Each holds its own objects.
    auto s = source.intermediateResult.entities.begin();
    for (const auto& t : target.intermediateResult.entities) {
        EXPECT_NE(s->get(), t.get());
        ++s;
    }
    // The target was told of its three appended points, the source of its
    // three copies.
    EXPECT_EQ(onTarget.calls.size(), 3u);
    ASSERT_EQ(onSource.calls.size(), 3u);
    s = source.intermediateResult.entities.begin();
    for (_GeoEntity<double>* entity : onSource.calls) {
        EXPECT_EQ(entity, s->get());
        ++s;
    }
}

TEST(ProjectResult, WithoutProjectionKeepsTheOriginalPoints) {
    TestFeature source, target;
    fillRing(source);
    source.storeProjectedPoints = false;
    // With storeProjectedPoints false, the target receives all five points unprojected, still at z
    // = 5, and the source keeps five.
    source.projectResult(target, kGround, _GeoPoint<double>(MathVector(0, 0, 5)));
    EXPECT_FALSE(target.storeProjectedPoints);
    const auto points = coordinatesOf(target.intermediateResult);
    ASSERT_EQ(points.size(), 5u);
    for (const MathVector& p : points) {
        EXPECT_EQ(p.z, 5.0);
    }
    EXPECT_EQ(coordinatesOf(source.intermediateResult).size(), 5u);
}

TEST(ProjectResult, CentreOnAPointLeavesTheSourceAndTheAppendedPoints) {
    TestFeature source, target;
    fillRing(source);
    std::vector<const _GeoEntity<double>*> before;
    for (const auto& e : source.intermediateResult.entities) {
        before.push_back(e.get());
    }
    // The centre (0, 10, 0) coincides with the projected 90-degree point, so the direction from
    // the centre to that point is zero. EMathZeroVector comes after the target has received all
    // five points, and the source keeps its original objects.
    expectThrowWhat<EMathZeroVector>(
        [&] { source.projectResult(target, kGround, _GeoPoint<double>(MathVector(0, 10, 0))); },
        mathWhat("EMathZeroVector"));
    std::vector<const _GeoEntity<double>*> after;
    for (const auto& e : source.intermediateResult.entities) {
        after.push_back(e.get());
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(target.intermediateResult.entities.size(), 5u);
}

TEST(ProjectResult, OntoItselfReplacesThePointsByTheAcceptedOnes) {
    TestFeature f;
    fillRing(f);
    f.acceptUpToX(5.0);
    // Projecting a feature onto itself leaves only its accepted points, projected onto the plane.
    f.projectResult(f, kGround, _GeoPoint<double>());
    const auto points = coordinatesOf(f.intermediateResult);
    ASSERT_EQ(points.size(), 3u);
    for (const MathVector& p : points) {
        EXPECT_EQ(p.z, 0.0);
        EXPECT_LE(p.x, 5.0);
    }
}

// markRegion over a working copy: one point per case, at the fit level 100 or
// outside at 1.
struct RegionCase {
    double searchRadius;
    double limit;
    std::vector<int> levels;  // of the probe points after markRegion(work, 1, 100)
};

// Probe points about the nominal line through (0, 0, 0) along z: on the axis far
// away, at radius 2000 (on the cylinder), beyond it, near the plane z = 0 within
// 50, and on the band's boundary.
const Points kProbes = {{0, 0, 1e6}, {2000, 0, 10}, {2000.5, 0, 0}, {100, 100, 50}, {30, 0, -50.5}};

TEST(MarkRegion, MarksTheCylinderAndTheBand) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A search radius of 0, below 0 or NaN sets no cylinder, and a limit of 0 or NaN sets no band.
    // The cylinder about the z axis keeps radius 2000 and drops 2000.5, and it has no caps, so z =
    // 1e6 on the axis stays in. The band keeps z within 50 of the plane z = 0, boundary included,
    // and drops 1e6 and -50.5.
    const RegionCase cases[] = {
        {0, 0, {100, 100, 100, 100, 100}},     // no restriction
        {-1, nan, {100, 100, 100, 100, 100}},  // not set
        {2000, 0, {100, 100, 1, 100, 100}},    // the cylinder has no caps
        {0, 50, {1, 100, 100, 100, 1}},        // the band alone
        {2000, 50, {1, 100, 1, 100, 1}},       // both
        {nan, 50, {1, 100, 100, 100, 1}},      // a NaN radius is not set
    };
    for (const RegionCase& c : cases) {
        // The working copy starts every point at level 100; markRegion(work, 1, 100) lowers the
        // points outside the region to 1.
        auto work = makeWorkingSet(*makeSetOfLines({kProbes}), 100);
        TestFeature nominal;
        nominal.searchRadius = c.searchRadius;
        nominal.refSurfaceDeviationLimit = c.limit;
        nominal.markRegion(*work, 1, 100);
        std::vector<int> levels;
        for (const auto* p : featPoints(*work)) {
            levels.push_back(p->level);
        }
        EXPECT_EQ(levels, c.levels) << c.searchRadius << " " << c.limit;
    }
}

TEST(MarkRegion, LeavesPointsBelowTheOutLevel) {
    auto work = makeWorkingSet(*makeSetOfLines({kProbes}), 100);
    featPoints(*work)[0]->level = 0;
    TestFeature nominal("k", _GeoPoint<double>(MathVector(0, 0, 0)), MathVector(0, 0, -3));
    nominal.searchRadius = 2000;
    // The first point lies inside the cylinder yet keeps level 0, because points below the out
    // level 1 are left alone. The orientation (0, 0, -3) is normalised to -z and only sets the
    // axis.
    nominal.markRegion(*work, 1, 100);
    EXPECT_EQ(featPoints(*work)[0]->level, 0);
    EXPECT_EQ(featPoints(*work)[1]->level, 100);
}

}  // namespace
}  // namespace KORV
