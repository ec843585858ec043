#include "ScanPointSlab.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "ScanLine.h"
#include "ScanPoint.h"

namespace {

using KORV::_ScanLine;
using KORV::_ScanPoint;
using KORV::ScanPointSlab;

// Appends n points at (i, 0, 0) to `line`, carved from `slab`.
void fill(_ScanLine<double>& line, std::size_t n, ScanPointSlab* slab) {
    line.appendBlock<_ScanPoint<double>>(
        n,
        [](void* at, std::size_t i) {
            auto* p = new (at) _ScanPoint<double>;
            p->position.set(double(i), 0.0, 0.0);
            return p;
        },
        slab);
}

bool within(const void* p, const void* first, std::size_t bytes) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    const auto b = reinterpret_cast<std::uintptr_t>(first);
    return a >= b && a < b + bytes;
}

}  // namespace

TEST(ScanPointSlab, GoesBackOnlyWithTheLastBlockAndItsMaker) {
    const std::size_t before = ScanPointSlab::live();
    auto first = std::make_unique<_ScanLine<double>>(0u);
    auto second = std::make_unique<_ScanLine<double>>(0u);
    {
        const ScanPointSlab::Handle slab(2 * _ScanLine<double>::slabBytes<_ScanPoint<double>>(10));
        ASSERT_NE(slab.get(), nullptr);
        EXPECT_EQ(ScanPointSlab::live(), before + 1);
        fill(*first, 10, slab.get());
        fill(*second, 10, slab.get());
        const void* base = slab.get();
        const std::size_t room = 2 * _ScanLine<double>::slabBytes<_ScanPoint<double>>(10) + 4096;
        for (const _ScanPoint<double>* p : first->points) {
            EXPECT_TRUE(within(p, base, room));
        }
        EXPECT_EQ(second->points[9]->position[0], 9.0);
    }
    EXPECT_EQ(ScanPointSlab::live(), before + 1);  // the lines still use it
    first.reset();
    EXPECT_EQ(ScanPointSlab::live(), before + 1);
    EXPECT_EQ(second->points[3]->position[0], 3.0);
    second.reset();
    EXPECT_EQ(ScanPointSlab::live(), before);
}

TEST(ScanPointSlab, PointersLieInTheSlabAndGrowOnTheHeapOnceItIsFull) {
    const std::size_t before = ScanPointSlab::live();
    auto line = std::make_unique<_ScanLine<double>>(0u);
    {
        const ScanPointSlab::Handle slab(_ScanLine<double>::slabBytes<_ScanPoint<double>>(10));
        ASSERT_NE(slab.get(), nullptr);
        fill(*line, 10, slab.get());
        EXPECT_TRUE(within(line->points.data(), slab.get(),
                           _ScanLine<double>::slabBytes<_ScanPoint<double>>(10) + 4096));
    }
    EXPECT_EQ(ScanPointSlab::live(), before + 1);  // the line still uses it
    // Points added on their own after the maker let go: the pointers outgrow
    // what the slab has left and move to the heap.
    for (int i = 0; i < 300000; ++i) {
        line->points.push_back(new _ScanPoint<double>);
    }
    EXPECT_FALSE(within(line->points.data(), line->points.get_allocator().slab(), 2u << 20));
    EXPECT_EQ(line->points[9]->position[0], 9.0);
    EXPECT_EQ(line->points.size(), 300010u);
    line.reset();
    EXPECT_EQ(ScanPointSlab::live(), before);
}

TEST(ScanPointSlab, AFullSlabLeavesTheLineToAllocateItsOwnBlock) {
    const std::size_t before = ScanPointSlab::live();
    _ScanLine<double> line(0u);
    {
        const ScanPointSlab::Handle slab(_ScanLine<double>::slabBytes<_ScanPoint<double>>(4));
        ASSERT_NE(slab.get(), nullptr);
        // Far more than the slab holds, even rounded up to its pages: neither
        // the points nor their pointers fit.
        fill(line, 400000, slab.get());
        EXPECT_FALSE(within(line.points[0], slab.get(), 2u << 20));  // one huge page
        EXPECT_FALSE(within(line.points.data(), slab.get(), 2u << 20));
    }
    EXPECT_EQ(ScanPointSlab::live(), before);  // nothing was carved from it
    ASSERT_EQ(line.points.size(), 400000u);
    EXPECT_EQ(line.points[399999]->position[0], 399999.0);
}

TEST(ScanPointSlab, CarvesAlignedBlocksUntilFull) {
    const ScanPointSlab::Handle slab(100);
    ASSERT_NE(slab.get(), nullptr);
    void* a = slab.get()->carve(3, 16);
    void* b = slab.get()->carve(5, 16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
    EXPECT_GE(static_cast<char*>(b) - static_cast<char*>(a), 16);
    EXPECT_EQ(slab.get()->carve(std::size_t(1) << 40, 16), nullptr);
    slab.get()->release();  // the two carved blocks
    slab.get()->release();
}

TEST(ScanPointSlab, NothingToHoldGivesNoSlab) {
    EXPECT_EQ(ScanPointSlab::create(0), nullptr);
    EXPECT_EQ(ScanPointSlab::create(SIZE_MAX - 8), nullptr);
}

namespace {

// Empties the kept memory for the test and restores the default bound after it.
class KeptSlabs : public ::testing::Test {
  protected:
    void SetUp() override { ScanPointSlab::keepAtMost(0); }
    void TearDown() override { ScanPointSlab::keepAtMost(ScanPointSlab::kDefaultKeptBytes); }
};

constexpr std::size_t kHugePage = std::size_t(2) << 20;

}  // namespace

TEST_F(KeptSlabs, ASlabMadeAfterAnotherIsReleasedReusesItsMemory) {
    ScanPointSlab::keepAtMost(ScanPointSlab::kDefaultKeptBytes);
    const std::size_t bytes = _ScanLine<double>::slabBytes<_ScanPoint<double>>(1000);
    const void* first = nullptr;
    {
        const ScanPointSlab::Handle slab(bytes);
        ASSERT_NE(slab.get(), nullptr);
        first = slab.get();
        _ScanLine<double> line(0u);
        fill(line, 1000, slab.get());
    }
    EXPECT_GE(ScanPointSlab::keptBytes(), bytes);
    const ScanPointSlab::Handle second(bytes);
    EXPECT_EQ(static_cast<const void*>(second.get()), first);
    EXPECT_EQ(ScanPointSlab::keptBytes(), 0u);
}

TEST_F(KeptSlabs, TheKeptMemoryNeverPassesItsBound) {
    ScanPointSlab::keepAtMost(2 * kHugePage + kHugePage / 2);
    {
        // Three slabs of one huge page each: two fit within the bound.
        const ScanPointSlab::Handle a(1000);
        const ScanPointSlab::Handle b(1000);
        const ScanPointSlab::Handle c(1000);
        ASSERT_NE(a.get(), nullptr);
        ASSERT_NE(b.get(), nullptr);
        ASSERT_NE(c.get(), nullptr);
    }
    EXPECT_EQ(ScanPointSlab::keptBytes(), 2 * kHugePage);
    // A slab larger than the bound is not kept at all.
    { const ScanPointSlab::Handle large(3 * kHugePage); }
    EXPECT_EQ(ScanPointSlab::keptBytes(), 2 * kHugePage);
    // A lower bound gives back what lies beyond it at once.
    ScanPointSlab::keepAtMost(kHugePage);
    EXPECT_EQ(ScanPointSlab::keptBytes(), kHugePage);
    ScanPointSlab::keepAtMost(0);
    EXPECT_EQ(ScanPointSlab::keptBytes(), 0u);
    { const ScanPointSlab::Handle gone(1000); }
    EXPECT_EQ(ScanPointSlab::keptBytes(), 0u);
}

TEST_F(KeptSlabs, ALineOnReusedMemorySeesOnlyItsOwnPoints) {
    ScanPointSlab::keepAtMost(ScanPointSlab::kDefaultKeptBytes);
    const std::size_t bytes = 2 * _ScanLine<double>::slabBytes<_ScanPoint<double>>(500);
    const void* first = nullptr;
    {
        const ScanPointSlab::Handle slab(bytes);
        ASSERT_NE(slab.get(), nullptr);
        first = slab.get();
        _ScanLine<double> a(0u);
        _ScanLine<double> b(0u);
        fill(a, 500, slab.get());
        fill(b, 500, slab.get());
    }
    const ScanPointSlab::Handle slab(bytes);
    ASSERT_EQ(static_cast<const void*>(slab.get()), first);
    // Fewer points than before, at other values: none of the former ones shows.
    _ScanLine<double> line(0u);
    line.appendBlock<_ScanPoint<double>>(
        7,
        [](void* at, std::size_t i) {
            auto* p = new (at) _ScanPoint<double>;
            p->position.set(-1.0 - double(i), 2.0, 3.0);
            return p;
        },
        slab.get());
    ASSERT_TRUE(within(line.points.data(), slab.get(), bytes + 4096));
    ASSERT_EQ(line.points.size(), 7u);
    EXPECT_EQ(line.points.capacity(), 7u);
    for (std::size_t i = 0; i < line.points.size(); ++i) {
        const _ScanPoint<double>* p = line.points[i];
        EXPECT_EQ(p->position[0], -1.0 - double(i));
        EXPECT_EQ(p->position[1], 2.0);
        EXPECT_EQ(p->extensions, nullptr);
    }
}

TEST_F(KeptSlabs, KeptMemoryMakesRoomForALargerSlabUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow "
                    "memory: no limit of the address space can be tested here";
#endif
    // In a child process: 64 MB kept, then a limit that leaves 40 MB beyond
    // what the process holds. A slab of 70 MB does not fit in the kept one;
    // it fits only if the kept memory goes first.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ScanPointSlab::keepAtMost(ScanPointSlab::kDefaultKeptBytes);
        { const ScanPointSlab::Handle kept(std::size_t(63) << 20); }
        if (ScanPointSlab::keptBytes() < (std::size_t(63) << 20)) {
            ::_exit(2);
        }
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) {
            ::_exit(3);
        }
        std::fclose(statm);
        const rlim_t held = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
        const rlimit limit{held + (rlim_t(40) << 20), held + (rlim_t(40) << 20)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(4);
        }
        const ScanPointSlab::Handle larger(std::size_t(70) << 20);
        ::_exit(larger.get() != nullptr && ScanPointSlab::keptBytes() == 0 ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no slab, 2 to 4: the set-up failed";
}
