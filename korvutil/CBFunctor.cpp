#include "CBFunctor.h"

namespace KORV {

CBFunctorBase::CBFunctorBase(const void* callee, const void* function, std::size_t size)
    : callee_(callee), size_(size) {
    std::memcpy(function_, function, size);
}

bool operator==(const CBFunctorBase& a, const CBFunctorBase& b) {
    // The unused tail of the function bytes is zero in every functor.
    return a.callee_ == b.callee_ && a.size_ == b.size_ &&
           std::memcmp(a.function_, b.function_, a.size_) == 0;
}

}  // namespace KORV
