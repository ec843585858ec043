#pragma once

// The configuration dialogs' tests with the scripted user of the dialogs.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ConfigFixture.h"
#include "NameRule.h"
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

// Names as a user may type them into the add and modify dialogs, and what the dialogs
// answer to each: kept, or refused with the kind's "Invalid ... name" or its "... name
// cannot contain spaces".
enum class NameAnswer { Kept, Invalid, Spaces };
struct NameCase {
    std::string name;
    NameAnswer answer;
    std::string reason = {};  // the line under "Invalid ... name" that says why
};
inline std::vector<NameCase> typed_names(NameKind kind) {
    // The longest name that the files hold and the dialogs take (255 characters).
    const std::size_t longest = kind == NameKind::Model ? MAX_MODEL_NAME_LENGTH : 255;
    const std::string word = kind == NameKind::Model   ? "model"
                             : kind == NameKind::Phase ? "phase"
                                                       : "point";
    const std::string control =
        "Tabs, line breaks and other control characters are not allowed in a name.";
    const std::string separator = "\"/\" and \"\\\" are not allowed in a name.";
    const std::string folder = "\".\" and \"..\" name folders and cannot be names.";
    const std::string free_slot =
        "INVALID, in any letter case, marks a free slot and cannot be a name.";
    return {
        {"Gear_2", NameAnswer::Kept},
        {std::string(longest, 'n'), NameAnswer::Kept},
        {"", NameAnswer::Invalid},                              // empty: the Part's text says it
        {"a b", NameAnswer::Spaces},                            // a blank
        {"Ge\tar", NameAnswer::Invalid, control},               // a tab ends it in the file line
        {"Ge\nar", NameAnswer::Invalid, control},               // a line feed ends the line
        {"Ge\x01" "ar", NameAnswer::Invalid, control},          // a control character
        {"a/b", NameAnswer::Invalid, separator},                // a path separator
        {"a\\b", NameAnswer::Invalid, separator},               // the other one
        {".", NameAnswer::Invalid, folder},                     // not a file of the folder
        {"..", NameAnswer::Invalid, folder},                    // the folder above
        {"INVALID", NameAnswer::Invalid, free_slot},            // the mark of a free slot
        {"invalid", NameAnswer::Invalid, free_slot},            // in any letter case
        {std::string(longest + 1, 'n'), NameAnswer::Invalid,    // too long: the limit
         "A " + word + " name has at most " + std::to_string(longest) + " bytes; this one has " +
             std::to_string(longest + 1) + " (a letter outside A to Z takes 2 or more)."},
    };
}
inline std::string invalid_name_message(NameKind kind) {
    return kind == NameKind::Model   ? "Invalid model name"
           : kind == NameKind::Phase ? "Invalid phase name"
                                     : "Invalid point name";
}
inline std::string spaces_message(NameKind kind) {
    return kind == NameKind::Model   ? "Model name cannot contain spaces"
           : kind == NameKind::Phase ? "Phase name cannot contain spaces"
                                     : "Point name cannot contain spaces";
}
// The messages that the case brings.
inline Texts name_messages(NameKind kind, const NameCase& c) {
    switch (c.answer) {
        case NameAnswer::Invalid:
            return {c.reason.empty() ? invalid_name_message(kind)
                                     : invalid_name_message(kind) + "\n" + c.reason};
        case NameAnswer::Spaces:
            return {spaces_message(kind)};
        case NameAnswer::Kept:
            break;
    }
    return {};
}
// The text of a name for a test's output: control characters as \xNN.
inline std::string shown(const std::string& name) {
    return printable_name(name);
}
// The rows of a test that walks every typed name of a kind: one row per name, so that
// the rows run in parallel.
inline auto every_typed_name(NameKind kind) {
    return ::testing::Range<std::size_t>(0, typed_names(kind).size());
}

// After a run that copied a `kind` named `source`: no message when the copy was kept,
// else the kind's "Invalid ... name" in an information box.
inline void expect_copy_answer(NameKind kind, const std::string& source, bool kept) {
    const std::string what = shown(source);
    if (kept) {
        EXPECT_TRUE(mfctest::messageTexts().empty()) << what;
    } else {
        EXPECT_EQ(mfctest::messageTexts(), Texts({invalid_name_message(kind)})) << what;
        EXPECT_EQ(mfctest::messageBoxes().at(0).type, MB_ICONINFORMATION | MB_OK) << what;
    }
}

}  // namespace dbtest
