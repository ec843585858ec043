// Shared set-up of the dialog tests: a module holding the test templates, made the
// resource source, and a clean driver. The templates stay registered: each test defines
// those it runs, and a template of the same id replaces the one before.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mfc_driver.h"
#include "win32_control.h"

namespace mfc_testing {

constexpr const char* kModule = "dialogs.dll";

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        win32ctl::reset();
        mfctest::reset();
        module = win32ctl::registerModule(kModule, {});
        previous = AfxGetResourceHandle();
        AfxSetResourceHandle(module);
    }
    void TearDown() override {
        AfxSetResourceHandle(previous);
        mfctest::reset();
        win32ctl::reset();
    }
    // Registers a template in the test module.
    static void define(const DialogTemplate& dialog) { AfxRegisterDialogTemplate(kModule, dialog); }

    HMODULE module = nullptr;
    HINSTANCE previous = nullptr;
};

// A template with OK and Cancel and the given controls before them.
inline DialogTemplate withButtons(UINT id, const std::string& title,
                                  std::vector<DialogControl> controls) {
    controls.push_back({IDOK, ControlKind::PushButton, "OK", BS_DEFPUSHBUTTON});
    controls.push_back({IDCANCEL, ControlKind::PushButton, "Cancel"});
    return DialogTemplate{id, title, 200, 100, "MS Sans Serif", 8, std::move(controls)};
}

}  // namespace mfc_testing
