/*
 * Tests the slab of points within the band size of a plane on either side. The faces are included,
 * a NaN distance counts as contained, and contains and outside disagree on each point. Distance is
 * measured to the nearer face, and negative or NaN band sizes throw EGeoNegativeBandSize. A
 * transform moves the plane, also through a base-class pointer, and keeps the band; a non-rotation
 * throws and keeps everything.
 */
#include "GeoPlaneBoxVol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "GeoTestSupport.h"
#include "TKExceptions.h"

namespace {

using namespace geo_test;
using KORV::EGeoNegativeBandSize;
using KORV::EMathSingularMatrix;
using Plane = KORV::_GeoPlane<double>;
using Slab = KORV::_GeoPlaneBoxVol<double>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

Point pt(double x, double y, double z) {
    return Point(MathVector(x, y, z));
}

struct PointCase {
    Point p;
    bool contained;
};

// Checks each point both ways and names it by its index in the table.
void expectClassifies(const KORV::_GeoBoundingVol<double>& volume, const PointCase* begin,
                      const PointCase* end) {
    for (const PointCase* c = begin; c != end; ++c) {
        const std::string where = "point " + std::to_string(c - begin);
        EXPECT_EQ(volume.contains(c->p), c->contained) << where;
        EXPECT_EQ(volume.outside(c->p), !c->contained) << where;
    }
}

}  // namespace

TEST(GeoPlaneBoxVolContains, SlabAboutZ0) {
    const Slab slab(Plane(pt(0, 0, 0), MathVector(0, 0, 1)), 2);
    const PointCase cases[] = {
        {pt(5, 5, 2), true},         // on the upper face
        {pt(5, 5, -2), true},        // on the lower face
        {pt(0, 0, 0), true},         // on the plane
        {pt(-1e9, 3e9, 1.5), true},  // any distance along the plane
        {pt(0, 0, 2.0001), false},
        {pt(0, 0, -2.0001), false},
        {pt(0, 0, std::nextafter(2.0, 3.0)), false},  // just beyond the face
        {pt(kNaN, 0, 0), true},                       // NaN distance is contained
        {pt(0, 0, kNaN), true},
    };
    expectClassifies(slab, std::begin(cases), std::end(cases));
}

TEST(GeoPlaneBoxVolContains, ObliqueSlabAwayFromTheOrigin) {
    // Normal (0.6, 0.8, 0) through (100, 200, 300), half-width 5.
    const Slab slab(Plane(pt(100, 200, 300), MathVector(3, 4, 0)), 5);
    // Offsets of 4.9 and 5.1 along the unit normal (0.6, 0.8, 0) sit just inside and just outside
    // the half-width 5. (108, 194, 300) is offset by (8, -6, 0), whose dot product with the normal
    // is 0, so it lies on the plane.
    const PointCase cases[] = {
        {pt(100, 200, -7e3), true},
        {pt(100 + 0.6 * 4.9, 200 + 0.8 * 4.9, 300), true},
        {pt(100 - 0.6 * 4.9, 200 - 0.8 * 4.9, 1), true},
        {pt(100 + 0.6 * 5.1, 200 + 0.8 * 5.1, 300), false},
        {pt(100 - 0.6 * 5.1, 200 - 0.8 * 5.1, 300), false},
        {pt(100 + 8, 200 - 6, 300), true},  // along the plane
    };
    expectClassifies(slab, std::begin(cases), std::end(cases));
}

TEST(GeoPlaneBoxVolContains, ZeroBandHoldsThePlaneOnly) {
    const Slab slab(Plane(pt(0, 0, 1), MathVector(0, 0, 1)), 0.0);
    const PointCase cases[] = {
        {pt(3, -3, 1), true},
        {pt(3, -3, std::nextafter(1.0, 2.0)), false},
    };
    expectClassifies(slab, std::begin(cases), std::end(cases));
}

TEST(GeoPlaneBoxVolDistance, IsTheDistanceFromTheNearerFace) {
    const Slab slab(Plane(pt(0, 0, 0), MathVector(0, 0, 1)), 2);
    // Distance is band size minus |offset| inside and |offset| minus band size outside: 2 - 0 = 2
    // at the plane, 5 - 2 = 3 below, and 2 - 1.5 = 0.5 inside.
    EXPECT_EQ(slab.distance(pt(0, 0, 0)), 2.0);
    EXPECT_EQ(slab.distance(pt(7, 8, 2)), 0.0);
    EXPECT_EQ(slab.distance(pt(0, 0, -5)), 3.0);
    EXPECT_EQ(slab.distance(pt(0, 0, 1.5)), 0.5);
}

TEST(GeoPlaneBoxVol, NegativeOrNaNBandSizeThrows) {
    const Plane plane(pt(0, 0, 0), MathVector(0, 0, 1));
    const double bands[] = {
        -1,                                          // negative
        -std::numeric_limits<double>::denorm_min(),  // smallest negative
        kNaN,                                        // not a number
    };
    for (double band : bands) {
        expectThrowWhat<EGeoNegativeBandSize>([&] { (void)Slab(plane, band); }, kBandText,
                                              std::to_string(band));
    }
    // -0.0 is accepted and equals 0.0, so only sizes below zero, down to the smallest negative
    // double, and NaN are rejected.
    EXPECT_EQ(Slab(plane, -0.0).getBandSize(), 0.0);
}

TEST(GeoPlaneBoxVolTransform, MovesThePlaneAndKeepsTheBand) {
    Slab slab(Plane(pt(0, 0, 0), MathVector(1, 0, 0)), 1);
    // (1, 0, 0) turns into (0, 1, 0) and the plane moves to pass through (0, 0, 10), which leaves
    // the slab as |y| <= 1 for any z.
    slab.transform(rotationZ90(MathVector(0, 0, 10)));  // now the slab |y| <= 1
    EXPECT_TRUE(slab.contains(pt(50, 1, -3)));
    EXPECT_FALSE(slab.contains(pt(0.5, 1.5, 10)));
    expectSame(slab.getPlane().getNormal(), MathVector(0, 1, 0));
    EXPECT_EQ(slab.getBandSize(), 1.0);
}

TEST(GeoPlaneBoxVolTransform, NonRotationThrowsAndKeepsTheSlab) {
    // Held through the base class so transform is reached by the virtual call.
    std::unique_ptr<KORV::_GeoBoundingVol<double>> volume(
        new Slab(Plane(pt(1, 2, 3), MathVector(0, 0, 1)), 2));
    expectThrowWhat<EMathSingularMatrix>([&] { volume->transform(nonRotation()); }, kSingularText);
    const Slab& slab = static_cast<const Slab&>(*volume);
    expectSame(slab.getPlane().getLocation(), pt(1, 2, 3));
    expectSame(slab.getPlane().getNormal(), MathVector(0, 0, 1));
    EXPECT_EQ(slab.getBandSize(), 2.0);
}
