// A person at the drawn dialogs with keys and mouse, on copies of the sample folder:
// after every refusal there is a way out that keeps what the person did or, for Cancel,
// puts the files back and says what it could not; a nested list's Return never writes
// over another model's file; each refusal says its reason in its box.
#include "ConfigHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ConfigTemplates.h"
#include "DrawnPerson.h"
#include "SampleModels.h"
#include "TemporaryFile.h"

namespace {

namespace fs = std::filesystem;

// The control that has the keyboard focus, once the window is the active one, where the
// keys a person types go and where its mnemonics work. A window not yet in front is
// brought there as a person's click would. Only a dialog's step waits so: the window
// that its keys open comes after the wait, so the person's next step cannot run in it.
QWidget& focusIn(QWidget& window) {
    if (QApplication::activeWindow() != &window) {
        window.activateWindow();
    }
    QElapsedTimer clock;
    clock.start();
    while (QApplication::activeWindow() != &window || window.focusWidget() == nullptr) {
        if (clock.elapsed() > 30000) {
            ADD_FAILURE() << "the window " << window.windowTitle().toStdString()
                          << " never came to the front with a focus";
            return window;
        }
        QTest::qWait(5);
    }
    return *window.focusWidget();
}

// Each character as a key of its own; one beyond ASCII as the key of a keyboard that
// has it (Qt Test's table of keys knows ASCII only).
void keys(QWidget& window, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(&focusIn(window), c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, &focusIn(window),
                                static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
        }
    }
}
void press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&focusIn(window), key, modifiers);
}
void alt(QWidget& window, Qt::Key key) {
    press(window, key, Qt::AltModifier);
}

std::string fieldText(QWidget& window, int id) {
    auto* edit = qobject_cast<QLineEdit*>(&drawn::control(window, id));
    return edit != nullptr ? edit->text().toStdString() : "(no edit " + std::to_string(id) + ")";
}

struct SampleFolder {
    korvtest::TemporaryDirectory folder;
    fs::path config = fs::path(folder.path()) / "config";
    std::string root = folder.path() + "/";
    SampleFolder() { fs::copy(fs::path(SAMPLE_MODELS) / "config", config); }
    std::string path(const char* file) const { return (config / file).string(); }
    std::map<std::string, std::string> files() const { return korvtest::folderFiles(config.string()); }
};

// The models that a new host, as the next start of the program, loads from the folder.
std::vector<ModelSummary> loadedAgain(const std::string& root) {
    ConfigHost host(root);
    EXPECT_EQ(host.send(DB_INITIALIZE), 0);
    std::vector<ModelSummary> loaded = list_models(host);
    EXPECT_EQ(host.terminate(), 0u);
    return loaded;
}

// Add Model with the keys: Alt+A, the name, Tab, the number, Return.
void addModel(drawn::Person& person, const QString& name, const QString& number) {
    person.at(IDD_MODEL_LIST, [](QWidget& w) { alt(w, Qt::Key_A); })
        .at(IDD_ADD_MODEL, [name, number](QWidget& w) {
            keys(w, name);
            press(w, Qt::Key_Tab);
            keys(w, number);
            press(w, Qt::Key_Return);
        });
}

// The phase list of the model of that row: its one phase renamed with Shift+Tab (to
// the list), Down, Alt+M, the name, Return; then the phase list's Return.
void renamePhaseAndReturn(drawn::Person& person, const QString& model, const QString& phase) {
    person
        .at(IDD_MODEL_LIST,
            [model](QWidget& w) {
                drawn::clickRow(w, ID_LIST, model);
                alt(w, Qt::Key_P);
            })
        .at(IDD_PHASE_LIST,
            [](QWidget& w) {
                press(w, Qt::Key_Tab, Qt::ShiftModifier);
                press(w, Qt::Key_Down);
                alt(w, Qt::Key_M);
            })
        .at(IDD_MODIFY_PHASE,
            [phase](QWidget& w) {
                keys(w, phase);
                press(w, Qt::Key_Return);
            })
        .at(IDD_PHASE_LIST, [](QWidget& w) { press(w, Qt::Key_Return); });
}

// Return in a message box: its default button. The box takes it itself, so the step
// need not wait (the next box may come with the same text).
void pressReturnInBox(QMessageBox& box) {
    QTest::keyClick(&box, Qt::Key_Return);
}

std::string heldText(const SampleFolder& sample, const std::string& model, const std::string& owner) {
    return "The changes to '" + model + "' are kept and wait for the model list's Return or "
           "Apply, which saves them: until then " + sample.path("Bracket.mod") +
           " is the file of " + owner + ".";
}

// Delete Bracket, add a new Bracket, edit its phase, Return: the list closes with its
// edits held. The model list's Cancel then brings the deleted model back with its file
// as it was; its Return saves the new model, the deleted one's file copied aside.
class a_way_out_deleted : public ::testing::TestWithParam<bool> {};

TEST_P(a_way_out_deleted, ANewModelWithADeletedOnesNameIsHeldUntilTheModelListSaves) {
    drawn::useOffscreenDisplay();
    SampleFolder sample;
    const std::map<std::string, std::string> shipped = sample.files();
    const bool modelListReturns = GetParam();

    drawn::Person person;
    person.at(IDD_MODEL_LIST, [](QWidget& w) {
        drawn::clickRow(w, ID_LIST, "Bracket");
        alt(w, Qt::Key_D);
    });
    person.atMessageBox("Delete 'Bracket'?", pressReturnInBox);
    addModel(person, "Bracket", "50");
    renamePhaseAndReturn(person, "Bracket", "New");
    person.atMessageBox(heldText(sample, "Bracket", "the deleted model 'Bracket'"),
                        pressReturnInBox);
    if (modelListReturns) {
        person.at(IDD_MODEL_LIST, [](QWidget& w) { press(w, Qt::Key_Return); });
        for (const char* empty : {"DefaultScan", "Calibration", "ShinyBlack", "Bracket"}) {
            person.atMessageBox(std::string("Model '") + empty + "' has no points.",
                                pressReturnInBox);
        }
    } else {
        person.at(IDD_MODEL_LIST, [](QWidget& w) { press(w, Qt::Key_Escape); });
    }
    person.start();
    const ConfigRun run = run_configuration(sample.root);
    EXPECT_EQ(person.left(), 0u);
    EXPECT_EQ(run.errors, std::vector<std::string>{});

    if (!modelListReturns) {
        EXPECT_EQ(run.after, SAMPLE_MODELS_LISTED);
        EXPECT_EQ(sample.files(), shipped);
        EXPECT_EQ(loadedAgain(sample.root), SAMPLE_MODELS_LISTED);
        return;
    }
    const std::map<std::string, std::string> files = sample.files();
    ASSERT_EQ(files.count("Bracket.mod.bak"), 1u);
    EXPECT_EQ(files.at("Bracket.mod.bak"), shipped.at("Bracket.mod"));
    EXPECT_NE(files.at("Bracket.mod").find("0\tNew"), std::string::npos) << files.at("Bracket.mod");
    std::vector<ModelSummary> expected(SAMPLE_MODELS_LISTED.begin(), SAMPLE_MODELS_LISTED.end() - 1);
    expected.push_back(ModelSummary{50, "Bracket", 1, 0});
    EXPECT_EQ(run.after, expected);
}

INSTANTIATE_TEST_SUITE_P(thenTheModelList, a_way_out_deleted, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? "Returns" : "Cancels";
                         });

// Rename Bracket to Gear, add a new model of Bracket's name (in any letter case), edit
// its phase or point list, Return: the list closes with its edits held, and the model
// list's Return saves both models; its Cancel puts every file back.
struct TakenName {
    const char* name;
    bool phase_list;  // else the point list, opened and returned unchanged
    bool model_list_returns;
};

class a_way_out_renamed : public ::testing::TestWithParam<TakenName> {};

TEST_P(a_way_out_renamed, ANewModelWithARenamedOnesOldNameIsHeldUntilTheModelListSaves) {
    drawn::useOffscreenDisplay();
    SampleFolder sample;
    const std::map<std::string, std::string> shipped = sample.files();
    const TakenName row = GetParam();
    const QString name = row.name;

    drawn::Person person;
    person
        .at(IDD_MODEL_LIST,
            [](QWidget& w) {
                drawn::clickRow(w, ID_LIST, "Bracket");
                alt(w, Qt::Key_M);
            })
        .at(IDD_MODIFY_MODEL, [](QWidget& w) {
            keys(w, "Gear");
            press(w, Qt::Key_Return);
        });
    addModel(person, name, "50");
    if (row.phase_list) {
        renamePhaseAndReturn(person, name, "New");
    } else {
        person
            .at(IDD_MODEL_LIST,
                [name](QWidget& w) {
                    drawn::clickRow(w, ID_LIST, name);
                    alt(w, Qt::Key_O);
                })
            .at(IDD_POINT_LIST, [](QWidget& w) { drawn::click(w, ID_OK); });
    }
    person.atMessageBox(heldText(sample, row.name, "the model 'Gear' (renamed from 'Bracket')"),
                        pressReturnInBox);
    if (row.model_list_returns) {
        person.at(IDD_MODEL_LIST, [](QWidget& w) { press(w, Qt::Key_Return); });
        for (const std::string empty : {"DefaultScan", "Calibration", "ShinyBlack", row.name}) {
            person.atMessageBox("Model '" + empty + "' has no points.", pressReturnInBox);
        }
    } else {
        person.at(IDD_MODEL_LIST, [](QWidget& w) { press(w, Qt::Key_Escape); });
    }
    person.start();
    const ConfigRun run = run_configuration(sample.root);
    EXPECT_EQ(person.left(), 0u);
    EXPECT_EQ(run.errors, std::vector<std::string>{});

    if (!row.model_list_returns) {
        EXPECT_EQ(sample.files(), shipped);
        EXPECT_EQ(loadedAgain(sample.root), SAMPLE_MODELS_LISTED);
        return;
    }
    const std::map<std::string, std::string> files = sample.files();
    ASSERT_EQ(files.count("Bracket.mod.bak"), 1u);  // the file the new model took
    EXPECT_EQ(files.at("Bracket.mod.bak"), shipped.at("Bracket.mod"));
    ASSERT_EQ(files.count("Gear.mod"), 1u);
    EXPECT_EQ(files.at("Gear.mod"), shipped.at("Bracket.mod"));  // Bracket's phase and points
    ASSERT_EQ(files.count("Bracket.mod"), 1u);                   // the new model's
    EXPECT_EQ(files.at("Bracket.mod").find("\t3\t"), std::string::npos) << files.at("Bracket.mod");
    EXPECT_NE(files.at("Bracket.mod").find(row.phase_list ? "0\tNew" : "0\tPhase0"),
              std::string::npos)
        << files.at("Bracket.mod");
    std::vector<ModelSummary> loaded = loadedAgain(sample.root);
    ASSERT_EQ(loaded.size(), 5u);
    std::vector<std::string> names;
    for (const ModelSummary& model : loaded) {
        names.push_back(model.name);
        if (model.name == "Gear") {
            EXPECT_EQ(model.points, 3);
        } else if (model.name == "Bracket" || model.name == "bracket") {
            EXPECT_EQ(model.points, 0);
            EXPECT_EQ(model.phases, 1);
        }
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "Gear"), names.end());
}

INSTANTIATE_TEST_SUITE_P(takenNames, a_way_out_renamed,
                         ::testing::Values(TakenName{"Bracket", true, true},
                                           TakenName{"bracket", false, true},
                                           TakenName{"Bracket", true, false}));

// With Foo.mod.bak a folder, the file of a deleted model Foo cannot be set aside: the
// model list's Return says so and why, the list stays open with the edits, and Cancel
// leaves all the same, naming the file it could not put back and where it is.
TEST(a_way_out, CancelLeavesWhenAFileCannotBeSetAsideAndSaysWhereItIs) {
    drawn::useOffscreenDisplay();
    SampleFolder sample;
    fs::create_directory(sample.config / "Foo.mod.bak");

    drawn::Person person;
    addModel(person, "Foo", "60");
    person
        .at(IDD_MODEL_LIST,
            [](QWidget& w) {
                drawn::clickRow(w, ID_LIST, "Foo");
                alt(w, Qt::Key_P);
            })
        .at(IDD_PHASE_LIST, [](QWidget& w) { drawn::click(w, ID_OK); })  // writes Foo.mod
        .at(IDD_MODEL_LIST, [](QWidget& w) {
            drawn::clickRow(w, ID_LIST, "Foo");
            alt(w, Qt::Key_D);
        });
    person.atMessageBox("Delete 'Foo'?", pressReturnInBox);
    person.at(IDD_MODEL_LIST, [](QWidget& w) { press(w, Qt::Key_Return); });
    const std::string why = "Unable to rename file " + sample.path("Foo.mod") +
                            "\nDestination file for rename " + sample.path("Foo.mod.bak");
    person.atMessageBox("The files of these deleted models could not be set aside:\n" +
                            sample.path("Foo.mod") + "\n" + why +
                            "\nNothing was saved; your changes are kept.",
                        pressReturnInBox);
    person.at(IDD_MODEL_LIST, [](QWidget& w) { press(w, Qt::Key_Escape); });
    person.atMessageBox(
        "Cancel could not put these files back as they were: each stays where it is, with "
        "what a phase or point list saved, and the next start reads it:\n" +
            sample.path("Foo.mod") + "\n" + why,
        pressReturnInBox);
    person.start();
    const ConfigRun run = run_configuration(sample.root);
    EXPECT_EQ(person.left(), 0u);
    EXPECT_EQ(run.after, SAMPLE_MODELS_LISTED);  // the table as it was

    EXPECT_TRUE(fs::is_regular_file(sample.config / "Foo.mod"));
    const std::vector<ModelSummary> loaded = loadedAgain(sample.root);
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(loaded.back().name, "Foo");
}

// The name rule counts the bytes of the name: 101 "é" are 202, and the message says so.
TEST(a_way_out, ANameTooLongInBytesIsRefusedInBytes) {
    drawn::useOffscreenDisplay();
    SampleFolder sample;
    const std::map<std::string, std::string> shipped = sample.files();
    const QString accented(101, QChar(0x00e9));

    drawn::Person person;
    addModel(person, accented, "50");
    person.atMessageBox(
        "Invalid model name\nA model name has at most 200 bytes; this one has 202 (a letter "
        "outside A to Z takes 2 or more).",
        pressReturnInBox);
    person
        .at(IDD_ADD_MODEL,
            [accented](QWidget& w) {
                EXPECT_EQ(fieldText(w, ID_MODEL_NAME), accented.toStdString());
                press(w, Qt::Key_Escape);
            })
        .at(IDD_MODEL_LIST, [](QWidget& w) { press(w, Qt::Key_Escape); });
    person.start();
    const ConfigRun run = run_configuration(sample.root);
    EXPECT_EQ(person.left(), 0u);
    EXPECT_EQ(sample.files(), shipped);
}

// Add Point without a sensor, where the database knows none: the box says the text of
// the point dialog alone.
TEST(a_way_out, APointWithoutASensorIsRefusedWithThePointDialogsText) {
    drawn::useOffscreenDisplay();
    SampleFolder sample;
    fs::remove(sample.config / "Bracket.mod");  // the only model whose points name a sensor

    drawn::Person person;
    addModel(person, "Probe", "50");
    person
        .at(IDD_MODEL_LIST,
            [](QWidget& w) {
                drawn::clickRow(w, ID_LIST, "Probe");
                alt(w, Qt::Key_O);
            })
        .at(IDD_POINT_LIST, [](QWidget& w) { alt(w, Qt::Key_A); })
        .at(IDD_ADD_POINT, [](QWidget& w) {
            keys(w, "P1");
            press(w, Qt::Key_Tab);
            keys(w, "1");
            press(w, Qt::Key_Return);
        });
    person.atMessageBox("Point must contain at least one sensor", pressReturnInBox);
    person.at(IDD_ADD_POINT, [](QWidget& w) { press(w, Qt::Key_Escape); })
        .at(IDD_POINT_LIST, [](QWidget& w) { press(w, Qt::Key_Escape); })
        .at(IDD_MODEL_LIST, [](QWidget& w) { press(w, Qt::Key_Escape); });
    person.start();
    run_configuration(sample.root);
    EXPECT_EQ(person.left(), 0u);
}

// The model list's upper row of buttons ends where the lower row and the list's frame
// end.
TEST(a_way_out, TheModelListsUpperButtonsReachTheRightEdge) {
    drawn::useOffscreenDisplay();
    SampleFolder sample;
    int upper = 0;
    int lower = 0;
    drawn::Person person;
    person.at(IDD_MODEL_LIST, [&](QWidget& w) {
        upper = drawn::control(w, ID_PHASE).geometry().right();
        lower = drawn::control(w, ID_OK).geometry().right();
        press(w, Qt::Key_Escape);
    });
    person.start();
    run_configuration(sample.root);
    EXPECT_EQ(person.left(), 0u);
    EXPECT_GT(lower, 0);
    EXPECT_NEAR(upper, lower, 2);
}

}  // namespace

namespace {

// A message box has the program's name as its title, and is wide enough for it in a
// window manager's title bar beside the bar's icon and its three buttons (each about
// as wide as the bar is high), so that the name shows whole.
TEST(a_way_out, AMessageBoxIsWideEnoughForItsTitle) {
    drawn::useOffscreenDisplay();
    SampleFolder sample;
    QString title;
    int width = 0;
    int needed = 0;
    drawn::Person person;
    person.at(IDD_MODEL_LIST, [](QWidget& w) { alt(w, Qt::Key_C); });  // Copy without a row
    person.atMessageBox("No item selected", [&](QMessageBox& box) {
        title = box.windowTitle();
        width = box.width();
        QFont bold = box.font();
        bold.setBold(true);
        const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
        needed = QFontMetrics(bold).horizontalAdvance(title) + 4 * bar;
        pressReturnInBox(box);
    });
    person.at(IDD_MODEL_LIST, [](QWidget& w) { press(w, Qt::Key_Escape); });
    person.start();
    run_configuration(sample.root);
    EXPECT_EQ(person.left(), 0u);
    EXPECT_EQ(title.toStdString(), QCoreApplication::applicationName().toStdString());
    EXPECT_GE(width, needed) << title.toStdString();
}

}  // namespace
