// Saves of the three list dialogs that cannot write a file: the user is told which, the
// error channel reports it, and Return keeps the dialog open with every edit, so that a
// second Return, once the file can be written, saves them.
#include "ConfigSave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DialogFixture.h"
#include "ModelText.h"

namespace {

using namespace mfctest;
using dbtest::Texts;

class SaveFailureTest : public dbtest::DialogTest {
  protected:
    // The box of a save that could not write Bracket's read-only file: the reason with it,
    // and where the edits wait (`held`: for the model list's save).
    std::string bracketNotSaved(bool held = false) {
        return "These models could not be saved:\n'Bracket'\ncan't open " +
               path(CONFIG_FOLDER, "Bracket.mod") +
               (held ? "\nNothing was saved; your changes are kept and wait for the model "
                       "list's Return or Apply."
                     : "\nNothing was saved; your changes are kept.");
    }
    void setReadOnly(const std::string& file, bool readOnly) {
        SetFileAttributesA(path(CONFIG_FOLDER, file).c_str(),
                           readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
    }
};

// How a list dialog is reached from the model list, and the edit made in it.
struct ListCase {
    const char* name;
    UINT templateId;
    void (*openAndEdit)();
};

void renameBracket() {
    clickRow(ID_LIST, 3);
    click(ID_MODIFY);
    setText(ID_MODEL_NAME, "Bracket");  // the name its file has
    selectString(ID_OUTPUT, "TCPIP: FENNIC");
    click(ID_OK);
}
void renameThePhase() {
    clickRow(ID_LIST, 3);
    click(ID_PHASE);
    clickRow(ID_LIST, 0);
    click(ID_MODIFY);
    setText(ID_PHASE_NAME, "Edited");
    click(ID_OK);
}
void renameAPoint() {
    clickRow(ID_LIST, 3);
    click(ID_POINT);
    clickRow(ID_LIST, 1);
    click(ID_MODIFY);
    setText(ID_POINT_NAME, "Edited");
    click(ID_OK);
}

const ListCase LISTS[] = {
    {"model list", IDD_MODEL_LIST, renameBracket},
    {"phase list", IDD_PHASE_LIST, renameThePhase},
    {"point list", IDD_POINT_LIST, renameAPoint},
};

}  // namespace

// A file that cannot be written: the box names it and says why, nothing is written, and
// the edits are kept. Apply stays; the model list's Return stays; a phase or point
// list's Return closes, its edits held for the model list's Return, which saves them
// once the file can be written.
TEST_F(SaveFailureTest, AFileThatCannotBeWrittenIsNamedAndTheEditsAreKept) {
    for (const ListCase& list : LISTS) {
        for (int button : {ID_APPLY, ID_OK}) {
            const std::string what =
                std::string(list.name) + (button == ID_OK ? " Return" : " Apply");
            SCOPED_TRACE(what);
            reset();
            loadConfig();
            model_table[3].phase.number = 0;  // a number the phase dialog keeps
            const std::size_t reported = texts().size();
            setReadOnly("Bracket.mod", true);
            const std::string before = readConfig("Bracket.mod");
            list.openAndEdit();
            click(button);
            const bool held = button == ID_OK && list.templateId != IDD_MODEL_LIST;
            answerMessageBox(IDOK, bracketNotSaved(held));
            check([&](DialogView& view) {
                // Open (the model list's, after a list's Return); the file as it was; the
                // error channel told why.
                EXPECT_EQ(view.templateId(), held ? static_cast<UINT>(IDD_MODEL_LIST)
                                                  : list.templateId)
                    << what;
                EXPECT_EQ(readConfig("Bracket.mod"), before) << what;
                const Texts now = texts();
                EXPECT_EQ(Texts(now.begin() + static_cast<std::ptrdiff_t>(reported), now.end()),
                          Texts({"File I/O error (can't open " +
                                 path(CONFIG_FOLDER, "Bracket.mod") + ")"}))
                    << what;
                setReadOnly("Bracket.mod", false);
            });
            click(ID_OK);  // Return, now that the file can be written, saves the edit
            const auto saved = [&] {
                if (list.templateId == IDD_MODEL_LIST) {
                    EXPECT_NE(
                        readConfig("models.dat").find("Bracket             \tb000\t1000\te100"),
                        std::string::npos);
                } else {
                    EXPECT_NE(readConfig("Bracket.mod").find("Edited"), std::string::npos);
                }
            };
            if (list.templateId != IDD_MODEL_LIST && !held) {
                check([&](DialogView&) { saved(); });
                click(ID_CANCEL);  // the model list
            }
            run();
            if (list.templateId == IDD_MODEL_LIST || held) {
                saved();
            }
            EXPECT_EQ(messageBoxes().at(0).type, MB_ICONSTOP | MB_OK) << what;
            EXPECT_EQ(messageTexts().at(0), bracketNotSaved(held)) << what;
        }
    }
}

TEST_F(SaveFailureTest, TheIndexAndEachModelAreNamedInOneBox) {
    loadConfig();
    click(ID_ADD);
    setText(ID_MODEL_NAME, "Gear");
    setText(ID_MODEL_NUMBER, "12");
    click(ID_OK);
    check([&](DialogView&) {
        setReadOnly("models.dat", true);
        setReadOnly("Bracket.mod", true);
        cellhost::writeFile(path(CONFIG_FOLDER, "Gear.mod"), "kept");
        setReadOnly("Gear.mod", true);
    });
    click(ID_OK);
    answerMessageBox(IDOK,
                     "These models could not be saved:\n'Bracket'\n'Gear'\nThe model index "
                     "models.dat could not be saved.\ncan't open " +
                         path(CONFIG_FOLDER, "models.dat") + "\ncan't open " +
                         path(CONFIG_FOLDER, "Bracket.mod") + "\ncan't open " +
                         path(CONFIG_FOLDER, "Gear.mod") +
                         "\nNothing was saved; your changes are kept.");
    check([](DialogView& view) {
        EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_MODEL_LIST));
        EXPECT_EQ(view.rows(ID_LIST).size(), 5u);
    });
    click(ID_CANCEL);
    run();
    EXPECT_EQ(messageBoxes().size(), 1u);  // no "has no points" while the save failed
    EXPECT_EQ(readConfig("Gear.mod"), "kept");
}

// An Apply that fails renews no backup: the save changed nothing on disk, and a Cancel
// after it puts back what the files hold, in the list dialog and in the model list.
TEST_F(SaveFailureTest, CancelAfterAFailedApplyPutsBackWhatTheFilesHold) {
    struct Case {
        const char* name;
        const char* read_only;  // the file that cannot be written
        void (*edit)();
        int cancels;  // the dialogs open after Apply
    };
    const Case cases[] = {
        {"model list: number 43", "models.dat",
         [] {
             clickRow(ID_LIST, 3);
             click(ID_MODIFY);
             setText(ID_MODEL_NUMBER, "43");
             click(ID_OK);
         },
         1},
        {"phase list: the phase renamed", "Bracket.mod", renameThePhase, 2},
        {"point list: P20 deleted", "Bracket.mod",
         [] {
             clickRow(ID_LIST, 3);
             click(ID_POINT);
             clickRow(ID_LIST, 1);
             click(ID_DELETE);
             answerMessageBox(IDYES, "Delete 'P20'?");
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        loadConfig();
        // A phase number that the phase dialog keeps, in the file as in memory.
        std::string bracket = dbtest::two_point_model();
        bracket.replace(bracket.find("1\tRun"), 1, "0");
        writeConfig("Bracket.mod", bracket);
        ASSERT_EQ(read_model_index(CONFIG_FOLDER), 0);
        ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
        const std::string at_opening = dbtest::table_text();
        setReadOnly(c.read_only, true);
        c.edit();
        click(ID_APPLY);
        for (int k = 0; k < c.cancels; ++k) {
            click(ID_CANCEL);
        }
        run();
        EXPECT_EQ(messageBoxes().size(), std::string(c.name).rfind("point", 0) == 0 ? 2u : 1u);
        const std::string in_memory = dbtest::table_text();
        setReadOnly(c.read_only, false);
        ASSERT_EQ(read_model_index(CONFIG_FOLDER), 0);
        ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
        EXPECT_EQ(in_memory, dbtest::table_text());
        EXPECT_EQ(in_memory, at_opening);
    }
}
