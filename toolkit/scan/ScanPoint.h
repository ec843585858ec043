#pragma once

#include <type_traits>

#include "Extension.h"
#include "GeoPoint.h"

namespace KORV {

// One scanned point. Not a container; it carries an item list only when a copy
// brought one along.
template <class T>
class _ScanPoint : public ExtensionInterface {
  public:
    _GeoPoint<T> position;
    ExtensionList* extensions = nullptr;  // owned; null until a copy brings one

    _ScanPoint() = default;
    ~_ScanPoint() override { delete extensions; }

    _ScanPoint& operator=(const _ScanPoint&) = delete;

    _GeoPoint<T> getPosition() const { return position; }

  protected:
    // Points are copied only as feature scan points. A source with an item list
    // gives the copy an independent copy of it, which serves the copy's items.
    _ScanPoint(const _ScanPoint& other)
        : ExtensionInterface(other),
          position(other.position),
          extensions(other.extensions != nullptr ? new ExtensionList(*other.extensions) : nullptr) {
        if (extensions != nullptr) {
            this->setProxy(extensions);
        }
    }
};

// Whether the destructor of the point class P does nothing but delete the
// point's extension list: then a point without a list needs no destructor
// call, and freeing many such points only reads them. Each class says so for
// itself (a class derived from one of them does not inherit it).
template <class P>
struct ScanPointDestroysOnlyItsList : std::false_type {};

template <class T>
struct ScanPointDestroysOnlyItsList<_ScanPoint<T>> : std::true_type {};

}  // namespace KORV
