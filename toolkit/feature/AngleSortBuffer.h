#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "GeoPoint.h"

namespace KORV {

// Points with their sort keys, sorted together by ascending key (Hoare
// quicksort, not stable: points of equal keys may change their order).
template <class T>
class AngleSortBuffer {
  public:
    std::vector<_GeoPoint<T>> points;
    std::vector<double> keys;

    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(keys.size()); }

    // Sorts [lo, hi]. Only the smaller part is sorted by recursion, the larger
    // one in the loop, so the depth stays below log2(n).
    void quickSort(std::ptrdiff_t lo, std::ptrdiff_t hi) {
        while (lo < hi) {
            const std::ptrdiff_t p = partition(lo, hi);
            if (p - lo < hi - p) {
                quickSort(lo, p);
                lo = p + 1;
            } else {
                quickSort(p + 1, hi);
                hi = p;
            }
        }
    }

    // Hoare partition about the key at lo; every key of [lo, result] is not
    // greater than every key of [result + 1, hi], and lo <= result < hi.
    std::ptrdiff_t partition(std::ptrdiff_t lo, std::ptrdiff_t hi) {
        const double pivot = keys[lo];
        std::ptrdiff_t i = lo - 1;
        std::ptrdiff_t j = hi + 1;
        for (;;) {
            do {
                --j;
            } while (keys[j] > pivot);
            do {
                ++i;
            } while (keys[i] < pivot);
            if (i >= j) {
                return j;
            }
            std::swap(points[i], points[j]);
            std::swap(keys[i], keys[j]);
        }
    }
};

}  // namespace KORV
