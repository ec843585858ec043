#pragma once

// The configuration dialogs' tests with the scripted user of the dialogs.

#include <functional>
#include <string>
#include <vector>

#include "ConfigFixture.h"
#include "mfc_driver.h"

namespace dbtest {

class DialogTest : public ConfigTest {
  protected:
    DialogTest() { mfctest::reset(); }
    ~DialogTest() override { mfctest::reset(); }

    // Runs the configuration with the actions queued so far; all must be used.
    void run() {
        EXPECT_EQ(run_config_dialog(), 0);
        EXPECT_EQ(mfctest::pendingActions(), 0u);
        EXPECT_EQ(mfctest::pendingAnswers(), 0u);
    }

    // Checks the active dialog's state at this point of the script.
    static void check(std::function<void(mfctest::DialogView&)> f) {
        mfctest::inspect(std::move(f));
    }

    static std::vector<std::string> column(const mfctest::DialogView& view, int c) {
        std::vector<std::string> texts;
        for (const auto& row : view.rows(ID_LIST)) {
            texts.push_back(row.at(static_cast<std::size_t>(c)));
        }
        return texts;
    }
};

}  // namespace dbtest
