/*
 * Tests the model list dialog: most tests load the configuration folder's four models
 * (DefaultScan, Calibration, ShinyBlack and Bracket in slots 0 to 3) or fill model_table
 * themselves, script clicks, keys, message-box answers and view checks, and then call run(), which
 * plays the script against the dialog. After the run they look at model_table, model_count, the
 * files in CONFIG_FOLDER and the message boxes shown. The tests keep to one save rule. Return and
 * Apply write the models and renew what Cancel restores. Cancel puts memory back as the last save
 * left it, and a deleted model's file is renamed to its ".bak" name only when a save runs. The
 * parameterized suite checks that after Cancel, memory matches a fresh read of the files, even
 * when a phase or point list wrote a file in between.
 */
#include "CModelDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "DialogFixture.h"

namespace {

using namespace mfctest;
using dbtest::Texts;

// Adds nothing to dbtest::DialogTest; it only names the suite.
class ModelListTest : public dbtest::DialogTest {};

}  // namespace

TEST_F(ModelListTest, OpensWithTheModelsInSlotOrder) {
    loadConfig();
    // Bracket gets a process type the list has no name for, so its row shows "UNKNOWN" in that
    // column, and the TCPIP-QX output shows by its label.
    model_table[3].output = OUTPUT_TCPIP_QX;
    model_table[3].process_type = 0x7777;
    check([](DialogView& view) {
        EXPECT_EQ(view.title(), "ZRN Model Configuration");
        EXPECT_EQ(view.columns(ID_LIST), Texts({"Name", "Number", "Control Mode", "Process Type",
                                                "# Phases", "# Points", "Output"}));
        const auto rows = view.rows(ID_LIST);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0], Texts({"DefaultScan", "0", "FMS", "Default", "0", "0", "INTERNAL"}));
        EXPECT_EQ(rows[1],
                  Texts({"Calibration", "1", "CYCLE", "Calibration", "0", "0", "INTERNAL"}));
        EXPECT_EQ(rows[3][0], "Bracket");
        EXPECT_EQ(rows[3][3], "UNKNOWN");
        EXPECT_EQ(rows[3][4], "1");
        EXPECT_EQ(rows[3][5], "2");
        EXPECT_EQ(rows[3][6], "TCPIP-QX");
        // The list opens with the focus on Add and no row selected, so the buttons that need a row
        // answer until one is clicked.
        EXPECT_EQ(view.focusId(), ID_ADD);
        EXPECT_TRUE(view.selectedRows(ID_LIST).empty());
    });
    // The script has to close the dialog, or run() would not come back.
    click(ID_CANCEL);
    run();
}

// Worked example: "line_1" already exists in a different letter case, so the suffix _1 counts as
// taken and the copy of "Line" is "Line_2". Numbers 0, 1, 3 and 5 are in use, so the lowest free
// number, 2, is the one the copy gets.
TEST_F(ModelListTest, CopyNamesAndNumbersTheCopy) {
    loadConfig();
    copy_string(model_table[2].name, "line_1");
    model_table[2].number = 5;
    copy_string(model_table[3].name, "Line");  // numbers 0, 1, 5 and 3 in use
    clickRow(ID_LIST, 3);
    click(ID_COPY);
    check([](DialogView& view) {
        const auto rows = view.rows(ID_LIST);
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[4][0], "Line_2");
        EXPECT_EQ(rows[4][1], "2");
        EXPECT_EQ(rows[4][5], "2");  // the points came along
        EXPECT_EQ(view.selectedRows(ID_LIST), std::vector<int>({4}));
    });
    click(ID_OK);
    // Return warns once for each model without points, in slot order. Line and its copy each hold
    // two points, so no box is shown for them.
    answerMessageBox(IDOK, "Model 'DefaultScan' has no points.");
    answerMessageBox(IDOK, "Model 'Calibration' has no points.");
    answerMessageBox(IDOK, "Model 'line_1' has no points.");
    run();
    EXPECT_EQ(model_count, 5);
    EXPECT_EQ(current_model, 3);
    EXPECT_TRUE(std::filesystem::exists(path(CONFIG_FOLDER, "Line_2.mod")));
}

// Slot k gets number MAX_MODELS-1-k, so the numbers 0 to MAX_MODELS-1 are all in use, in reverse
// order, and the copy finds no free number.
TEST_F(ModelListTest, CopyWithEveryNumberInUseIsRefused) {
    freeTable();
    for (int k = 0; k < MAX_MODELS; ++k) {
        useModel(k, MAX_MODELS - 1 - k, ("M" + std::to_string(k)).c_str());
    }
    clickRow(ID_LIST, 5);
    click(ID_COPY);
    click(ID_CANCEL);
    run();
    EXPECT_EQ(messageTexts(), Texts({"All available model numbers in use\nUnable to copy model"}));
    // This refusal shows a plain MB_OK box with no icon, unlike the "No item selected" boxes.
    EXPECT_EQ(messageBoxes().at(0).type, MB_OK);
    EXPECT_EQ(model_count, MAX_MODELS);
}

// Copy, Modify, Phase and Point each give one answer, and the double-click gives a fifth, which
// makes five boxes in all.
TEST_F(ModelListTest, ButtonsWithoutARowSayNoItemSelected) {
    loadConfig();
    for (int id : {ID_COPY, ID_MODIFY, ID_PHASE, ID_POINT}) {
        click(id);
    }
    // A double-click on empty space sets the row to -1, and Modify then finds no item.
    doubleClickBelowRows(ID_LIST);  // the row becomes -1 and Modify answers
    click(ID_CANCEL);
    run();
    EXPECT_EQ(messageTexts(), Texts(5, "No item selected"));
    for (const MessageBoxRecord& box : messageBoxes()) {
        EXPECT_EQ(box.type, MB_ICONINFORMATION | MB_OK);
    }
}

// After Add's OK the first row is selected, not the new one. A second Add that is cancelled clears
// the selection.
TEST_F(ModelListTest, AddCreatesTheModelWithPhase0AndSelectsTheFirstRow) {
    loadConfig();
    click(ID_ADD);
    expectDialog(IDD_ADD_MODEL);
    setText(ID_MODEL_NAME, "Gear");
    setText(ID_MODEL_NUMBER, "12");
    selectString(ID_OUTPUT, "TCPIP: FENNIC");
    click(ID_OK);
    check([](DialogView& view) {
        EXPECT_EQ(view.rows(ID_LIST).size(), 5u);
        EXPECT_EQ(view.selectedRows(ID_LIST), std::vector<int>({0}));
    });
    click(ID_ADD);
    click(ID_CANCEL);  // of the add dialog
    check([](DialogView& view) { EXPECT_TRUE(view.selectedRows(ID_LIST).empty()); });
    click(ID_CANCEL);
    run();
    // Cancel of the model list took the new model away again.
    EXPECT_EQ(model_count, 4);
    EXPECT_EQ(slotOf("Gear"), -1);
}

// Control mode, process type and output are picked by their combo-box text, and the model number
// is typed.
TEST_F(ModelListTest, AddedModelHoldsTheFieldsAndOnePhase) {
    loadConfig();
    click(ID_ADD);
    setText(ID_MODEL_NAME, "Gear");
    setText(ID_MODEL_NUMBER, "12");
    selectString(ID_CONTROL_MODE, "FMS");
    selectString(ID_PROCESS_TYPE, "Calibration");
    selectString(ID_OUTPUT, ".ZRN FILE");
    click(ID_OK);
    click(ID_APPLY);
    click(ID_CANCEL);
    run();
    // Apply wrote it and renewed the backup: Cancel keeps it.
    EXPECT_EQ(model_count, 5);
    EXPECT_GE(slotOf("Gear"), 0);
    const std::string file = readConfig("Gear.mod");
    EXPECT_NE(file.find("Phase0"), std::string::npos);
    EXPECT_NE(readConfig("models.dat").find("Gear"), std::string::npos);
    // Reading the index and model files again shows that the files themselves hold Gear, with the
    // one phase that Add creates.
    ASSERT_EQ(read_model_index(CONFIG_FOLDER), 0);
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
    const int slot = slotOf("Gear");
    ASSERT_GE(slot, 0);
    const ModelRecord& model = model_table[slot];
    EXPECT_EQ(model.number_of_phases, 1);
    EXPECT_STREQ(model.phase.name, "Phase0");
    EXPECT_EQ(model.phase.number, 0);
}

// The double-click opens Modify on row 3. Modify's OK writes into model_table at once, which the
// check inside the run shows.
TEST_F(ModelListTest, ModifyStoresTheFieldsAndCancelRestoresThem) {
    loadConfig();
    doubleClickRow(ID_LIST, 3);
    expectDialog(IDD_MODIFY_MODEL);
    setText(ID_MODEL_NAME, "Bracket2");
    setText(ID_MODEL_NUMBER, "44");
    click(ID_OK);
    check([](DialogView& view) {
        EXPECT_EQ(view.rows(ID_LIST)[3][0], "Bracket2");
        EXPECT_EQ(view.rows(ID_LIST)[3][1], "44");
        EXPECT_EQ(view.selectedRows(ID_LIST), std::vector<int>({3}));
        EXPECT_STREQ(model_table[3].name, "Bracket2");
    });
    click(ID_CANCEL);
    run();
    EXPECT_STREQ(model_table[3].name, "Bracket");
    EXPECT_EQ(model_table[3].number, 3);
    // Cancel wrote nothing, so no file was made under the new name.
    EXPECT_FALSE(std::filesystem::exists(path(CONFIG_FOLDER, "Bracket2.mod")));
}

// The phase name is changed straight in the table before the run. Return writes every model, so
// Bracket.mod picks up "Changed" even though no dialog edited it.
TEST_F(ModelListTest, ReturnSavesEveryModelAndWarnsOfModelsWithoutPoints) {
    loadConfig();
    copy_string(model_table[3].phase.name, "Changed");
    click(ID_OK);
    answerMessageBox(IDOK, "Model 'DefaultScan' has no points.");
    answerMessageBox(IDOK, "Model 'Calibration' has no points.");
    answerMessageBox(IDOK, "Model 'ShinyBlack' has no points.");
    run();
    EXPECT_EQ(dialogsRun().at(0).result, IDOK);
    EXPECT_NE(readConfig("Bracket.mod").find("Changed"), std::string::npos);
    for (const MessageBoxRecord& box : messageBoxes()) {
        EXPECT_EQ(box.type, MB_ICONINFORMATION | MB_OK);
    }
}

// Arrow keys stop at the ends of the list. Down from row 3, the last, stays on Bracket, and Up
// from row 0 stays on DefaultScan. The last Down starts from row 0, where the earlier Up left it,
// and reaches Calibration.
TEST_F(ModelListTest, ArrowKeysKeepTheRowWithinTheList) {
    loadConfig();
    clickRow(ID_LIST, 3);
    keyDown(ID_LIST, VK_DOWN);
    click(ID_MODIFY);
    check([](DialogView& view) { EXPECT_EQ(view.text(ID_MODEL_NAME), "Bracket"); });
    click(ID_CANCEL);
    clickRow(ID_LIST, 0);
    keyDown(ID_LIST, VK_UP);
    click(ID_MODIFY);
    check([](DialogView& view) { EXPECT_EQ(view.text(ID_MODEL_NAME), "DefaultScan"); });
    click(ID_CANCEL);
    keyDown(ID_LIST, VK_DOWN);
    click(ID_MODIFY);
    check([](DialogView& view) { EXPECT_EQ(view.text(ID_MODEL_NAME), "Calibration"); });
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
}

// With the database module unregistered, run_config_dialog returns DATABASE_ERROR before any
// dialog opens, and the table keeps its four models.
TEST_F(ModelListTest, WithoutItsModuleTheRunIsRefused) {
    loadConfig();
    win32ctl::unregisterModule(GetModuleHandle(DATABASE_MODULE));
    EXPECT_EQ(run_config_dialog(), DATABASE_ERROR);
    EXPECT_TRUE(dialogsRun().empty());
    EXPECT_EQ(model_count, 4);
}

// A name of NAME_SIZE-1 characters already fills the name field, so the "_1" of the copy cannot
// fit and the copy is refused.
TEST_F(ModelListTest, CopyWhoseNameWouldNotFitIsRefused) {
    loadConfig();
    const std::string longest(NAME_SIZE - 1, 'x');
    copy_string(model_table[3].name, longest.c_str());
    clickRow(ID_LIST, 3);
    click(ID_COPY);
    click(ID_CANCEL);
    run();
    EXPECT_EQ(messageTexts(), Texts({"Invalid model name"}));
    EXPECT_EQ(messageBoxes().at(0).type, MB_ICONINFORMATION | MB_OK);
    EXPECT_EQ(model_count, 4);
}

TEST_F(ModelListTest, ArrowKeysAfterHomeOrEndMoveFromTheListsSelection) {
    loadConfig();
    // Home and End move the list's selection but not the row; the next arrow key starts
    // from the selected item.
    struct Step {
        int clicked;
        UINT keys[2];
        const char* modified;  // the model that Modify then opens
    };
    const Step steps[] = {
        {2, {VK_HOME, 0}, "ShinyBlack"},        // Home alone leaves the row
        {2, {VK_END, 0}, "ShinyBlack"},         // End alone as well
        {1, {VK_END, VK_UP}, "ShinyBlack"},     // from the last row up
        {3, {VK_HOME, VK_DOWN}, "Calibration"}, // from the first row down
        {1, {VK_END, VK_DOWN}, "Bracket"},      // down past the last row stays there
        {2, {VK_HOME, VK_UP}, "DefaultScan"},   // up from the first row stays there
    };
    // A key of 0 marks an unused second key and is skipped.
    for (const Step& s : steps) {
        clickRow(ID_LIST, s.clicked);
        for (UINT key : s.keys) {
            if (key != 0) {
                keyDown(ID_LIST, key);
            }
        }
        click(ID_MODIFY);
        check([&](DialogView& view) { EXPECT_EQ(view.text(ID_MODEL_NAME), s.modified); });
        click(ID_CANCEL);
    }
    click(ID_CANCEL);
    run();
}

// Worked example: MAX_MODEL_NAME_LENGTH-2 characters plus "_1" comes to exactly
// MAX_MODEL_NAME_LENGTH, so that copy is kept. One character more goes over the limit. The copy
// keeps the source's tab or slash, so the name rule refuses it as well.
TEST_F(ModelListTest, CopyNamesFollowTheNameRule) {
    struct Case {
        std::string source;
        bool kept;
    };
    const Case cases[] = {
        {std::string(MAX_MODEL_NAME_LENGTH - 2, 'x'), true},  // the copy: the longest name
        {std::string(MAX_MODEL_NAME_LENGTH - 1, 'x'), false},  // "_1" makes it too long
        {"Ge\tar", false},  // a source read before the rule held: its tab comes along
        {"a/b", false},     // and its path separator
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh fixture and a fresh load, so the table always holds the
        // four models and the copy lands in row 4.
        reset();
        loadConfig();
        copy_string(model_table[3].name, c.source.c_str());
        clickRow(ID_LIST, 3);
        click(ID_COPY);
        check([&](DialogView& view) {
            const auto rows = view.rows(ID_LIST);
            ASSERT_EQ(rows.size(), c.kept ? 5u : 4u) << dbtest::shown(c.source);
            if (c.kept) {
                EXPECT_EQ(rows[4][0], c.source + "_1");
            }
        });
        click(ID_CANCEL);
        run();
        dbtest::expect_copy_answer(NameKind::Model, c.source, c.kept);
    }
}

// A name of exactly MAX_MODEL_NAME_LENGTH characters is added, saved by Return and read back
// unchanged.
TEST_F(ModelListTest, AModelWithTheLongestNameReadsBack) {
    const std::string name(MAX_MODEL_NAME_LENGTH, 'm');  // the longest that the rule allows
    loadConfig();
    click(ID_ADD);
    setText(ID_MODEL_NAME, name);
    setText(ID_MODEL_NUMBER, "12");
    click(ID_OK);
    click(ID_OK);  // Return saves every model; the boxes of models without points say OK
    run();
    ASSERT_EQ(read_model_index(CONFIG_FOLDER), 0);
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
    EXPECT_EQ(model_count, 5);
    const int slot = slotOf(name.c_str());
    ASSERT_GE(slot, 0);
    EXPECT_EQ(model_table[slot].name, name);
    EXPECT_EQ(model_table[slot].number_of_phases, 1);
    EXPECT_STREQ(model_table[slot].phase.name, "Phase0");
    // The new model sits in the last slot and has no points, so its warning comes last.
    EXPECT_EQ(messageTexts().back(), "Model '" + name + "' has no points.");
}

// Apply saves Bracket with the FENNIC output. Cancel then drops what came after Apply: number 44
// and the unsaved copy DefaultScan_1.
TEST_F(ModelListTest, CancelAfterApplyPutsBackWhatApplySaved) {
    loadConfig();
    clickRow(ID_LIST, 3);
    click(ID_MODIFY);
    selectString(ID_OUTPUT, "TCPIP: FENNIC");
    click(ID_OK);
    click(ID_APPLY);
    clickRow(ID_LIST, 3);
    click(ID_MODIFY);
    setText(ID_MODEL_NUMBER, "44");
    click(ID_OK);
    clickRow(ID_LIST, 0);
    click(ID_COPY);  // DefaultScan_1, not saved
    click(ID_CANCEL);
    run();
    // Memory as Apply saved it, which the index holds: the later edits are gone.
    ASSERT_EQ(model_count, 4);
    EXPECT_EQ(model_table[3].output, OUTPUT_TCPIP_FENNIC);
    EXPECT_EQ(model_table[3].number, 3);
    // The index line Bracket got from Apply still holds number 3, not 44.
    EXPECT_NE(readConfig("models.dat").find("3\tBracket             \tb000\t1000\te100"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path(CONFIG_FOLDER, "DefaultScan_1.mod")));
}

// Gear.mod is written and both reads rerun, so the table holds five models and Bracket's slot is
// looked up rather than assumed.
TEST_F(ModelListTest, DeleteAsksAndTakesTheModelOutOfTheTable) {
    loadConfig();
    writeConfig("Gear.mod", dbtest::two_point_model());
    ASSERT_EQ(read_model_index(CONFIG_FOLDER), 0);
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
    const int gear = slotOf("Gear");
    const int bracket = slotOf("Bracket");
    ASSERT_EQ(model_count, 5);
    clickRow(ID_LIST, bracket);
    click(ID_DELETE);
    answerMessageBox(IDNO, "Delete 'Bracket'?");
    // Answering No to the question leaves all five rows.
    check([](DialogView& view) { EXPECT_EQ(view.rows(ID_LIST).size(), 5u); });
    clickRow(ID_LIST, bracket);
    pressDelete(ID_LIST);  // the Delete key asks as well
    answerMessageBox(IDYES, "Delete 'Bracket'?");
    check([&](DialogView& view) {
        const auto names = column(view, 0);
        EXPECT_EQ(names.size(), 4u);
        EXPECT_EQ(std::count(names.begin(), names.end(), "Bracket"), 0);
        EXPECT_EQ(model_count, 4);
        // The file stays until a save.
        EXPECT_TRUE(std::filesystem::exists(path(CONFIG_FOLDER, "Bracket.mod")));
        // The row that followed is selected, or none after the last row.
        EXPECT_EQ(view.selectedRows(ID_LIST),
                  bracket < 4 ? std::vector<int>({bracket}) : std::vector<int>());
    });
    click(ID_CANCEL);
    run();
    // The question box has only Yes and No buttons and no icon.
    EXPECT_EQ(messageBoxes().at(0).type, static_cast<UINT>(MB_YESNO));
    // Cancel brings it back, at its slot, with its points.
    ASSERT_EQ(model_count, 5);
    EXPECT_EQ(slotOf("Bracket"), bracket);
    EXPECT_EQ(slotOf("Gear"), gear);
    EXPECT_EQ(model_table[bracket].number_of_points, 2);
    EXPECT_TRUE(std::filesystem::exists(path(CONFIG_FOLDER, "Bracket.mod")));
}

// Apply after a delete renames Bracket.mod to Bracket.mod.bak, over the older backup, and writes
// an index without Bracket. Cancel comes after that save, so it brings nothing back.
TEST_F(ModelListTest, ApplyAfterDeleteSetsTheFileAside) {
    loadConfig();
    const std::string bracket = readConfig("Bracket.mod");
    writeConfig("Bracket.mod.bak", "an older backup");
    clickRow(ID_LIST, 3);
    click(ID_DELETE);
    answerMessageBox(IDYES);
    click(ID_APPLY);
    click(ID_CANCEL);  // after Apply: the model stays deleted
    run();
    EXPECT_EQ(model_count, 3);
    EXPECT_FALSE(std::filesystem::exists(path(CONFIG_FOLDER, "Bracket.mod")));
    EXPECT_EQ(readConfig("Bracket.mod.bak"), bracket);
    EXPECT_EQ(readConfig("models.dat").find("Bracket"), std::string::npos);
    // Nothing was reported during the run.
    EXPECT_TRUE(texts().empty());
}

// The new model takes the deleted one's file; the deleted model's contents are copied to
// the backup name, where a delete's save puts them.
TEST_F(ModelListTest, DeleteThenAddOfTheSameNameCopiesTheDeletedFileAside) {
    // The deleted Bracket's contents end up in Bracket.mod.bak, and Bracket.mod holds the new
    // model with its Phase0.
    loadConfig();
    const std::string bracket = readConfig("Bracket.mod");
    clickRow(ID_LIST, 3);
    click(ID_DELETE);
    answerMessageBox(IDYES);
    click(ID_ADD);
    // The names differ only in letter case, so the new model uses the deleted model's file name.
    setText(ID_MODEL_NAME, "BRACKET");  // the file Bracket.mod is this model's now
    setText(ID_MODEL_NUMBER, "3");
    click(ID_OK);
    click(ID_APPLY);
    click(ID_CANCEL);
    run();
    EXPECT_EQ(readConfig("Bracket.mod.bak"), bracket);
    EXPECT_NE(readConfig("Bracket.mod").find("Phase0"), std::string::npos);
}

// The rename to Bracket.mod.bak fails. Return then names the file and the error, saves nothing and
// keeps the edits.
TEST_F(ModelListTest, AFileThatCannotBeSetAsideIsNamed) {
    loadConfig();
    // A folder in the backup's place, with a file in it: the rename fails.
    std::filesystem::create_directory(path(CONFIG_FOLDER, "Bracket.mod.bak"));
    writeConfig("Bracket.mod.bak/x", "x");
    clickRow(ID_LIST, 3);
    click(ID_DELETE);
    answerMessageBox(IDYES);
    click(ID_OK);
    answerMessageBox(IDOK, "The files of these deleted models could not be set aside:\n" +
                               path(CONFIG_FOLDER, "Bracket.mod") + "\nUnable to rename file " +
                               path(CONFIG_FOLDER, "Bracket.mod") +
                               "\nDestination file for rename " +
                               path(CONFIG_FOLDER, "Bracket.mod.bak") +
                               "\nNothing was saved; your changes are kept.");
    // After the failed Return the model list is still open.
    check([](DialogView& view) { EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_MODEL_LIST)); });
    click(ID_CANCEL);
    run();
    // Cancel leaves Bracket.mod where it was, and two texts were reported, the first of them the
    // rename error.
    EXPECT_TRUE(std::filesystem::exists(path(CONFIG_FOLDER, "Bracket.mod")));
    const Texts reported = texts();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], "File I/O error (Unable to rename file " +
                               path(CONFIG_FOLDER, "Bracket.mod") + ")");
}

// Built-in names are matched in any letter case, so "SHINYBLACK" is refused like the other two.
TEST_F(ModelListTest, TheBuiltInModelsCannotBeDeleted) {
    loadConfig();
    copy_string(model_table[2].name, "SHINYBLACK");  // in any letter case
    for (int row : {0, 1, 2}) {
        clickRow(ID_LIST, row);
        click(ID_DELETE);
    }
    // Row 2 is still selected, so this Delete is refused a fourth time. After the click below the
    // rows there is no selection, and Delete answers "No item selected".
    click(ID_DELETE);  // the row stays
    clickBelowRows(ID_LIST);
    click(ID_DELETE);
    click(ID_CANCEL);
    run();
    const std::string why = "' is one of the three built-in models, which the cell needs: it "
                            "cannot be deleted.";
    EXPECT_EQ(messageTexts(), Texts({"'DefaultScan" + why, "'Calibration" + why,
                                     "'SHINYBLACK" + why, "'SHINYBLACK" + why,
                                     "No item selected"}));
    EXPECT_EQ(messageBoxes().at(0).type, MB_ICONEXCLAMATION | MB_OK);
    EXPECT_EQ(model_count, 4);
}

namespace {

// A model edited in the run and saved by a phase or point list, then the model list's
// Cancel.
struct NestedSaveCase {
    // Names the case in test output.
    const char* name;
    // Runs the case's edits inside the model list before its Cancel.
    void (*edit)();
};

// Adds Orphan in CYCLE mode and opens its point list. It then adds P1 with the known sensor: the
// three OKs close the sensor list, the add dialog and the point list. The point list's Return
// writes Orphan.mod, although the model list has not saved.
void addOrphanWithAPoint() {
    click(ID_ADD);
    setText(ID_MODEL_NAME, "Orphan");
    setText(ID_MODEL_NUMBER, "20");
    selectString(ID_CONTROL_MODE, "CYCLE");
    selectString(ID_OUTPUT, ".ZRN FILE");
    click(ID_OK);
    clickRow(ID_LIST, 4);  // the new model's row
    click(ID_POINT);
    expectDialog(IDD_POINT_LIST);
    click(ID_ADD);
    setText(ID_POINT_NAME, "P1");
    setText(ID_POINT_NUMBER, "1");
    click(ID_SENSOR_LIST_BUTTON);
    click(ID_ADD);
    click(ID_OK);
    click(ID_OK);
    click(ID_OK);  // Return of the point list writes the model's file
}
// Copies Bracket to Bracket_1, renames the copy Kept, number 50, and writes Kept.mod by the phase
// list's Return.
void copyBracketAsKept() {
    clickRow(ID_LIST, 3);
    click(ID_COPY);  // Bracket_1, last row
    clickRow(ID_LIST, 4);
    click(ID_MODIFY);
    setText(ID_MODEL_NAME, "Kept");
    setText(ID_MODEL_NUMBER, "50");
    click(ID_OK);
    clickRow(ID_LIST, 4);
    click(ID_PHASE);
    expectDialog(IDD_PHASE_LIST);
    click(ID_OK);  // Return of the phase list, no change: the file is written
}
// Adds P30 to Bracket and saves Bracket.mod by the point list's Apply. That save happens before
// the point list's Cancel.
void addAPointToBracket() {
    clickRow(ID_LIST, 3);
    click(ID_POINT);
    click(ID_ADD);
    setText(ID_POINT_NAME, "P30");
    setText(ID_POINT_NUMBER, "30");
    click(ID_SENSOR_LIST_BUTTON);
    click(ID_ADD);
    click(ID_OK);
    click(ID_OK);
    click(ID_APPLY);
    click(ID_CANCEL);  // of the point list: Apply's save stays
}

// gtest prints each case by its name.
void PrintTo(const NestedSaveCase& c, std::ostream* out) {
    *out << c.name;
}

const NestedSaveCase NESTED_SAVES[] = {
    {"an added model saved by the point list", addOrphanWithAPoint},
    {"a copy renamed and saved by the phase list", copyBracketAsKept},
    {"a model of the folder saved by the point list", addAPointToBracket},
};

}  // namespace

class NestedSaveTest : public dbtest::DialogTest,
                       public ::testing::WithParamInterface<NestedSaveCase> {};

// Each edit writes a model file from a nested list and then cancels the model list. Cancel has to
// leave memory the same as a fresh read of the files, and no file of a model the list never saved
// may remain.
TEST_P(NestedSaveTest, CancelLeavesMemoryAsTheFilesHoldIt) {
    loadConfig();
    // Making sensor 12 known lets the sensor lists' Add pick it.
    knowSensor("12");
    update_sensor_info_count();
    GetParam().edit();
    click(ID_CANCEL);
    run();
    // Memory after Cancel, then what the next start reads from the files.
    const int count = model_count;
    // Copies the table before the read overwrites it.
    const std::vector<ModelRecord> memory(model_table, model_table + count);
    ASSERT_EQ(read_model_index(CONFIG_FOLDER), 0);
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
    ASSERT_EQ(model_count, count);
    for (int slot = 0; slot < count; ++slot) {
        // Compares each whole record byte for byte, so any field that differs from the file shows
        // up.
        EXPECT_EQ(std::memcmp(&memory[static_cast<std::size_t>(slot)], &model_table[slot],
                              sizeof(ModelRecord)),
                  0)
            << model_table[slot].name;
    }
    for (const char* name : {"Orphan.mod", "Bracket_1.mod", "Kept.mod"}) {
        EXPECT_FALSE(std::filesystem::exists(path(CONFIG_FOLDER, name))) << name;
    }
}

// gtest's parameter names take only letters, digits and underscores, so only the letters and
// digits of the case name are kept.
INSTANTIATE_TEST_SUITE_P(Saves, NestedSaveTest, ::testing::ValuesIn(NESTED_SAVES),
                         [](const ::testing::TestParamInfo<NestedSaveCase>& row) {
                             std::string name;
                             for (const char* c = row.param.name; *c != 0; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

// A file that Cancel cannot set aside (a folder in its backup's place): Cancel leaves all
// the same, with the table as it was, and names the file that stays and why.
TEST_F(ModelListTest, ACancelThatCannotSetAFileAsideLeavesAndNamesIt) {
    // Orphan.mod.bak is a folder with a file in it, so Cancel cannot rename Orphan.mod out of the
    // way. The message names the file and the error, the table goes back to four models, and the
    // file stays with what the point list wrote.
    loadConfig();
    knowSensor("12");
    update_sensor_info_count();
    std::filesystem::create_directory(path(CONFIG_FOLDER, "Orphan.mod.bak"));
    writeConfig("Orphan.mod.bak/x", "x");
    addOrphanWithAPoint();
    click(ID_CANCEL);
    answerMessageBox(IDOK,
                     "Cancel could not put these files back as they were: each stays where it "
                     "is, with what a phase or point list saved, and the next start reads it:\n" +
                         path(CONFIG_FOLDER, "Orphan.mod") + "\nUnable to rename file " +
                         path(CONFIG_FOLDER, "Orphan.mod") + "\nDestination file for rename " +
                         path(CONFIG_FOLDER, "Orphan.mod.bak"));
    run();
    EXPECT_EQ(model_count, 4);
    EXPECT_TRUE(std::filesystem::exists(path(CONFIG_FOLDER, "Orphan.mod")));
    EXPECT_TRUE(std::filesystem::is_directory(path(CONFIG_FOLDER, "Orphan.mod.bak")));
}
