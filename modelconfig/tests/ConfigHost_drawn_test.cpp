// The host's configuration run with the dialogs drawn offscreen and used through Qt
// Test's simulated input: the sample model folder edited end to end, then loaded again
// by a new host.
#include "ConfigHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QLineEdit>
#include <QTableWidget>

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

int rows(QWidget& window) {
    auto* table = qobject_cast<QTableWidget*>(&drawn::control(window, ID_LIST));
    return table != nullptr ? table->rowCount() : -1;
}

// A point added in the drawn dialogs gets the sensor named for the run: the sensor list
// offers it, and the point's file keeps it.
TEST(run_configuration, APointGetsTheSensorNamedForTheRun) {
    drawn::useOffscreenDisplay();
    korvtest::TemporaryDirectory folder;
    const fs::path config = fs::path(folder.path()) / "config";
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);

    drawn::Person person;
    person
        .at(IDD_MODEL_LIST,
            [](QWidget& w) {
                drawn::clickRow(w, ID_LIST, "Bracket");
                drawn::click(w, ID_POINT);
            })
        .at(IDD_POINT_LIST, [](QWidget& w) { drawn::click(w, ID_ADD); })
        .at(IDD_ADD_POINT,
            [](QWidget& w) {
                drawn::type(w, ID_POINT_NAME, "Probe");
                drawn::type(w, ID_POINT_NUMBER, "9");
                drawn::click(w, ID_SENSOR_LIST_BUTTON);
            })
        .at(IDD_SENSOR_LIST,
            [](QWidget& w) {
                auto* choice = qobject_cast<QComboBox*>(&drawn::control(w, ID_SENSOR_CHOICE));
                ASSERT_NE(choice, nullptr);
                ASSERT_EQ(choice->count(), 1);  // the database knows one sensor
                EXPECT_EQ(choice->itemText(0).toStdString(), "7");
                drawn::click(w, ID_ADD);
                drawn::click(w, ID_OK);
            })
        .at(IDD_ADD_POINT,
            [](QWidget& w) {
                EXPECT_EQ(qobject_cast<QLineEdit*>(&drawn::control(w, ID_SENSOR_COUNT))
                              ->text()
                              .toStdString(),
                          "1");
                drawn::click(w, ID_OK);
            })
        .at(IDD_POINT_LIST, [](QWidget& w) { drawn::click(w, ID_OK); })  // Return: saved
        .at(IDD_MODEL_LIST, [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    person.start();
    const ConfigRun run = run_configuration(folder.path() + "/", {"7"});
    EXPECT_EQ(person.left(), 0u);

    EXPECT_EQ(run.sensors.id, "7");
    EXPECT_TRUE(run.sensors.named);
    EXPECT_EQ(run.sensors.others, std::vector<std::string>{"1"});  // what Bracket's points use
    EXPECT_TRUE(run.shown);
    EXPECT_EQ(run.errors, std::vector<std::string>{});
    // The point list's Return wrote Bracket's file; the model list's Cancel writes nothing.
    const std::string bracket = korvtest::readFile((config / "Bracket.mod").string());
    EXPECT_NE(bracket.find("9\tProbe"), std::string::npos) << bracket;
    EXPECT_NE(bracket.find("\r\n7\t-3\t-3\t"), std::string::npos) << bracket;
}

// The sample Bracket as shipped is a model the dialogs can edit: its phase opens in
// Modify Phase and Return takes it unchanged, and the phase list's Return writes the
// file back byte for byte.
TEST(run_configuration, TheSamplePhaseTakesModifyPhaseUnchanged) {
    drawn::useOffscreenDisplay();
    korvtest::TemporaryDirectory folder;
    const fs::path config = fs::path(folder.path()) / "config";
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);
    const std::map<std::string, std::string> shipped = korvtest::folderFiles(config);

    drawn::Person person;
    person
        .at(IDD_MODEL_LIST,
            [](QWidget& w) {
                // Back in front once the point list closed: the person clicks into it
                // first, so that its activation cannot come after the phase list opened.
                w.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
                drawn::clickRow(w, ID_LIST, "Bracket");
                drawn::click(w, ID_PHASE);
            })
        .at(IDD_PHASE_LIST,
            [](QWidget& w) {
                drawn::clickRow(w, ID_LIST, "Inspect");
                drawn::click(w, ID_MODIFY);
            })
        .at(IDD_MODIFY_PHASE,
            [](QWidget& w) {
                EXPECT_EQ(qobject_cast<QLineEdit*>(&drawn::control(w, ID_PHASE_NUMBER))
                              ->text()
                              .toStdString(),
                          "0");
                QTest::keyClick(&w, Qt::Key_Return);  // OK, nothing changed
            })
        .at(IDD_PHASE_LIST, [](QWidget& w) { drawn::click(w, ID_OK); })  // Return: saved
        .at(IDD_MODEL_LIST, [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    person.start();  // a message box ("Phase number in use ...") has no step: it fails
    const ConfigRun run = run_configuration(folder.path() + "/");
    EXPECT_EQ(person.left(), 0u);
    EXPECT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(korvtest::folderFiles(config), shipped);
}

// The control of the window that has the keyboard focus, by its id, once the window
// has it; 0 when it never comes.
int focusedId(QWidget& window) {
    QWidget* focus = drawn::focusIn(window);
    return focus != nullptr ? focus->objectName().toInt() : 0;
}

// The stops that Tab alone reaches from the focus the dialog opens with, until it is
// back there (at most 30).
std::vector<int> tabWalk(QWidget& window) {
    const int first = focusedId(window);
    std::vector<int> stops;
    for (int k = 0; k < 30 && first != 0; ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.push_back(focusedId(window));
        if (stops.back() == first) {
            break;
        }
    }
    return stops;
}

// Every column of the list shows, without a horizontal scroll bar.
void expectAllColumnsShown(QWidget& window) {
    auto* table = qobject_cast<QTableWidget*>(&drawn::control(window, ID_LIST));
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->columnCount(), 0);
    const int last = table->columnCount() - 1;
    const QHeaderView* header = table->horizontalHeader();
    EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last),
              table->viewport()->width())
        << window.windowTitle().toStdString();
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible()) << window.windowTitle().toStdString();
    EXPECT_TRUE(window.rect().contains(table->geometry())) << window.windowTitle().toStdString();
    for (int k = 0; k <= last; ++k) {  // and each heading whole
        const QString heading = table->horizontalHeaderItem(k)->text();
        EXPECT_GE(header->sectionSize(k), header->fontMetrics().horizontalAdvance(heading))
            << heading.toStdString();
    }
}

// Each button that has a mnemonic ("&") draws its underline: the button looks other than
// a twin of the same size and font whose text lacks it. Drawn without the focus, which
// goes back where it was.
void expectMnemonicsShown(QWidget& window) {
    QWidget* focus = window.focusWidget();
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        const QString text = button->text();
        if (!text.contains('&')) {
            continue;
        }
        QPushButton twin(QString(text).remove('&'), &window);
        twin.setGeometry(button->geometry());
        twin.setEnabled(button->isEnabled());
        twin.setDefault(button->isDefault());
        twin.show();
        button->clearFocus();
        EXPECT_NE(button->grab().toImage(), twin.grab().toImage()) << text.toStdString();
    }
    if (focus != nullptr) {
        focus->setFocus(Qt::OtherFocusReason);
    }
}

// A keyboard user: Tab moves from control to control and back to the first, each list
// is one stop and a read-only field none; each list shows all its columns at its
// opening size, and each button's mnemonic shows.
TEST(run_configuration, TheKeysReachEveryControlAndEachListShowsAllItsColumns) {
    drawn::useOffscreenDisplay();
    korvtest::TemporaryDirectory folder;
    const fs::path config = fs::path(folder.path()) / "config";
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);
    std::map<UINT, std::vector<int>> walks;

    drawn::Person person;
    person
        .at(IDD_MODEL_LIST,
            [&](QWidget& w) {
                focusedId(w);  // shown, active and focused
                expectAllColumnsShown(w);
                expectMnemonicsShown(w);
                walks[IDD_MODEL_LIST] = tabWalk(w);
                drawn::clickRow(w, ID_LIST, "Bracket");
                drawn::click(w, ID_POINT);
            })
        .at(IDD_POINT_LIST,
            [&](QWidget& w) {
                focusedId(w);  // shown, active and focused
                expectAllColumnsShown(w);
                expectMnemonicsShown(w);
                walks[IDD_POINT_LIST] = tabWalk(w);
                drawn::click(w, ID_ADD);
            })
        .at(IDD_ADD_POINT,
            [&](QWidget& w) {
                focusedId(w);
                expectMnemonicsShown(w);
                walks[IDD_ADD_POINT] = tabWalk(w);
                QTest::keyClick(&w, Qt::Key_Escape);
            })
        .at(IDD_POINT_LIST, [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); })
        .at(IDD_MODEL_LIST,
            [](QWidget& w) {
                // Back in front once the point list closed: the person clicks into it
                // first, so that its activation cannot come after the phase list opened.
                w.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
                drawn::clickRow(w, ID_LIST, "Bracket");
                drawn::click(w, ID_PHASE);
            })
        .at(IDD_PHASE_LIST,
            [&](QWidget& w) {
                focusedId(w);  // shown, active and focused
                expectAllColumnsShown(w);
                expectMnemonicsShown(w);
                walks[IDD_PHASE_LIST] = tabWalk(w);
                drawn::clickRow(w, ID_LIST, "Inspect");
                drawn::click(w, ID_PHASE);  // Point Map ...
            })
        .at(IDD_POINT_MAP,
            [&](QWidget& w) {
                focusedId(w);  // shown, active and focused
                expectAllColumnsShown(w);
                expectMnemonicsShown(w);
                walks[IDD_POINT_MAP] = tabWalk(w);
                QTest::keyClick(&w, Qt::Key_Escape);
            })
        .at(IDD_PHASE_LIST, [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); })
        .at(IDD_MODEL_LIST, [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    person.start();
    const ConfigRun run = run_configuration(folder.path() + "/");
    EXPECT_EQ(person.left(), 0u);

    // From the opening focus (Add, or the name) through every enabled control in the
    // template's order, the list last, and back.
    EXPECT_EQ(walks[IDD_MODEL_LIST],
              (std::vector<int>{ID_COPY, ID_MODIFY, ID_DELETE, ID_POINT, ID_PHASE, ID_APPLY,
                                ID_CANCEL, ID_OK, ID_LIST, ID_ADD}));
    EXPECT_EQ(walks[IDD_POINT_LIST], (std::vector<int>{ID_COPY, ID_MODIFY, ID_DELETE, ID_APPLY,
                                                       ID_CANCEL, ID_OK, ID_LIST, ID_ADD}));
    // The sample's one phase: Delete is disabled.
    EXPECT_EQ(walks[IDD_PHASE_LIST], (std::vector<int>{ID_COPY, ID_MODIFY, ID_PHASE, ID_APPLY,
                                                       ID_CANCEL, ID_OK, ID_LIST, ID_ADD}));
    // An FMS model: Up and Down are disabled.
    EXPECT_EQ(walks[IDD_POINT_MAP], (std::vector<int>{ID_MAP_DELETE, ID_APPLY, ID_CANCEL, ID_OK,
                                                      ID_LIST, ID_MAP_ADD}));
    // The disabled frequency, the "1" of the density and the number of sensors are
    // passed over; the column step is where the arrow keys spin it.
    EXPECT_EQ(walks[IDD_ADD_POINT],
              (std::vector<int>{ID_POINT_NUMBER, ID_ACQUISITION_MODE, ID_COLUMN_STEP,
                                ID_SENSOR_LIST_BUTTON, ID_DISPLAY_SENSOR, ID_DISPLAY_MODE, ID_OK,
                                ID_CANCEL, ID_POINT_NAME}));
    EXPECT_EQ(run.errors, std::vector<std::string>{});
}

}  // namespace

TEST(run_configuration, AModelAddedInTheDrawnDialogsIsSavedAndLoadsAgain) {
    drawn::useOffscreenDisplay();
    korvtest::TemporaryDirectory folder;
    const fs::path config = fs::path(folder.path()) / "config";
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);
    const std::map<std::string, std::string> shipped = korvtest::folderFiles(config);

    drawn::Person person;
    person
        .at(IDD_MODEL_LIST,
            [](QWidget& w) {
                EXPECT_EQ(rows(w), 4);  // the sample folder's models
                drawn::click(w, ID_ADD);
            })
        .at(IDD_ADD_MODEL,
            [](QWidget& w) {
                drawn::type(w, ID_MODEL_NAME, "Gear");
                drawn::type(w, ID_MODEL_NUMBER, "12");
                drawn::click(w, ID_OK);
            })
        .at(IDD_MODEL_LIST, [](QWidget& w) {
            EXPECT_EQ(rows(w), 5);
            drawn::key(w, ID_LIST, Qt::Key_Return);  // the default button "Return"
        });
    for (const char* empty : {"DefaultScan", "Calibration", "ShinyBlack", "Gear"}) {
        person.atMessageBox(std::string("Model '") + empty + "' has no points.",
                            [](QMessageBox& box) { drawn::answer(box, QMessageBox::Ok); });
    }
    person.start();
    const ConfigRun run = run_configuration(folder.path() + "/");
    EXPECT_EQ(person.left(), 0u);

    EXPECT_EQ(run.initialization, 0);
    EXPECT_TRUE(run.shown);
    EXPECT_EQ(run.before, SAMPLE_MODELS_LISTED);
    std::vector<ModelSummary> added = SAMPLE_MODELS_LISTED;
    added.push_back(ModelSummary{12, "Gear", 1, 0});  // Add gives the model its phase
    EXPECT_EQ(run.after, added);
    EXPECT_EQ(run.task_result, 0u);
    EXPECT_EQ(run.errors, std::vector<std::string>{});

    // The new model has its file and its line in the index; every other model file is
    // written back as it was.
    const std::map<std::string, std::string> files = korvtest::folderFiles(config);
    EXPECT_EQ(files.count("Gear.mod"), 1u);
    ASSERT_EQ(files.count("models.dat"), 1u);
    EXPECT_NE(files.at("models.dat").find("12\tGear"), std::string::npos) << files.at("models.dat");
    for (const auto& [name, bytes] : shipped) {
        if (name != "models.dat") {
            EXPECT_EQ(files.at(name), bytes) << name;
        }
    }

    // A new host, as the next run of the program, loads the edited folder. The
    // initialisation numbers the models it finds beyond the built-in ones anew.
    ConfigHost host(folder.path() + "/");
    ASSERT_EQ(host.send(DB_INITIALIZE), 0);
    const std::vector<ModelSummary> loaded = list_models(host);
    EXPECT_EQ(host.terminate(), 0u);
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_EQ(std::vector<ModelSummary>(loaded.begin(), loaded.begin() + 4), SAMPLE_MODELS_LISTED);
    EXPECT_EQ(loaded[4].name, "Gear");
    EXPECT_EQ(loaded[4].phases, 1);
    EXPECT_EQ(loaded[4].points, 0);
}
