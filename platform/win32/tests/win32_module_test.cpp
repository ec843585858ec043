/*
 * Tests module lookup in the Win32 layer, where modules are registered rather than loaded.
 * win32ctl::registerModule records a module name with a table of export names and function
 * pointers. GetModuleHandle finds that module by name, and GetProcAddress returns the recorded
 * pointer, which the caller casts back to its real signature and calls. The cases fix how names
 * match and which errors missing modules and exports set. They also show that reset and
 * unregisterModule remove modules while GetModuleHandle(nullptr) still gives the host program.
 */
#include "win32_module.h"

#include <gtest/gtest.h>

#include "LayerGuard.h"
#include "win32_control.h"
#include "win32_thread.h"

using win32test::kSentinel;
using win32test::LayerGuard;

namespace {

// Counts calls to fakeInitSensor; it is shared by all tests, so a test that checks it sets it to 0
// first.
int initCalls = 0;

// A fake sensor driver as the host would have loaded it.
int fakeInitSensor() {
    ++initCalls;
    return 0;
}

// The result shows that both arguments arrived in order: (3, 7) gives 3 * 100 + 7 = 307.
int fakeAcquireSingleImage(int model, int point) {
    return model * 100 + point;
}

// Exports both fakes under their exact names and returns the handle that the lookups are compared
// against.
HMODULE registerFakeDriver(const char* name) {
    return win32ctl::registerModule(
        name, {{"InitSensor", win32ctl::proc(fakeInitSensor)},
               {"AcquireSingleImage", win32ctl::proc(fakeAcquireSingleImage)}});
}

}  // namespace

TEST(GetModuleHandle, FindsALoadedModuleWithoutRegardToCase) {
    LayerGuard guard;
    HMODULE driver = registerFakeDriver("QuartzHead.dll");
    ASSERT_NE(driver, nullptr);
    struct Case {
        const char* name;
        bool found;
    };
    // Names match without regard to case, and .dll is added when no extension is given; a trailing
    // dot, another extension or any path prefix makes the name miss.
    const Case cases[] = {
        {"quartzhead.dll", true},
        {"QUARTZHEAD.DLL", true},
        {"quartzhead", true},                 // the default extension is added
        {"quartzhead.", false},               // a trailing dot means no extension
        {"quartzhead.so", false},             // another extension
        {"/opt/cell/quartzhead.dll", false},  // a folder never matches: nothing is loaded
        {"..\\quartzhead.dll", false},        // nor a relative one
        {"quartz", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SetLastError(kSentinel);
        HMODULE module = GetModuleHandle(c.name);
        // A hit leaves the last error at kSentinel; a miss sets ERROR_MOD_NOT_FOUND.
        if (c.found) {
            EXPECT_EQ(module, driver) << c.name;
            EXPECT_EQ(GetLastError(), kSentinel) << c.name;
        } else {
            EXPECT_EQ(module, nullptr) << c.name;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << c.name;
        }
    }
}

TEST(GetModuleHandle, NullGivesTheHostProgramAndResetForgetsModules) {
    LayerGuard guard;
    EXPECT_NE(GetModuleHandle(nullptr), nullptr);
    registerFakeDriver("quartzhead.dll");
    win32ctl::reset();
    EXPECT_EQ(GetModuleHandle("quartzhead.dll"), nullptr);
    EXPECT_NE(GetModuleHandle(nullptr), nullptr);
}

TEST(GetProcAddress, FindsExportsByTheirExactNameAndCallsThem) {
    LayerGuard guard;
    initCalls = 0;
    HMODULE driver = registerFakeDriver("quartzhead.dll");

    using InitSensor = int (*)();
    using AcquireSingleImage = int (*)(int, int);
    // The returned pointer must be cast to the export's real signature before it is called.
    auto init = reinterpret_cast<InitSensor>(GetProcAddress(driver, "InitSensor"));
    auto acquire =
        reinterpret_cast<AcquireSingleImage>(GetProcAddress(driver, "AcquireSingleImage"));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(acquire, nullptr);
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(initCalls, 1);
    EXPECT_EQ(acquire(3, 7), 307);
}

TEST(GetProcAddress, MissingProcedureOrModuleFails) {
    LayerGuard guard;
    HMODULE driver = registerFakeDriver("quartzhead.dll");
    struct Case {
        const char* what;
        HMODULE module;
        const char* name;
        DWORD error;
    };
    // In Win32 a name pointer below 0x10000 is read as an ordinal, and this layer answers ordinals
    // with ERROR_NOT_SUPPORTED. The host program has no InitSensor, and an address never returned
    // by registerModule gives ERROR_INVALID_HANDLE.
    const Case cases[] = {
        {"other case", driver, "initsensor", ERROR_PROC_NOT_FOUND},  // exports keep their case
        {"unknown name", driver, "CloseSensor", ERROR_PROC_NOT_FOUND},
        {"ordinal", driver, reinterpret_cast<const char*>(2), ERROR_NOT_SUPPORTED},
        {"null name", driver, nullptr, ERROR_INVALID_PARAMETER},
        {"host program", GetModuleHandle(nullptr), "InitSensor", ERROR_PROC_NOT_FOUND},
        {"unknown module", reinterpret_cast<HMODULE>(0x1234000), "InitSensor",
         ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SetLastError(kSentinel);
        EXPECT_EQ(GetProcAddress(c.module, c.name), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST(GetProcAddress, UnregisteredModuleIsGone) {
    LayerGuard guard;
    HMODULE driver = registerFakeDriver("quartzhead");
    // After unregisterModule the name stops resolving, and the old handle is rejected as invalid
    // rather than as lacking the export.
    win32ctl::unregisterModule(driver);
    EXPECT_EQ(GetModuleHandle("quartzhead.dll"), nullptr);
    EXPECT_EQ(GetProcAddress(driver, "InitSensor"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
