// The lean floor of the plane tools: per section one pass of least-squares
// moments over the kept records (quality 100 or more), the normal from the
// dominant cofactor of the centred moments, then one pass of distances to
// that plane. Prints the largest distance of each section.

#include <cmath>
#include <cstdio>

#include "FloorScan.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: plane_floor scanFile\n");
        return 2;
    }
    const floorscan::MappedScan scan(argv[1]);
    int index = 0;
    scan.forEachSection([&](const floorscan::Section& s) {
        double n = 0, sx = 0, sy = 0, sz = 0, xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0;
        for (std::size_t i = 0; i < s.count; ++i) {
            const floorscan::Record& r = s.records[i];
            if (r.quality < 100) {
                continue;
            }
            const double x = r.x, y = r.y, z = r.z;
            n += 1;
            sx += x, sy += y, sz += z;
            xx += x * x, yy += y * y, zz += z * z;
            xy += x * y, xz += x * z, yz += y * z;
        }
        const double cx = sx / n, cy = sy / n, cz = sz / n;
        const double Sxx = xx - n * cx * cx, Syy = yy - n * cy * cy, Szz = zz - n * cz * cz;
        const double Sxy = xy - n * cx * cy, Sxz = xz - n * cx * cz, Syz = yz - n * cy * cz;
        // Normal along the axis of the largest diagonal cofactor.
        const double c00 = Syy * Szz - Syz * Syz, c11 = Sxx * Szz - Sxz * Sxz,
                     c22 = Sxx * Syy - Sxy * Sxy;
        double nx, ny, nz;
        if (std::fabs(c22) >= std::fabs(c00) && std::fabs(c22) >= std::fabs(c11)) {
            nx = (Sxy * Syz - Syy * Sxz) / c22, ny = (Sxy * Sxz - Sxx * Syz) / c22, nz = 1;
        } else if (std::fabs(c00) >= std::fabs(c11)) {
            nx = 1, ny = (Sxz * Syz - Sxy * Szz) / c00, nz = (Sxy * Syz - Syy * Sxz) / c00;
        } else {
            nx = (Sxz * Syz - Sxy * Szz) / c11, ny = 1, nz = (Sxy * Sxz - Sxx * Syz) / c11;
        }
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        nx /= len, ny /= len, nz /= len;
        double worst = 0;
        for (std::size_t i = 0; i < s.count; ++i) {
            const floorscan::Record& r = s.records[i];
            if (r.quality < 100) {
                continue;
            }
            const double d = std::fabs((r.x - cx) * nx + (r.y - cy) * ny + (r.z - cz) * nz);
            worst = d > worst ? d : worst;
        }
        std::printf("Plane_%d Max error = %g\n", ++index, worst);
    });
    return 0;
}
