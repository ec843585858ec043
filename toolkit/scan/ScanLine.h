#pragma once

#include <new>
#include <vector>

#include "ScanContainer.h"
#include "ScanPoint.h"
#include "TKBadAllocation.h"

namespace KORV {

// One scan line (profile): its points in scan order, owned.
template <class T>
class _ScanLine : public _ScanContainer<T> {
  public:
    std::vector<_ScanPoint<T>*> points;  // owned
    bool completed = false;              // set by the scan-file reader once filled

    // n points at (0, 0, 0). A failed allocation throws TKBadAllocation and
    // leaves nothing behind.
    explicit _ScanLine(unsigned n = 0) {
        try {
            points.reserve(n);
            for (unsigned i = 0; i < n; ++i) {
                points.push_back(new _ScanPoint<T>);  // cannot throw after the reserve
            }
        } catch (const std::bad_alloc&) {
            deletePoints();
            throw TKBadAllocation();
        }
    }

    ~_ScanLine() override { deletePoints(); }

    int visit(ScanVisitor& visitor, ScanCursor& cursor) override {
        int count = 0;
        for (_ScanPoint<T>* point : points) {
            if (point != nullptr) {
                cursor.point = point;
                visitor(cursor);
                ++count;
            }
        }
        cursor.point = nullptr;
        return count;
    }

  private:
    void deletePoints() {
        for (_ScanPoint<T>* point : points) {
            delete point;
        }
        points.clear();
    }
};

}  // namespace KORV
