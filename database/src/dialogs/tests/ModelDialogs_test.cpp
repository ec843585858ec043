/*
 * Drives the model list and its Add, Modify and Copy dialogs through the scripted user of
 * DialogTest and checks what each refuses, stores and says. A test queues row clicks, typed texts,
 * button presses and answers to message boxes; run() then plays the configuration dialog against
 * that queue and requires every step used. Checks inside check() see the dialog and the model
 * table at that point of the script, while the expectations after run() read the message boxes
 * shown and the tables as left. The fixture renames the model at row 3 to LINE1, so names that
 * differ only in letter case can be tried against it.
 */
#include "ModelDialogs.h"

#include <gtest/gtest.h>

#include <memory>

#include "DialogFixture.h"
#include "HostLocale.h"

namespace {

using namespace mfctest;
using dbtest::Texts;

// Shown for any number that is not a whole decimal number from 0 to 99: empty in Add, out of
// range, below 0, with letters or blanks, or too big for 32 bits.
const std::string NUMBER_RANGE =
    "Invalid model number\nA model number is a whole number from 0 to 99.";

class ModelDialogTest : public dbtest::DialogTest {
  protected:
    // loadConfig fills the table with four models; row 3 is Bracket, number 3, renamed here in the
    // table only.
    ModelDialogTest() {
        loadConfig();
        copy_string(model_table[3].name, "LINE1");
    }

    // Opens Add or Modify (`button`) on `row` of the model list, types the name and the
    // number and presses OK.
    void enterModel(int row, int button, const std::string& name, const std::string& number) {
        // The row is clicked first so that Modify acts on it; Add is reached the same way.
        clickRow(ID_LIST, row);
        click(button);
        setText(ID_MODEL_NAME, name);
        setText(ID_MODEL_NUMBER, number);
        click(ID_OK);
    }
};

}  // namespace

TEST_F(ModelDialogTest, AddRefusesBadFieldsAndStaysOpen) {
    struct Case {
        const char* name;
        const char* number;
        Texts messages;
        UINT type;
        int focus;  // 0: not looked at
    };
    // Empty or blank-holding names and every bad number leave focus in the offending field, while
    // name and number clashes show exclamation boxes with no focus check. 4294967308 is 4294967296
    // + 12, so a parse that wrapped to 32 bits would take 12.
    const Case cases[] = {
        {"", "12", {"Invalid model name"}, MB_ICONINFORMATION, ID_MODEL_NAME},  // empty name
        {"a b", "12", {"Model name cannot contain spaces"}, MB_ICONEXCLAMATION, ID_MODEL_NAME},
        {"Gear", "", {NUMBER_RANGE}, MB_ICONINFORMATION, ID_MODEL_NUMBER},  // empty
        {"Gear", "100", {NUMBER_RANGE}, MB_ICONINFORMATION, ID_MODEL_NUMBER},
        {"Gear", "-5", {NUMBER_RANGE}, MB_ICONINFORMATION, ID_MODEL_NUMBER},
        {"Gear", "abc", {NUMBER_RANGE}, MB_ICONINFORMATION, ID_MODEL_NUMBER},
        {"Gear", " 12", {NUMBER_RANGE}, MB_ICONINFORMATION, ID_MODEL_NUMBER},
        {"Gear", "12abc", {NUMBER_RANGE}, MB_ICONINFORMATION, ID_MODEL_NUMBER},
        {"Gear", "4294967308", {NUMBER_RANGE}, MB_ICONINFORMATION,
         ID_MODEL_NUMBER},  // 12 once wrapped to 32 bits
        {"line1", "12", {"Model name in use"}, MB_ICONEXCLAMATION, 0},  // LINE1 exists
        {"Gear", "3", {"Model number in use or out of bounds"}, MB_ICONEXCLAMATION, 0},
        {"line1",
         "1",
         {"Model name in use", "Model number in use or out of bounds"},
         MB_ICONEXCLAMATION,
         0},  // both, in this order
    };
    for (const Case& c : cases) {
        // Each case starts with reset(), as DialogTest does before and after each test, so no step
        // or message of the case before carries over.
        reset();
        enterModel(0, ID_ADD, c.name, c.number);
        check([&](DialogView& view) {
            EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_ADD_MODEL)) << c.name;
            if (c.focus != 0) {  // the offending field, its whole text selected
                EXPECT_EQ(view.focusId(), c.focus) << c.name << "/" << c.number;
                const auto sel = view.editSelection(c.focus);
                EXPECT_EQ(sel.first, 0);
                // The selection runs from 0 to the text's length, so the whole field is selected.
                EXPECT_EQ(sel.second, static_cast<int>(view.text(c.focus).size()));
            }
            // The fields keep what was typed.
            EXPECT_EQ(view.text(ID_MODEL_NAME), c.name);
            EXPECT_EQ(view.text(ID_MODEL_NUMBER), c.number);
        });
        // The first Cancel closes Add, still open after the refusal, and the second the model
        // list.
        click(ID_CANCEL);
        click(ID_CANCEL);
        run();
        EXPECT_EQ(messageTexts(), c.messages) << c.name << "/" << c.number;
        // Only the first box's type is compared.
        EXPECT_EQ(messageBoxes().at(0).type, c.type | MB_OK);
        EXPECT_EQ(model_count, 4);
    }
}

TEST_F(ModelDialogTest, AddOpensWithTheDefaults) {
    // A third process type is put in slot 2 so the box must list three.
    setProcessType(2, "Third", 0x3000);
    click(ID_ADD);
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_CONTROL_MODE), "CYCLE");
        EXPECT_EQ(view.text(ID_OUTPUT), "INTERNAL");
        // The output box has four entries and no TCPIP-QX; INTERNAL is preselected.
        EXPECT_EQ(view.items(ID_OUTPUT),
                  Texts({".ZRN FILE", "INTERNAL", "TCPIP: FENNIC", "TCPIP: GENERAL"}));
        EXPECT_EQ(view.items(ID_PROCESS_TYPE), Texts({"Default", "Calibration", "Third"}));
        EXPECT_EQ(view.selection(ID_PROCESS_TYPE), 0);
        EXPECT_EQ(view.focusId(), ID_MODEL_NAME);
    });
    setText(ID_MODEL_NAME, "Gear");
    setText(ID_MODEL_NUMBER, "7");
    selectString(ID_PROCESS_TYPE, "Third");
    click(ID_OK);
    check([](DialogView&) {
        // Slots 0 to 3 hold the loaded models, so the new one lands in slot 4.
        const ModelRecord& model = model_table[4];  // the first free slot
        EXPECT_STREQ(model.name, "Gear");
        EXPECT_EQ(model.number, 7);
        EXPECT_EQ(model.control_mode, CYCLE);
        EXPECT_EQ(model.process_type, 0x3000);
        EXPECT_EQ(model.output, OUTPUT_INTERNAL);
    });
    // Add closed on OK, so one Cancel closes the list.
    click(ID_CANCEL);
    run();
}

TEST_F(ModelDialogTest, ModifyKeepsItsOwnNameAndRefusesAnEmptyOne) {
    // TCPIP-QX has no entry in the output box, so the selection is -1 and the stored code must
    // survive the edit.
    model_table[3].output = OUTPUT_TCPIP_QX;
    clickRow(ID_LIST, 3);
    click(ID_MODIFY);
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_MODEL_NAME), "LINE1");
        EXPECT_EQ(view.text(ID_MODEL_NUMBER), "3");
        EXPECT_EQ(view.selection(ID_OUTPUT), -1);  // no entry for 0xE200
    });
    // Its own name in another letter case is no clash, so this OK closes Modify with the rename.
    setText(ID_MODEL_NAME, "line1");
    click(ID_OK);
    click(ID_MODIFY);
    // An empty name is refused and Modify stays open with focus in the name.
    setText(ID_MODEL_NAME, "");
    click(ID_OK);
    check([](DialogView& view) {
        EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_MODIFY_MODEL));
        EXPECT_EQ(view.focusId(), ID_MODEL_NAME);
    });
    click(ID_CANCEL);
    // OK on the list saves; the first answer expects the empty-name box, the other three are for
    // the boxes that follow OK on the list, and run() requires all four used.
    click(ID_OK);
    answerMessageBox(IDOK, "Invalid model name");
    answerMessageBox(IDOK);
    answerMessageBox(IDOK);
    answerMessageBox(IDOK);
    run();
    // The rename is stored as typed, with the output and number untouched.
    EXPECT_STREQ(model_table[3].name, "line1");
    EXPECT_EQ(model_table[3].output, OUTPUT_TCPIP_QX);
    EXPECT_EQ(model_table[3].number, 3);
}

TEST_F(ModelDialogTest, ModifyPutsTakenFieldsBack) {
    struct Case {
        const char* name;
        const char* number;
        Texts messages;
        const char* name_after;
        const char* number_after;
    };
    // Modify says Model number in use where Add says in use or out of bounds, and a number outside
    // 0 to 99 gets the range text instead. An emptied number reads as 0, which DefaultScan has,
    // hence the longer text. Every refusal puts both fields back to LINE1 and 3.
    const Case cases[] = {
        {"Calibration", "3", {"Model name in use"}, "LINE1", "3"},
        {"LINE1", "100", {NUMBER_RANGE}, "LINE1", "3"},  // out of bounds: the range
        {"LINE1", "1", {"Model number in use"}, "LINE1", "3"},
        {"LINE1", "-5", {NUMBER_RANGE}, "LINE1", "3"},  // out of bounds
        {"LINE1", "abc", {NUMBER_RANGE}, "LINE1", "3"},  // not a number
        {"LINE1", " 12", {NUMBER_RANGE}, "LINE1", "3"},
        {"LINE1", "12abc", {NUMBER_RANGE}, "LINE1", "3"},
        {"LINE1", "4294967308", {NUMBER_RANGE}, "LINE1", "3"},  // overflow
        {"LINE1",
         "",
         {"Model number in use\nAn empty number is 0, which another model has.\nA model number "
          "is a whole number from 0 to 99."},
         "LINE1",
         "3"},  // emptied: 0, DefaultScan's
        {"calibration", "2", {"Model name in use", "Model number in use"}, "LINE1", "3"},
    };
    for (const Case& c : cases) {
        reset();
        enterModel(3, ID_MODIFY, c.name, c.number);
        check([&](DialogView& view) {
            EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_MODIFY_MODEL));
            EXPECT_EQ(view.text(ID_MODEL_NAME), c.name_after) << c.name;
            EXPECT_EQ(view.text(ID_MODEL_NUMBER), c.number_after) << c.name;
        });
        click(ID_CANCEL);
        click(ID_CANCEL);
        run();
        EXPECT_EQ(messageTexts(), c.messages) << c.name;
        // Every Modify refusal here comes in an exclamation box, range errors included, where Add
        // uses an information box for them.
        EXPECT_EQ(messageBoxes().at(0).type, MB_ICONEXCLAMATION | MB_OK);
    }
}

// "TCPIP: GENERAL" has no output code: Add refuses it and stays open, so that no output
// is stored that the person did not pick; another pick then goes through.
TEST_F(ModelDialogTest, AddRefusesTheGeneralOutputAndStaysOpen) {
    current_model = 3;
    model_table[3].output = OUTPUT_FILE;  // the model last opened: no source of an output
    click(ID_ADD);
    setText(ID_MODEL_NAME, "Gear");
    setText(ID_MODEL_NUMBER, "12");
    // TCPIP: GENERAL is in the box but has no output code, so Add refuses it with the text given
    // to answerMessageBox.
    selectString(ID_OUTPUT, "TCPIP: GENERAL");
    click(ID_OK);
    answerMessageBox(IDOK, "\"TCPIP: GENERAL\" has no output code of its own.\nPick another "
                           "output for the new model.");
    check([](DialogView& view) {
        EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_ADD_MODEL));
        EXPECT_EQ(view.focusId(), ID_OUTPUT);
        EXPECT_EQ(view.text(ID_MODEL_NAME), "Gear");
        EXPECT_EQ(model_count, 4);
    });
    // Another output goes through and closes Add; the next OK is on the list, which then saves.
    selectString(ID_OUTPUT, "TCPIP: FENNIC");
    click(ID_OK);
    click(ID_OK);  // Return
    for (int k = 0; k < 4; ++k) {
        answerMessageBox(IDOK);  // the models without points
    }
    run();
    ASSERT_EQ(model_count, 5);
    EXPECT_EQ(model_table[4].output, OUTPUT_TCPIP_FENNIC);
    // The saved index holds the number, a tab, then the name.
    EXPECT_NE(readConfig("models.dat").find("12\tGear"), std::string::npos);
    // The first box after the save is an information box.
    EXPECT_EQ(messageBoxes().at(0).type, MB_ICONINFORMATION | MB_OK);
}

TEST_F(ModelDialogTest, ModifyWithAnEmptyNumberSavesNumber0WhenFree) {
    // Number 0 is freed by moving model 0 to 50 in the table, so the emptied field, read as 0, is
    // free.
    model_table[0].number = 50;
    clickRow(ID_LIST, 3);
    click(ID_MODIFY);
    setText(ID_MODEL_NUMBER, "");
    // Unlike Add, Modify does not refuse GENERAL.
    selectString(ID_OUTPUT, "TCPIP: GENERAL");  // keeps the stored output
    click(ID_OK);
    check([](DialogView&) {
        EXPECT_EQ(model_table[3].number, 0);
        EXPECT_EQ(model_table[3].output, OUTPUT_INTERNAL);
    });
    click(ID_CANCEL);
    run();
    EXPECT_TRUE(messageTexts().empty());
}

TEST_F(ModelDialogTest, SwitchingToCycleChecksThePoints) {
    struct Case {
        std::int32_t first;
        std::int32_t second;
        int points;
        const char* after;
    };
    // CYCLE holds when at most one continuous point is counted and the points are not mixed;
    // otherwise the box snaps back to FMS with a message. The first case sets two modes but
    // number_of_points 1, so only the continuous one counts.
    const Case cases[] = {
        {CONT_3D, SNGL_2D, 1, "CYCLE"},  // one continuous point only
        {SNGL_2D, SNGL_3D, 2, "CYCLE"},
        {CONT_3D, SNGL_2D, 2, "FMS"},  // mixed
        {CONT_2D, CONT_3D, 2, "FMS"},  // two continuous
    };
    for (const Case& c : cases) {
        reset();
        ModelRecord& model = model_table[3];
        model.control_mode = FMS;
        model.points[0].acquisition_mode = c.first;
        model.points[1].acquisition_mode = c.second;
        model.number_of_points = c.points;
        clickRow(ID_LIST, 3);
        click(ID_MODIFY);
        selectString(ID_CONTROL_MODE, "CYCLE");
        check([&](DialogView& view) { EXPECT_EQ(view.text(ID_CONTROL_MODE), c.after); });
        click(ID_CANCEL);
        click(ID_CANCEL);
        run();
        if (std::string(c.after) == "FMS") {
            EXPECT_EQ(messageTexts(),
                      Texts({"Models in cycle mode cannot contain\nmore than 1 continuous "
                             "point\nor mixed mode points."}));
            EXPECT_EQ(messageBoxes().at(0).type, MB_ICONINFORMATION | MB_OK);
        } else {
            EXPECT_TRUE(messageTexts().empty());
        }
    }
}

TEST_F(ModelDialogTest, AddRefusesANameLongerThanTheDialogHoldsWithoutCuttingIt) {
    // 300 characters exceed the 200-byte limit of a model name, and the edit keeps all of them
    // rather than cutting to fit.
    const std::string typed(300, 'n');
    click(ID_ADD);
    setText(ID_MODEL_NAME, typed);
    setText(ID_MODEL_NUMBER, "9");
    click(ID_OK);
    check([&](DialogView& view) {
        EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_ADD_MODEL));
        EXPECT_EQ(view.text(ID_MODEL_NAME), typed);
        EXPECT_EQ(model_count, 4);
        // Slot 4 stays free, so nothing was stored.
        EXPECT_TRUE(is_free_name(model_table[4].name));
    });
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
    EXPECT_EQ(messageTexts(), Texts({"Invalid model name\nA model name has at most 200 bytes; this one has " +
                                     std::to_string(typed.size()) +
                                     " (a letter outside A to Z takes 2 or more)."}));
}

TEST_F(ModelDialogTest, ProcessTypesAfterAGapAreOffered) {
    // Entry 1 marked unused leaves a gap between Default and Third.
    share->process_types[1].id = NONE_OR_ALL;  // entries 0 and 2 used
    setProcessType(2, "Third", 0x3000);
    model_table[3].process_type = 0x3000;
    // The list's fourth column shows the process type by name, found past the gap.
    check([](DialogView& view) { EXPECT_EQ(view.rows(ID_LIST).at(3).at(3), "Third"); });
    click(ID_ADD);
    check([](DialogView& view) {
        EXPECT_EQ(view.items(ID_PROCESS_TYPE), Texts({"Default", "Third"}));
    });
    setText(ID_MODEL_NAME, "Gear");
    setText(ID_MODEL_NUMBER, "7");
    selectString(ID_PROCESS_TYPE, "Third");
    click(ID_OK);
    // Modify of row 3 shows Third selected; its OK keeps 0x3000, and the new model at slot 4 has
    // it too.
    clickRow(ID_LIST, 3);
    click(ID_MODIFY);
    check([](DialogView& view) {
        EXPECT_EQ(view.items(ID_PROCESS_TYPE), Texts({"Default", "Third"}));
        EXPECT_EQ(view.text(ID_PROCESS_TYPE), "Third");
    });
    click(ID_OK);
    check([](DialogView&) {
        EXPECT_EQ(model_table[4].process_type, 0x3000);
        EXPECT_EQ(model_table[3].process_type, 0x3000);
    });
    click(ID_CANCEL);
    run();
}

// One row per typed name, so that the rows run in parallel.
class ModelNameRuleTest : public ModelDialogTest,
                          public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ModelNameRuleTest, NamesFollowTheNameRule) {
    // GetParam is an index into typed_names, one per test instance.
    const dbtest::NameCase c = dbtest::typed_names(NameKind::Model).at(GetParam());
    // Each name is tried in Add and then in Modify of row 3.
    for (bool modify : {false, true}) {
        reset();
        clickRow(ID_LIST, 3);
        click(modify ? ID_MODIFY : ID_ADD);
        setText(ID_MODEL_NAME, c.name);
        // Add needs a number too, and 12 is free; Modify keeps LINE1's own number.
        if (!modify) {
            setText(ID_MODEL_NUMBER, "12");
        }
        click(ID_OK);
        check([&](DialogView& view) {
            const std::string what = dbtest::shown(c.name) + (modify ? " (modify)" : " (add)");
            // A kept name closes the dialog back to the list and is stored at slot 3 for Modify or
            // slot 4 for Add.
            if (c.answer == dbtest::NameAnswer::Kept) {
                EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_MODEL_LIST)) << what;
                EXPECT_EQ(model_table[modify ? 3 : 4].name, c.name) << what;
                return;
            }
            EXPECT_EQ(view.templateId(),
                      static_cast<UINT>(modify ? IDD_MODIFY_MODEL : IDD_ADD_MODEL))
                << what;
            EXPECT_EQ(view.focusId(), ID_MODEL_NAME) << what;
            const auto sel = view.editSelection(ID_MODEL_NAME);
            EXPECT_EQ(sel.first, 0) << what;
            EXPECT_EQ(sel.second, static_cast<int>(view.text(ID_MODEL_NAME).size())) << what;
            // A refusal leaves the table as it was: LINE1 unchanged and still four models.
            EXPECT_STREQ(model_table[3].name, "LINE1") << what;
            EXPECT_EQ(model_count, 4) << what;
        });
        // A refused name leaves Add or Modify open, so an extra Cancel closes it before the
        // list's.
        if (c.answer != dbtest::NameAnswer::Kept) {
            click(ID_CANCEL);
        }
        click(ID_CANCEL);
        run();
        // The messages must match what name_messages builds for the case: none, the invalid-name
        // text with its reason, or the spaces text.
        EXPECT_EQ(messageTexts(), dbtest::name_messages(NameKind::Model, c))
            << dbtest::shown(c.name);
    }
}

// every_typed_name gives one instance per typed name, indexes 0 up to their count.
INSTANTIATE_TEST_SUITE_P(EveryName, ModelNameRuleTest, dbtest::every_typed_name(NameKind::Model));

// One model, one file: a name that another model has in any ASCII letter case, or its
// number, is refused by Add and Modify through the database's one rule, whatever locale
// the host has set.
TEST_F(ModelDialogTest, NamesAndNumbersOfOtherModelsAreRefused) {
    struct Case {
        bool modify;  // of Bracket (renamed LINE1 here, number 3), else Add
        const char* name;
        const char* number;
        bool turkish;  // the host's locale folds I and i as Turkish does
        Texts messages;
    };
    const Texts name{"Model name in use"};
    const Texts addNumber{"Model number in use or out of bounds"};
    const Texts modifyNumber{"Model number in use"};
    const Case cases[] = {
        {false, "LINE1", "12", false, name},
        {false, "line1", "12", false, name},
        {false, "line1", "12", true, name},  // "i" and "I" one letter in ASCII
        {false, "Line1", "3", false, {"Model name in use", "Model number in use or out of bounds"}},
        {false, "DEFAULTSCAN", "12", true, name},
        {false, "Gear", "3", false, addNumber},
        {false, "Gear", "12", false, {}},
        {true, "calibration", "3", true, name},
        {true, "Gear", "2", false, modifyNumber},
        {true, "shinyblack", "0", false, {"Model name in use", "Model number in use"}},
        {true, "line1", "3", true, {}},  // its own name in another case
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.modify ? "Modify " : "Add ") + c.name + " #" +
                                 c.number + (c.turkish ? " tr_TR" : "");
        SCOPED_TRACE(what);
        reset();
        // The configuration is loaded again for each case, since a case that passes stores its
        // model.
        loadConfig();
        copy_string(model_table[3].name, "LINE1");
        // The locale object lives only for this case and is released when the loop's body ends.
        std::unique_ptr<dbtest::HostTurkishLocale> locale;
        if (c.turkish) {
            locale = std::make_unique<dbtest::HostTurkishLocale>();
        }
        if (c.modify) {
            clickRow(ID_LIST, 3);
            click(ID_MODIFY);
        } else {
            click(ID_ADD);
        }
        setText(ID_MODEL_NAME, c.name);
        setText(ID_MODEL_NUMBER, c.number);
        click(ID_OK);
        if (!c.messages.empty()) {
            check([&](DialogView& view) {
                EXPECT_EQ(view.templateId(),
                          static_cast<UINT>(c.modify ? IDD_MODIFY_MODEL : IDD_ADD_MODEL));
            });
            click(ID_CANCEL);
        }
        click(ID_CANCEL);
        run();
        EXPECT_EQ(messageTexts(), c.messages);
        // Every box of these cases is an exclamation box.
        for (const MessageBoxRecord& box : messageBoxes()) {
            EXPECT_EQ(box.type, MB_ICONEXCLAMATION | MB_OK);
        }
    }
}

// Copy takes the lowest number that no model has, the models whose files the
// initialisation left out included: their numbers are still theirs.
TEST_F(ModelDialogTest, CopyTakesTheLowestNumberNoModelHas) {
    struct Case {
        std::vector<std::int32_t> held_out;
        std::int32_t number;  // of the copy
    };
    // With 0 to 3 in the table the copy gets 4; held-out 4 pushes it to 5; held-out 5, 4 and 6 to
    // 7; held-out 7 and 4 leave 5 as the lowest free number.
    const Case cases[] = {
        {{}, 4},
        {{4}, 5},         // Anvil, left out, holds 4
        {{5, 4, 6}, 7},   // in any order
        {{7, 4}, 5},      // a gap below a held-out number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        reset();  // LINE1 (#3) is copied as LINE1_1; Cancel takes the copy out again
        // held_out_models holds index entries of models that the initialisation left out; their
        // numbers still count as taken.
        held_out_models.clear();
        int k = 0;
        for (const std::int32_t number : c.held_out) {
            IndexEntry entry{number, "", FMS, PROCESS_TYPE_DEFAULT, OUTPUT_INTERNAL};
            // Held-out models are named Anvil0, Anvil1 and so on, clear of the copy's name.
            copy_string(entry.name, ("Anvil" + std::to_string(k++)).c_str());
            held_out_models.push_back(entry);
        }
        clickRow(ID_LIST, 3);
        click(ID_COPY);
        // Copy adds the model at once: slot 4 and a fifth list row.
        check([&c](DialogView& view) {
            ASSERT_EQ(model_count, 5);
            EXPECT_STREQ(model_table[4].name, "LINE1_1");
            EXPECT_EQ(model_table[4].number, c.number);
            EXPECT_EQ(view.rows(ID_LIST).size(), 5u);
        });
        click(ID_CANCEL);
        run();
        EXPECT_TRUE(messageTexts().empty()) << ::testing::PrintToString(messageTexts());
        EXPECT_EQ(model_count, 4);
    }
    // Emptied again so that later tests do not see the entries.
    held_out_models.clear();
}

// A copy's name skips the names of the models that the initialisation left out as it
// skips those of the table: their files are still in the folder.
TEST_F(ModelDialogTest, CopySkipsTheNamesOfModelsLeftOut) {
    // Without held-out names the copy of LINE1 would be LINE1_1; held-out line1_1 blocks it in any
    // case, giving LINE1_2, while LINE1_2 alone leaves LINE1_1 free.
    struct Case {
        std::vector<const char*> held_out;
        const char* name;  // of the copy of LINE1
    };
    const Case cases[] = {
        {{"line1_1"}, "LINE1_2"},              // letter case folded
        {{"LINE1_2", "Line1_1"}, "LINE1_3"},   // in any order
        {{"LINE1_2"}, "LINE1_1"},              // a gap below a held-out name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();  // LINE1 (#3); Cancel takes the copy out again
        held_out_models.clear();
        // Numbers from 50 up, clear of the table's 0 to 3, so only the names matter.
        std::int32_t number = 50;
        for (const char* name : c.held_out) {
            IndexEntry entry{number++, "", FMS, PROCESS_TYPE_DEFAULT, OUTPUT_INTERNAL};
            copy_string(entry.name, name);
            held_out_models.push_back(entry);
        }
        clickRow(ID_LIST, 3);
        click(ID_COPY);
        check([&c](DialogView& view) {
            ASSERT_EQ(model_count, 5);
            EXPECT_STREQ(model_table[4].name, c.name);
            EXPECT_EQ(view.rows(ID_LIST).size(), 5u);
        });
        click(ID_CANCEL);
        run();
        EXPECT_TRUE(messageTexts().empty()) << ::testing::PrintToString(messageTexts());
        EXPECT_EQ(model_count, 4);
    }
    held_out_models.clear();
}

// The built-in three keep their names and numbers: a start gives them 0, 1, 2 under
// their own names whatever was saved, so Modify refuses a change of either, saying why,
// and puts both fields back; their other fields stay editable.
TEST_F(ModelDialogTest, ModifyKeepsTheNamesAndNumbersOfTheBuiltInModels) {
    // A change of name, of number or of both brings one message naming the model as stored, and
    // both fields go back. Letter case alone counts as a rename, and an empty number reads as 0,
    // not 2.
    struct Case {
        int row;
        const char* name;
        const char* number;
        const char* name_after;
        const char* number_after;
    };
    const Case cases[] = {
        {0, "Spindle", "0", "DefaultScan", "0"},       // renamed
        {0, "DefaultScan", "5", "DefaultScan", "0"},   // renumbered to a free number
        {0, "Spindle", "5", "DefaultScan", "0"},       // both: one message
        {1, "calibration", "1", "Calibration", "1"},   // letter case only
        {2, "Matte", "2", "ShinyBlack", "2"},
        {2, "ShinyBlack", "", "ShinyBlack", "2"},      // an empty number reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.number);
        reset();
        enterModel(c.row, ID_MODIFY, c.name, c.number);
        check([&](DialogView& view) {
            EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_MODIFY_MODEL));
            EXPECT_EQ(view.text(ID_MODEL_NAME), c.name_after);
            EXPECT_EQ(view.text(ID_MODEL_NUMBER), c.number_after);
        });
        click(ID_CANCEL);
        click(ID_CANCEL);
        run();
        EXPECT_EQ(messageTexts(),
                  Texts({std::string("'") + c.name_after +
                         "' is one of the three built-in models, which the cell needs: its name "
                         "and number cannot be changed."}));
        EXPECT_EQ(messageBoxes().at(0).type, MB_ICONEXCLAMATION | MB_OK);
        EXPECT_STREQ(model_table[c.row].name, c.name_after);
        // The built-in models sit in rows 0 to 2 with numbers equal to their rows.
        EXPECT_EQ(model_table[c.row].number, c.row);
    }

    // The other fields of a built-in model are stored as for any model.
    reset();
    // ShinyBlack's control mode, output and process type are changed and must be stored, with name
    // and number as before.
    clickRow(ID_LIST, 2);
    click(ID_MODIFY);
    selectString(ID_CONTROL_MODE, "CYCLE");
    selectString(ID_OUTPUT, ".ZRN FILE");
    selectString(ID_PROCESS_TYPE, "Calibration");
    click(ID_OK);
    check([](DialogView&) {
        const ModelRecord& model = model_table[2];
        EXPECT_STREQ(model.name, "ShinyBlack");
        EXPECT_EQ(model.number, 2);
        EXPECT_EQ(model.control_mode, CYCLE);
        EXPECT_EQ(model.output, OUTPUT_FILE);
        EXPECT_EQ(model.process_type, PROCESS_TYPE_CALIBRATION);
    });
    click(ID_CANCEL);
    run();
    EXPECT_TRUE(messageTexts().empty());
}
