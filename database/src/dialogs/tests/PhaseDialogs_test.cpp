/*
 * Drives the phase dialogs reached from the model list through scripted clicks and typed text.
 * Each open dialog is inspected in check callbacks, and the message boxes are compared after
 * run(). Every test opens a model's phase list with openPhases and closes each dialog it left open
 * with one Cancel apiece, so the Cancel counts follow which dialogs a refusal keeps open. The
 * cases cover listing, adding to a model without a phase, field checks on Add and Modify, writing
 * the model file on Return or Apply, and the name rule tried one name per instance.
 */
#include "PhaseDialogs.h"

#include <gtest/gtest.h>

#include "DialogFixture.h"

namespace {

using namespace mfctest;
using dbtest::Texts;

class PhaseDialogTest : public dbtest::DialogTest {
  protected:
    // The loaded configuration gives slot 0, 'DefaultScan', no phase, and slot 3, 'Bracket', the
    // phase Run numbered 1 over two points, as the tests below read them.
    PhaseDialogTest() { loadConfig(); }

    // Opens the phase list of the model in the slot.
    static void openPhases(int slot) {
        // The row picks which model the phase list shows; for example, slot 3 opens the list
        // titled for 'Model #3 - 'Bracket''.
        clickRow(ID_LIST, slot);
        click(ID_PHASE);
        expectDialog(IDD_PHASE_LIST);
    }
};

}  // namespace

TEST_F(PhaseDialogTest, ListsThePhaseOfTheModel) {
    openPhases(3);
    check([](DialogView& view) {
        EXPECT_EQ(view.title(), "ZRN Phase Configuration");
        EXPECT_EQ(view.text(ID_MODEL_GROUP), "Model #3 - 'Bracket'");
        EXPECT_EQ(view.columns(ID_LIST), Texts({"Name", "Number", "# Points"}));
        EXPECT_EQ(view.rows(ID_LIST), std::vector<Texts>({{"Run", "1", "2"}}));
        EXPECT_FALSE(view.enabled(ID_DELETE));
        EXPECT_EQ(view.focusId(), ID_ADD);
    });
    // Bracket already holds a phase, so adding phase 0 is refused as a second phase, and the Copy
    // of row 0 is refused as well.
    click(ID_ADD);
    setText(ID_PHASE_NAME, "P2");
    setText(ID_PHASE_NUMBER, "0");
    click(ID_OK);
    click(ID_CANCEL);  // of the add dialog
    clickRow(ID_LIST, 0);
    click(ID_COPY);
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
    // The refusals arrive in order, and Copy's two-line message is the second box, a plain MB_OK
    // with no icon.
    EXPECT_EQ(messageTexts(), Texts({"Can't add phase 0 to multiphase model",
                                     "All available phase numbers in use\nUnable to add phase"}));
    EXPECT_EQ(messageBoxes().at(1).type, MB_OK);
}

TEST_F(PhaseDialogTest, AddToAModelWithoutAPhase) {
    openPhases(0);
    check([](DialogView& view) {
        // The empty list shows Delete enabled; after the add, the new row is selected and Delete
        // is disabled, as in Bracket's one-phase list.
        EXPECT_TRUE(view.rows(ID_LIST).empty());
        EXPECT_TRUE(view.enabled(ID_DELETE));
    });
    click(ID_ADD);
    expectDialog(IDD_ADD_PHASE);
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_PHASE_MODEL_GROUP), "Model #0 - 'DefaultScan'");
    });
    setText(ID_PHASE_NAME, "P1");
    setText(ID_PHASE_NUMBER, "0");
    click(ID_OK);
    check([](DialogView& view) {
        EXPECT_EQ(view.rows(ID_LIST), std::vector<Texts>({{"P1", "0", "0"}}));
        EXPECT_EQ(view.selectedRows(ID_LIST), std::vector<int>({0}));
        EXPECT_FALSE(view.enabled(ID_DELETE));
    });
    click(ID_OK);  // Return writes this model's file
    click(ID_CANCEL);
    run();
    // The model list's Cancel keeps what the file holds.
    EXPECT_EQ(model_table[0].number_of_phases, 1);
    EXPECT_STREQ(model_table[0].phase.name, "P1");
    // Rereading the config folder into model_table and still finding P1 shows that the phase is
    // held by the written file, not only by memory.
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
    EXPECT_EQ(model_table[0].number_of_phases, 1);
    EXPECT_STREQ(model_table[0].phase.name, "P1");
}

TEST_F(PhaseDialogTest, AddChecksItsFields) {
    struct Case {
        const char* name;
        const char* number;
        const char* message;
        UINT icon;
        int focus;
    };
    // The number must be exactly the text "0", so a leading space, trailing letters and 4294967296
    // (2^32) are refused like 1 or -5, with one shared message. A space in the name is the only
    // case with the exclamation icon.
    const Case cases[] = {
        {"", "0", "Invalid phase name", MB_ICONINFORMATION, ID_PHASE_NAME},
        {"a b", "0", "Phase name cannot contain spaces", MB_ICONEXCLAMATION, ID_PHASE_NAME},
        {"P", "", "Invalid phase number\nA phase number is 0.", MB_ICONINFORMATION, ID_PHASE_NUMBER},   // empty
        {"P", "1", "Invalid phase number\nA phase number is 0.", MB_ICONINFORMATION, ID_PHASE_NUMBER},  // not 0
        {"P", "-5", "Invalid phase number\nA phase number is 0.", MB_ICONINFORMATION, ID_PHASE_NUMBER},
        {"P", "abc", "Invalid phase number\nA phase number is 0.", MB_ICONINFORMATION, ID_PHASE_NUMBER},
        {"P", " 0", "Invalid phase number\nA phase number is 0.", MB_ICONINFORMATION, ID_PHASE_NUMBER},
        {"P", "0abc", "Invalid phase number\nA phase number is 0.", MB_ICONINFORMATION, ID_PHASE_NUMBER},
        {"P", "4294967296", "Invalid phase number\nA phase number is 0.", MB_ICONINFORMATION,
         ID_PHASE_NUMBER},  // 0 once wrapped to 32 bits
    };
    // Each case resets and reopens slot 0, so a refusal leaves three dialogs open (add, phase
    // list, model list) for the three Cancel clicks.
    for (const Case& c : cases) {
        reset();
        openPhases(0);
        click(ID_ADD);
        setText(ID_PHASE_NAME, c.name);
        setText(ID_PHASE_NUMBER, c.number);
        click(ID_OK);
        check([&](DialogView& view) {
            EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_ADD_PHASE));
            EXPECT_EQ(view.focusId(), c.focus) << c.message;
        });
        click(ID_CANCEL);
        click(ID_CANCEL);
        click(ID_CANCEL);
        run();
        EXPECT_EQ(messageTexts(), Texts({c.message}));
        EXPECT_EQ(messageBoxes().at(0).type, c.icon | MB_OK);
    }
}

TEST_F(PhaseDialogTest, ModifyRenamesAndRefusesANumberOtherThan0) {
    openPhases(3);
    // The number field is disabled in Modify, so only the name can be changed.
    doubleClickRow(ID_LIST, 0);
    expectDialog(IDD_MODIFY_PHASE);
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_PHASE_NAME), "Run");
        EXPECT_EQ(view.text(ID_PHASE_NUMBER), "1");
        EXPECT_FALSE(view.enabled(ID_PHASE_NUMBER));
    });
    setText(ID_PHASE_NAME, "a b");
    click(ID_OK);
    // The valid name still fails, because the stored number 1 is checked on OK; the field keeps
    // showing 1.
    setText(ID_PHASE_NAME, "Run2");
    click(ID_OK);  // the stored number 1 is refused
    check([](DialogView& view) { EXPECT_EQ(view.text(ID_PHASE_NUMBER), "1"); });
    click(ID_CANCEL);
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
    EXPECT_EQ(messageTexts(),
              Texts({"Phase name cannot contain spaces", "Phase number in use or out of bounds"}));
}

TEST_F(PhaseDialogTest, ReturnWritesTheModelAndTheModelListCancelKeepsIt) {
    // Setting number 0 lets Modify accept the rename; Bracket's stored 1 would be refused as in
    // the previous test.
    model_table[3].phase.number = 0;
    openPhases(3);
    clickRow(ID_LIST, 0);
    click(ID_MODIFY);
    setText(ID_PHASE_NAME, "Renamed");
    click(ID_OK);
    check([](DialogView& view) { EXPECT_EQ(view.rows(ID_LIST)[0][0], "Renamed"); });
    // OK on the phase list writes Bracket.mod, and the model list's Cancel afterwards leaves the
    // table as the file holds it.
    click(ID_OK);
    click(ID_CANCEL);
    run();
    EXPECT_NE(readConfig("Bracket.mod").find("Renamed"), std::string::npos);
    EXPECT_STREQ(model_table[3].phase.name, "Renamed");  // as the file holds it
}

TEST_F(PhaseDialogTest, CancelPutsThePhaseBack) {
    model_table[3].phase.number = 0;
    openPhases(3);
    clickRow(ID_LIST, 0);
    click(ID_MODIFY);
    setText(ID_PHASE_NAME, "Renamed");
    click(ID_OK);
    // Apply writes Renamed to the file; the later rename to Later is then dropped by the phase
    // list's Cancel.
    click(ID_APPLY);
    clickRow(ID_LIST, 0);
    click(ID_MODIFY);
    setText(ID_PHASE_NAME, "Later");
    click(ID_OK);
    click(ID_CANCEL);
    check([](DialogView& view) {
        EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_MODEL_LIST));
        // Back to what Apply wrote, not to the phase at opening.
        EXPECT_STREQ(model_table[3].phase.name, "Renamed");
    });
    click(ID_CANCEL);
    run();
    EXPECT_NE(readConfig("Bracket.mod").find("Renamed"), std::string::npos);  // Apply wrote it
    EXPECT_STREQ(model_table[3].phase.name, "Renamed");
}

// One row per typed name, so that the rows run in parallel.
class PhaseNameRuleTest : public PhaseDialogTest,
                          public ::testing::WithParamInterface<std::size_t> {};

TEST_P(PhaseNameRuleTest, NamesFollowTheNameRule) {
    // The parameter indexes one typed name, tried first through Add on slot 0 and then through
    // Modify on Bracket in slot 3, with reset() before each try.
    const dbtest::NameCase c = dbtest::typed_names(NameKind::Phase).at(GetParam());
    for (bool modify : {false, true}) {
        reset();
        model_table[3].phase.number = 0;  // a number that Modify keeps
        const int slot = modify ? 3 : 0;
        openPhases(slot);
        if (modify) {
            clickRow(ID_LIST, 0);
            click(ID_MODIFY);
        } else {
            click(ID_ADD);
            setText(ID_PHASE_NUMBER, "0");
        }
        setText(ID_PHASE_NAME, c.name);
        click(ID_OK);
        // A kept name closes the name dialog and is stored; a refused one keeps the dialog open on
        // the name field and leaves slot 0 without phases and Bracket's phase named Run.
        const bool kept = c.answer == dbtest::NameAnswer::Kept;
        check([&](DialogView& view) {
            const std::string what = dbtest::shown(c.name) + (modify ? " (modify)" : " (add)");
            if (kept) {
                EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_PHASE_LIST)) << what;
                EXPECT_EQ(model_table[slot].phase.name, c.name) << what;
                return;
            }
            EXPECT_EQ(view.templateId(),
                      static_cast<UINT>(modify ? IDD_MODIFY_PHASE : IDD_ADD_PHASE))
                << what;
            EXPECT_EQ(view.focusId(), ID_PHASE_NAME) << what;
            EXPECT_EQ(model_table[0].number_of_phases, 0) << what;
            EXPECT_STREQ(model_table[3].phase.name, "Run") << what;
        });
        // A kept name leaves the phase list and model list open, which takes two Cancels; a
        // refused name also leaves the name dialog open, which takes three.
        for (int k = kept ? 2 : 3; k > 0; --k) {
            click(ID_CANCEL);
        }
        run();
        EXPECT_EQ(messageTexts(), dbtest::name_messages(NameKind::Phase, c))
            << dbtest::shown(c.name);
    }
}

// Each index yielded by every_typed_name becomes one test instance.
INSTANTIATE_TEST_SUITE_P(EveryName, PhaseNameRuleTest, dbtest::every_typed_name(NameKind::Phase));
