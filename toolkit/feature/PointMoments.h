#pragma once

#include <cstddef>

#include "MathVector.h"

namespace KORV {

// First and second moments of the points a fit gathers, summed about the
// first point added. Equal to the raw sums in exact arithmetic, but a scan far
// from the origin keeps its precision. The central (scatter) moments follow as
// s_ab - n * mean_a * mean_b in offset coordinates.
struct PointMoments {
    std::size_t n = 0;
    MathVector origin;  // the first point added
    double sx = 0, sy = 0, sz = 0;
    double sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;

    void add(const MathVector& p) {
        if (n == 0) {
            origin = p;
        }
        const double x = p.x - origin.x;
        const double y = p.y - origin.y;
        const double z = p.z - origin.z;
        ++n;
        sx += x;
        sy += y;
        sz += z;
        sxx += x * x;
        syy += y * y;
        szz += z * z;
        sxy += x * y;
        sxz += x * z;
        syz += y * z;
    }

    // The mean relative to origin; needs n > 0.
    MathVector meanOffset() const {
        const double count = static_cast<double>(n);
        return MathVector(sx / count, sy / count, sz / count);
    }

    // The mean in scan coordinates; needs n > 0.
    MathVector mean() const { return origin + meanOffset(); }

    // Central second moments about the mean; needs n > 0.
    struct Scatter {
        double xx, yy, zz, xy, xz, yz;
    };
    Scatter scatter() const {
        const double count = static_cast<double>(n);
        const MathVector c = meanOffset();
        return Scatter{sxx - count * c.x * c.x, syy - count * c.y * c.y, szz - count * c.z * c.z,
                       sxy - count * c.x * c.y, sxz - count * c.x * c.z, syz - count * c.y * c.z};
    }
};

}  // namespace KORV
