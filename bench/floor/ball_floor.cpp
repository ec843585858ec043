// The lean floor of the sphere tool: per section one pass of the algebraic
// sphere moments over the kept records (x^2 + y^2 + z^2 = 2 a x + 2 b y +
// 2 c z + d in least squares, a 4 x 4 system), then one pass of distances to
// the sphere. Prints each centre and the largest deviation.

#include <cmath>
#include <cstdio>

#include "FloorScan.h"

namespace {

// Solves the 4 x 4 system m u = v by elimination with partial pivoting.
bool solve4(double m[4][4], double v[4], double u[4]) {
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r) {
            if (std::fabs(m[r][c]) > std::fabs(m[p][c])) {
                p = r;
            }
        }
        if (m[p][c] == 0) {
            return false;
        }
        for (int k = 0; k < 4; ++k) {
            std::swap(m[c][k], m[p][k]);
        }
        std::swap(v[c], v[p]);
        for (int r = c + 1; r < 4; ++r) {
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 4; ++k) {
                m[r][k] -= f * m[c][k];
            }
            v[r] -= f * v[c];
        }
    }
    for (int r = 3; r >= 0; --r) {
        double s = v[r];
        for (int k = r + 1; k < 4; ++k) {
            s -= m[r][k] * u[k];
        }
        u[r] = s / m[r][r];
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: ball_floor scanFile\n");
        return 2;
    }
    const floorscan::MappedScan scan(argv[1]);
    int index = 0;
    scan.forEachSection([&](const floorscan::Section& s) {
        double m[4][4] = {}, v[4] = {};
        for (std::size_t i = 0; i < s.count; ++i) {
            const floorscan::Record& r = s.records[i];
            if (r.quality < 100) {
                continue;
            }
            const double row[4] = {2.0 * r.x, 2.0 * r.y, 2.0 * r.z, 1.0};
            const double rhs = double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z;
            for (int a = 0; a < 4; ++a) {
                for (int b = a; b < 4; ++b) {
                    m[a][b] += row[a] * row[b];
                }
                v[a] += row[a] * rhs;
            }
        }
        for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < a; ++b) {
                m[a][b] = m[b][a];
            }
        }
        double u[4] = {};
        if (!solve4(m, v, u)) {
            std::printf("Ball_%d singular\n", ++index);
            return;
        }
        const double radius = std::sqrt(u[3] + u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        double worst = 0;
        for (std::size_t i = 0; i < s.count; ++i) {
            const floorscan::Record& r = s.records[i];
            if (r.quality < 100) {
                continue;
            }
            const double dx = r.x - u[0], dy = r.y - u[1], dz = r.z - u[2];
            const double d = std::fabs(std::sqrt(dx * dx + dy * dy + dz * dz) - radius);
            worst = d > worst ? d : worst;
        }
        std::printf("Ball_%d centre = (%g, %g, %g) radius = %g max deviation = %g\n", ++index,
                    u[0], u[1], u[2], radius, worst);
    });
    return 0;
}
