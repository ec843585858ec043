#pragma once

#include "Extension.h"
#include "ScanCursor.h"

namespace KORV {

// Base of the scan containers (set, surface, frame, line): items attached to a
// container are held by its own embedded list. Containers own their children
// through raw pointers and are never copied.
template <class T>
class _ScanContainer : public ExtensionInterface {
  public:
    ~_ScanContainer() override = default;

    _ScanContainer(const _ScanContainer&) = delete;
    _ScanContainer& operator=(const _ScanContainer&) = delete;

    // Walks the tree below the container depth first, calls the visitor once per
    // scan point with the cursor on it, and returns the number of points visited.
    // The cursor's level of each container is set while it is walked and null
    // again afterwards.
    virtual int visit(ScanVisitor& visitor, ScanCursor& cursor) = 0;

  protected:
    _ScanContainer() { this->setProxy(&extensionList); }

    ExtensionList extensionList{ExtensionList::Embedded{}};
};

}  // namespace KORV
