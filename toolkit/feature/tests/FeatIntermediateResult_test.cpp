/*
 * Tests _FeatIntermediateResult. The add method takes ownership of an entity and notifies each
 * attached observer once with the full mask 0xFFFF, while clear and the destructor delete the
 * owned entities without notifying anyone. The sortByAngle tests check several things: points are
 * ordered by signed angle about a centre, measured from the first point with the turning sense set
 * by the second; they are replaced by new copies; lists of fewer than three points are left alone;
 * a point at the centre throws EMathZeroVector and leaves the list unchanged; and non-point
 * entities end up after the sorted points. Local helpers build points, record notifications and
 * read the list back as coordinates or addresses.
 */
#include "FeatIntermediateResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "CBFunctor.h"
#include "FeatTestSupport.h"
#include "GeoPoint.h"
#include "GeoSphere.h"
#include "TKExceptions.h"

namespace KORV {
namespace {

using feat_test::expectThrowWhat;
using feat_test::mathWhat;
using EntitySubject = Subject<_GeoEntity<double>*, unsigned short>;

constexpr double kPi = 3.141592653589793;

// Keeps every notification's entity and mask in arrival order, plus the last subject seen, so a
// test can count the calls and check what each one carried.
struct Recorder {
    std::vector<std::pair<_GeoEntity<double>*, unsigned short>> calls;
    const EntitySubject* subject = nullptr;
    void on(EntitySubject* s, _GeoEntity<double>* entity, unsigned short mask) {
        subject = s;
        calls.emplace_back(entity, mask);
    }
};

// Counts the live objects, to see who deletes what.
class CountedPoint : public _GeoPoint<double> {
  public:
    // Each instance adds one to the shared counter and its destructor takes one off, so the
    // counter equals the number of live points; the counter must outlive every point.
    explicit CountedPoint(const MathVector& p, int* live) : _GeoPoint<double>(p), live_(live) {
        ++*live_;
    }
    ~CountedPoint() override { --*live_; }

  private:
    int* live_;
};

// Returns a raw new point that add takes over, so callers never delete it themselves.
_GeoPoint<double>* point(double x, double y, double z = 0) {
    return new _GeoPoint<double>(MathVector(x, y, z));
}

// The points of the result, as coordinates, in list order.
std::vector<MathVector> coordinatesOf(const _FeatIntermediateResult<double>& result) {
    std::vector<MathVector> out;
    for (const auto& entity : result.entities) {
        // A dynamic_cast to a reference throws std::bad_cast for a non-point entity, so use this
        // only on results that hold nothing but points.
        out.push_back(dynamic_cast<const _GeoPoint<double>&>(*entity).coordinates());
    }
    return out;
}

// Comparing addresses tells a reordering of the same objects apart from a list of new copies.
std::vector<const _GeoEntity<double>*> objectsOf(const _FeatIntermediateResult<double>& result) {
    std::vector<const _GeoEntity<double>*> out;
    for (const auto& entity : result.entities) {
        out.push_back(entity.get());
    }
    return out;
}

void expectCoordinates(const MathVector& actual, double x, double y, double z = 0) {
    EXPECT_NEAR(actual.x, x, 1e-12);
    EXPECT_NEAR(actual.y, y, 1e-12);
    EXPECT_NEAR(actual.z, z, 1e-12);
}

TEST(FeatIntermediateResultAdd, NotifiesEveryObserverOnceWithAllBits) {
    _FeatIntermediateResult<double> result;
    Recorder all, radiusOnly;
    result.attach(makeFunctor(&all, &Recorder::on), 0xFFFF);
    result.attach(makeFunctor(&radiusOnly, &Recorder::on), 0x80);  // shares a bit with 0xFFFF
    _GeoPoint<double>* p = point(1, 2);
    result.add(p);
    for (const Recorder* r : {&all, &radiusOnly}) {
        ASSERT_EQ(r->calls.size(), 1u);
        EXPECT_EQ(r->calls[0].first, p);
        // Each observer gets the full 0xFFFF, not its own filter mask; the 0x80 observer is called
        // only because its mask overlaps.
        EXPECT_EQ(r->calls[0].second, 0xFFFF);
        EXPECT_EQ(r->subject, &result);
    }
    ASSERT_EQ(result.entities.size(), 1u);
    EXPECT_EQ(result.entities.front().get(), p);

    result.add(nullptr);  // nothing to own
    EXPECT_EQ(result.entities.size(), 1u);
    // A null add neither grows the list nor notifies.
    EXPECT_EQ(all.calls.size(), 1u);
}

TEST(FeatIntermediateResultClear, DeletesEveryEntityWithoutNotification) {
    int live = 0;
    _FeatIntermediateResult<double> result;
    result.add(new CountedPoint(MathVector(1, 0, 0), &live));
    result.add(new CountedPoint(MathVector(2, 0, 0), &live));
    Recorder r;
    // The observer is attached after both adds, so only clear itself could have notified it.
    result.attach(makeFunctor(&r, &Recorder::on), 0xFFFF);
    EXPECT_EQ(live, 2);
    result.clear();
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(result.entities.empty());
    EXPECT_TRUE(r.calls.empty());
}

TEST(FeatIntermediateResult, DestructorDeletesTheEntities) {
    int live = 0;
    {
        _FeatIntermediateResult<double> result;
        result.add(new CountedPoint(MathVector(), &live));
        result.add(new CountedPoint(MathVector(), &live));
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
}

TEST(SortByAngle, OrdersFourPointsBySignedAngle) {
    // Given at 0, 90, 180 and 270 degrees: keys 0, -pi/2, pi, pi/2.
    _FeatIntermediateResult<double> result;
    result.add(point(11, 5));  // 0 degrees about (1, 5)
    result.add(point(1, 15));  // 90
    result.add(point(-9, 5));  // 180
    result.add(point(1, -5));  // 270
    const auto before = objectsOf(result);
    Recorder r;
    result.attach(makeFunctor(&r, &Recorder::on), 0xFFFF);

    // About the centre (1, 5) the offsets are (10,0), (0,10), (-10,0) and (0,-10). Turning toward
    // the second point counts as negative, so 90 degrees gets -pi/2 and 270 degrees gets +pi/2,
    // and ascending keys give 90, 0, 270, 180.
    result.sortByAngle(_GeoPoint<double>(MathVector(1, 5, 0)));

    const auto sorted = coordinatesOf(result);
    ASSERT_EQ(sorted.size(), 4u);
    expectCoordinates(sorted[0], 1, 15);  // 90 degrees, key -pi/2
    expectCoordinates(sorted[1], 11, 5);  // 0, key 0
    expectCoordinates(sorted[2], 1, -5);  // 270, key pi/2
    expectCoordinates(sorted[3], -9, 5);  // 180, key pi
    // Sorting reorders the entities without notifying observers.
    EXPECT_TRUE(r.calls.empty());
    for (const _GeoEntity<double>* object : objectsOf(result)) {
        for (const _GeoEntity<double>* old : before) {
            EXPECT_NE(object, old);  // new copies
        }
    }
}

TEST(SortByAngle, KeysFollowTheTurnFromTheFirstToTheSecondPoint) {
    // Points at 0, 30, 200, 100, 300 degrees about the origin in the plane
    // z = 4, tilted out of the xy plane; keys measured from the first point,
    // negative in the sense of the second: 0, -30, 160, -100, 60.
    const double degrees[] = {0, 30, 200, 100, 300};
    const MathVector u(1, 0, 0);
    MathVector v(0, 1, 1);
    // With v normalized, u and v are orthonormal, so every point lies on a radius-3 circle in a
    // tilted plane through (0, 0, 4).
    v.normalize();
    _FeatIntermediateResult<double> result;
    for (double d : degrees) {
        const double a = d * kPi / 180;
        const MathVector p = u * (3 * std::cos(a)) + v * (3 * std::sin(a)) + MathVector(0, 0, 4);
        result.add(new _GeoPoint<double>(p));
    }
    result.sortByAngle(_GeoPoint<double>(MathVector(0, 0, 4)));
    // ascending keys -100, -30, 0, 60, 160: degrees 100, 30, 0, 300, 200
    const double expected[] = {100, 30, 0, 300, 200};
    const auto sorted = coordinatesOf(result);
    ASSERT_EQ(sorted.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const double a = expected[i] * kPi / 180;
        const MathVector p = u * (3 * std::cos(a)) + v * (3 * std::sin(a)) + MathVector(0, 0, 4);
        expectCoordinates(sorted[i], p.x, p.y, p.z);
    }
}

TEST(SortByAngle, SecondPointInLineGivesOnlyPositiveKeys) {
    // 0, 180, 90, 270 degrees: no turning sense, keys 0, pi, pi/2, pi/2.
    _FeatIntermediateResult<double> result;
    result.add(point(1, 0));
    result.add(point(-1, 0));
    result.add(point(0, 1));
    result.add(point(0, -1));
    result.sortByAngle(_GeoPoint<double>());
    const auto sorted = coordinatesOf(result);
    expectCoordinates(sorted[0], 1, 0);
    // The 90 and 270 degree points share the key pi/2, so their order is not fixed; the test only
    // checks that they are (0, 1) and (0, -1) in either order.
    EXPECT_NEAR(sorted[1].x, 0.0, 1e-12);
    EXPECT_NEAR(sorted[2].x, 0.0, 1e-12);
    EXPECT_NEAR(sorted[1].y + sorted[2].y, 0.0, 1e-12);
    expectCoordinates(sorted[3], -1, 0);
}

TEST(SortByAngle, FewerThanThreePointsStayAsTheyAre) {
    _FeatIntermediateResult<double> result;
    result.add(point(0, 1));
    result.add(point(1, 0));
    const auto before = objectsOf(result);
    // Even a centre on a point does no harm: nothing is computed.
    result.sortByAngle(_GeoPoint<double>(MathVector(0, 1, 0)));
    // The very same objects remain in the same order: no copies are made and no angles are
    // computed.
    EXPECT_EQ(objectsOf(result), before);
}

TEST(SortByAngle, PointAtTheCentreThrowsAndLeavesTheList) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<MathVector> points;
    };
    const Case cases[] = {
        {{{2, 3, 0}, {3, 3, 0}, {2, 4, 0}}},          // first point at the centre
        {{{2 + 1e-13, 3, 0}, {3, 3, 0}, {2, 4, 0}}},  // first within 1000 epsilons
        {{{3, 3, 0}, {2, 4, 0}, {2, 3, 0}}},          // a later point at the centre
        {{{3, 3, 0}, {2, 4, 0}, {nan, 3, 0}}},        // not a number
    };
    for (const Case& c : cases) {
        _FeatIntermediateResult<double> result;
        for (const MathVector& p : c.points) {
            result.add(new _GeoPoint<double>(p));
        }
        const auto before = objectsOf(result);
        expectThrowWhat<EMathZeroVector>(
            [&] { result.sortByAngle(_GeoPoint<double>(MathVector(2, 3, 0))); },
            mathWhat("EMathZeroVector"));
        // After the throw, the original objects remain in their original order.
        EXPECT_EQ(objectsOf(result), before);
    }
}

TEST(SortByAngle, OtherEntitiesFollowTheSortedPoints) {
    _FeatIntermediateResult<double> result;
    auto* sphere = new _GeoSphere<double>(_GeoPoint<double>(), 2.0);
    result.add(point(0, 1));
    result.add(sphere);
    result.add(point(1, 0));
    result.add(point(-1, 0));
    result.sortByAngle(_GeoPoint<double>());
    ASSERT_EQ(result.entities.size(), 4u);
    // The sphere is not a point, so it follows the three sorted points and ends up last.
    EXPECT_EQ(result.entities.back().get(), sphere);
}

}  // namespace
}  // namespace KORV
