#pragma once

#include <new>
#include <utility>

namespace KORV {

// The toolkit's allocation error: a std::bad_alloc whose text is "bad
// allocation", as the tools print it.
class TKBadAllocation : public std::bad_alloc {
  public:
    const char* what() const noexcept override { return "bad allocation"; }
};

// Runs f; a failed allocation inside it leaves as TKBadAllocation.
template <class F>
decltype(auto) withToolkitAllocation(F&& f) {
    try {
        return std::forward<F>(f)();
    } catch (const std::bad_alloc&) {
        throw TKBadAllocation();
    }
}

}  // namespace KORV
