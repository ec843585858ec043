#pragma once

// Counts the heap allocations of the program made through operator new, and
// can make one of them fail. A test binary that links this replaces the global
// operator new and delete; the counts cover every thread.

#include <cstddef>
#include <cstdint>

namespace korvtest {

class AllocationCounter {
  public:
    // Allocations made and not yet freed.
    static std::int64_t live();
    // The largest single request since the last resetLargest().
    static std::size_t largest();
    static void resetLargest();
    // The n-th allocation from now on (1 being the next) throws std::bad_alloc
    // (or returns null for the nothrow forms); 0 makes none fail.
    static void failAt(std::uint64_t n);
    // Whether the failure set by failAt has happened.
    static bool failed();
};

// Sets a failure for its scope.
class AllocationFailure {
  public:
    explicit AllocationFailure(std::uint64_t n) { AllocationCounter::failAt(n); }
    ~AllocationFailure() { AllocationCounter::failAt(0); }
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;
};

}  // namespace korvtest
