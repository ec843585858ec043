#pragma once

#include <new>

namespace KORV {

// The toolkit's allocation error: a std::bad_alloc whose text is "bad
// allocation", as the tools print it.
class TKBadAllocation : public std::bad_alloc {
  public:
    const char* what() const noexcept override { return "bad allocation"; }
};

}  // namespace KORV
