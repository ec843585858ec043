#pragma once

namespace KORV {

// Three doubles; a fourth, homogeneous coordinate reads as 1.0 and cannot be
// stored. Plain value type. The tag element writer (operator<<) is declared in
// TagStream.h.
class MathVector {
  public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    MathVector() = default;
    MathVector(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}
    // Unit vector along axis 0, 1 or 2; any other axis throws
    // std::out_of_range "Axis Index".
    explicit MathVector(int axis);

    // 0, 1, 2: x, y, z; 3: 1.0; other indices throw std::out_of_range
    // "Axis Index".
    double operator[](int axis) const;
    // 0, 1, 2: x, y, z. 3: a per-thread value reset to 1.0 at every call, so
    // writes through it are lost and never change the vector.
    double& operator[](int axis);

    // The arithmetic runs per point inside the fits: kept inline.
    double dot(const MathVector& v) const { return x * v.x + y * v.y + z * v.z; }
    MathVector cross(const MathVector& v) const {
        return MathVector(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }

    MathVector operator+(const MathVector& v) const {
        return MathVector(x + v.x, y + v.y, z + v.z);
    }
    MathVector operator-(const MathVector& v) const {
        return MathVector(x - v.x, y - v.y, z - v.z);
    }
    MathVector& operator+=(const MathVector& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    MathVector operator*(double s) const { return MathVector(x * s, y * s, z * s); }
    // s equal to 0.0 or NaN throws EMathDivisionByZero; the vector is unchanged.
    MathVector& operator/=(double s);
    MathVector operator/(double s) const;

    // Scales to length 1. A length below MathTolerance::kZeroVector, or NaN,
    // throws EMathZeroVector and leaves the vector unchanged.
    void normalize();
};

}  // namespace KORV
