#pragma once

// Checks of the feature code under failed allocations; the test program links
// testing_alloc.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

#include "AllocationCounter.h"
#include "FeatCommon.h"
#include "ScanSet.h"
#include "TKBadAllocation.h"

namespace KORV {
namespace feat_test {

// Makes every allocation of the extraction fail in turn, from the first until
// one that it does not reach: each failure must leave as the toolkit's
// allocation error (nothing may leak either, which the sanitizer build checks).
inline void expectEveryFailedAllocationIsTheToolkitsError(_FeatCommon<double>& nominal,
                                                          const _ScanSet<double>& set) {
    for (std::uint64_t n = 1; n < 100000; ++n) {
        _FeatCommon<double>* result = nullptr;
        const char* wrong = nullptr;  // nothing allocated while allocations fail
        bool failed = false;
        {
            korvtest::AllocationFailure failure(n);
            try {
                result = nominal.measure(set);
            } catch (const TKBadAllocation& e) {
                failed = true;
                if (std::strcmp(e.what(), "bad allocation") != 0) {
                    wrong = e.what();
                }
            } catch (const std::exception& e) {
                failed = true;
                wrong = typeid(e).name();  // static: outlives the exception
            }
        }
        if (wrong != nullptr) {
            ADD_FAILURE() << "allocation " << n << ": " << wrong;
            return;
        }
        if (!failed) {
            delete result;
            EXPECT_GT(n, 1u) << "the extraction allocates nothing";
            return;
        }
    }
    ADD_FAILURE() << "the extraction never got through";
}

// The first call of a process-wide instance() makes its object: in a fresh
// process (the death test's), a failure of that allocation must leave as the
// toolkit's allocation error.
inline void expectFirstInstanceCallUnderFailedAllocation(void (*call)()) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [call] {
        int code = 4;  // no exception
        {
            korvtest::AllocationFailure failure(1);
            try {
                call();
            } catch (const TKBadAllocation& e) {
                code = std::strcmp(e.what(), "bad allocation") == 0 ? 0 : 2;
            } catch (...) {
                code = 3;  // the library's own allocation error
            }
        }
        std::_Exit(code);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace feat_test
}  // namespace KORV
