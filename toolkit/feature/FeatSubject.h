#pragma once

#include "Subject.h"

namespace KORV {

// The subject through which a feature announces changes of its values.
// Observers receive the subject, the new value and the event mask.
template <class T>
class _FeatSubject : public Subject<T, unsigned short> {
  public:
    // Event masks that the features send.
    static constexpr unsigned short kLocationX = 0x0001;
    static constexpr unsigned short kLocationY = 0x0002;
    static constexpr unsigned short kLocationZ = 0x0004;
    static constexpr unsigned short kSearchRadius = 0x0080;
};

}  // namespace KORV
