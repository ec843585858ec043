// Each run-time library links its own copy of the task support: two libraries built
// like them keep separate clocks and write into the one ERShare of the process.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "CellHost.h"

namespace {

struct Probe {
    void* library = nullptr;
    void (*fix_clock)(int) = nullptr;
    int (*report)(int) = nullptr;
};

Probe load(const char* path) {
    Probe probe;
    probe.library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (probe.library != nullptr) {
        probe.fix_clock = reinterpret_cast<void (*)(int)>(dlsym(probe.library, "probe_fix_clock"));
        probe.report = reinterpret_cast<int (*)(int)>(dlsym(probe.library, "probe_report"));
    }
    return probe;
}

}  // namespace

TEST(runtime_support, GivesEachLibraryItsOwnCopy) {
    cellhost::CellHost host;
    host.createERShare();
    const Probe a = load(SUPPORT_PROBE_A);
    const Probe b = load(SUPPORT_PROBE_B);
    ASSERT_NE(nullptr, a.library) << dlerror();
    ASSERT_NE(nullptr, b.library) << dlerror();
    ASSERT_TRUE(a.fix_clock && a.report && b.fix_clock && b.report);

    a.fix_clock(11);
    b.fix_clock(22);
    EXPECT_EQ(3006, a.report(3006));
    EXPECT_EQ(3005, b.report(3005));

    const cellhost::ERShareSnapshot s = host.snapshot();
    ASSERT_EQ(2u, s.errorRing.size());
    EXPECT_EQ("11:00:00 01/01/00 probe:   1 ERROR - Database error\r\n", s.errorRing[0]);
    EXPECT_EQ("22:00:00 01/01/00 probe:   1 ERROR - Main error\r\n", s.errorRing[1]);

    dlclose(a.library);
    dlclose(b.library);
}
