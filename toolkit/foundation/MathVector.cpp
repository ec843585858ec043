#include "MathVector.h"

#include <cmath>
#include <stdexcept>

#include "MathTolerance.h"
#include "TKExceptions.h"

namespace KORV {

namespace {

[[noreturn]] void throwAxisIndex() {
    throw std::out_of_range("Axis Index");
}

}  // namespace

MathVector::MathVector(int axis) {
    switch (axis) {
        case 0:
            x = 1.0;
            break;
        case 1:
            y = 1.0;
            break;
        case 2:
            z = 1.0;
            break;
        default:
            throwAxisIndex();
    }
}

double MathVector::operator[](int axis) const {
    switch (axis) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        case 3:
            return 1.0;
        default:
            throwAxisIndex();
    }
}

double& MathVector::operator[](int axis) {
    // Scan data is read on several threads, so the homogeneous slot is per
    // thread; it is reset on every call so that a write through it is lost.
    thread_local double homogeneous = 1.0;
    switch (axis) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        case 3:
            homogeneous = 1.0;
            return homogeneous;
        default:
            throwAxisIndex();
    }
}

MathVector& MathVector::operator/=(double s) {
    if (s == 0.0 || std::isnan(s)) {
        throw EMathDivisionByZero();
    }
    x /= s;
    y /= s;
    z /= s;
    return *this;
}

MathVector MathVector::operator/(double s) const {
    MathVector result(*this);
    result /= s;
    return result;
}

void MathVector::normalize() {
    double length = std::sqrt(x * x + y * y + z * z);
    if (!(length >= MathTolerance::kZeroVector)) {
        throw EMathZeroVector();
    }
    if (std::isinf(length)) {
        // The squares overflowed although the components are finite: scale
        // first, or every component would divide to zero.
        const double scale = std::fmax(std::fabs(x), std::fmax(std::fabs(y), std::fabs(z)));
        if (std::isfinite(scale)) {
            const double sx = x / scale, sy = y / scale, sz = z / scale;
            length = std::sqrt(sx * sx + sy * sy + sz * sz);
            x = sx / length;
            y = sy / length;
            z = sz / length;
            return;
        }
    }
    x /= length;
    y /= length;
    z /= length;
}

}  // namespace KORV
