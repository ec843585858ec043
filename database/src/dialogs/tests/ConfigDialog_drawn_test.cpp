// The configuration run drawn and used as a person uses it: Qt Test's simulated mouse
// and keys on the widgets, offscreen.
#include "ConfigDialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include <cstring>
#include <string>

#include "ConfigFixture.h"
#include "DrawnPerson.h"

namespace {

using dbtest::ConfigTest;

// Fixture whose dialogs are drawn offscreen and driven by a drawn::Person, with one sensor on
// offer.
class DrawnConfigTest : public ConfigTest {
  protected:
    // The offscreen display is chosen before any dialog is shown, and the single sensor entry
    // "LMI-1" is the one the sensor list's Add offers, as addPoint checks.
    DrawnConfigTest() {
        drawn::useOffscreenDisplay();
        copy_string(sensor_info.name, "LMI-1");
        sensor_info_count = 1;
    }

    // A point through the point list's Add: name, number, acquisition mode, and the
    // sensor through its sensor list.
    static void addPoint(drawn::Person& person, const char* name, const char* number,
                         const char* mode) {
        // Queues four steps in order: point list, add point, sensor list, and add point again. The
        // Person runs each step when a dialog of that template appears, so a different order of
        // dialogs would not match these steps. The name, number and mode pointers are captured by
        // copy because the steps run after addPoint returns, and the callers pass literals.
        person.at(IDD_POINT_LIST, [](QWidget& w) { drawn::click(w, ID_ADD); })
            .at(IDD_ADD_POINT,
                [=](QWidget& w) {
                    drawn::type(w, ID_POINT_NAME, name);
                    drawn::type(w, ID_POINT_NUMBER, number);
                    drawn::pick(w, ID_ACQUISITION_MODE, mode);
                    drawn::click(w, ID_SENSOR_LIST_BUTTON);
                })
            .at(IDD_SENSOR_LIST,
                [](QWidget& w) {
                    drawn::click(w, ID_ADD);  // the sensor the box offers
                    auto* list = qobject_cast<QListWidget*>(&drawn::control(w, ID_SENSOR_LIST));
                    ASSERT_NE(list, nullptr);
                    ASSERT_EQ(list->count(), 1);  // shown at once
                    EXPECT_EQ(list->item(0)->text().toStdString(), "LMI-1");
                    drawn::click(w, ID_OK);
                })
            .at(IDD_ADD_POINT, [](QWidget& w) {
                // Back in the add-point dialog after the sensor list's OK, the count field shows
                // the one sensor chosen.
                auto* count = qobject_cast<QLineEdit*>(&drawn::control(w, ID_SENSOR_COUNT));
                ASSERT_NE(count, nullptr);
                EXPECT_EQ(count->text().toStdString(), "1");
                drawn::key(w, ID_POINT_NAME, Qt::Key_Return);  // the default button: OK
            });
    }

    // The text in the column of the row whose first column reads name.
    static std::string cell(QWidget& window, const char* name, int column) {
        // Takes the row of the first exact match from findItems. It returns "(none)" when the
        // table is missing or the name is not found.
        auto* table = qobject_cast<QTableWidget*>(&drawn::control(window, ID_LIST));
        const QList<QTableWidgetItem*> found =
            table != nullptr ? table->findItems(name, Qt::MatchExactly) : QList<QTableWidgetItem*>();
        return found.isEmpty() ? "(none)" : cell(window, found.front()->row(), column);
    }

    // Returns "(none)" for a missing table or a missing item, which includes a row past the end.
    // The check after the map delete relies on that.
    static std::string cell(QWidget& window, int row, int column) {
        auto* table = qobject_cast<QTableWidget*>(&drawn::control(window, ID_LIST));
        QTableWidgetItem* item = table != nullptr ? table->item(row, column) : nullptr;
        return item != nullptr ? item->text().toStdString() : "(none)";
    }
};

// Every step is queued first, and then run_config_dialog runs the dialogs while the Person acts at
// each one in turn.
TEST_F(DrawnConfigTest, WholeConfigurationByMouseAndKeysWritesTheModelFiles) {
    loadConfig();
    drawn::Person person;
    person.at(IDD_MODEL_LIST, [](QWidget& w) { drawn::click(w, ID_ADD); })
        .at(IDD_ADD_MODEL,
            [](QWidget& w) {
                drawn::type(w, ID_MODEL_NAME, "Gear");
                drawn::type(w, ID_MODEL_NUMBER, "12");
                drawn::click(w, ID_OK);
            })
        .at(IDD_MODEL_LIST,
            [](QWidget& w) {
                // Gear is at row 4 because the four models from loadConfig fill rows 0 to 3.
                EXPECT_EQ(cell(w, 4, 0), "Gear");  // shown at once
                EXPECT_EQ(cell(w, "Gear", 1), "12");
                drawn::clickRow(w, ID_LIST, "Gear");
                drawn::click(w, ID_POINT);
            });
    // P1 gets single 2D and P2 gets single 3D. The mode check in the point list and the saved
    // modes below follow from these.
    addPoint(person, "P1", "1", "SINGLE 2D");
    addPoint(person, "P2", "2", "SINGLE 3D");
    person
        .at(IDD_POINT_LIST,
            [](QWidget& w) {
                EXPECT_EQ(cell(w, 1, 0), "P2");
                // The list shows the mode abbreviated, and column 6 reads "NONE".
                EXPECT_EQ(cell(w, 1, 2), "SNGL 3D");
                EXPECT_EQ(cell(w, 1, 6), "NONE");
                drawn::click(w, ID_OK);  // "Return" saves the model
            })
        .at(IDD_MODEL_LIST,
            [](QWidget& w) {
                EXPECT_EQ(cell(w, "Gear", 5), "2");  // "# Points"
                drawn::clickRow(w, ID_LIST, "Gear");
                drawn::click(w, ID_PHASE);
            })
        .at(IDD_PHASE_LIST,  // Add made the model's phase "Phase0"
            [](QWidget& w) { drawn::clickRow(w, ID_LIST, "Phase0", true); })
        .at(IDD_MODIFY_PHASE,
            [](QWidget& w) {
                // The phase is renamed, so the next phase-list step selects it as "Run".
                drawn::type(w, ID_PHASE_NAME, "Run");
                drawn::click(w, ID_OK);
            })
        .at(IDD_PHASE_LIST,
            [](QWidget& w) {
                drawn::clickRow(w, ID_LIST, "Run");
                drawn::click(w, ID_PHASE);  // "&Point Map ..."
            })
        .at(IDD_POINT_MAP,  // the points added are in the map
            [](QWidget& w) {
                EXPECT_EQ(cell(w, 0, 0), "P1");
                EXPECT_EQ(cell(w, 1, 0), "P2");
                drawn::clickRow(w, ID_LIST, "P1");
                // Map down moves the selected P1 from row 0 to row 1, as the next two checks show.
                drawn::click(w, ID_MAP_DOWN);
                EXPECT_EQ(cell(w, 0, 0), "P2");
                EXPECT_EQ(cell(w, 1, 0), "P1");
                drawn::clickRow(w, ID_LIST, "P2");
                // The delete asks first, and the atMessageBox step that follows matches the box by
                // its text.
                drawn::click(w, ID_MAP_DELETE);
            })
        .atMessageBox("Delete 'P2'?",
                      [](QMessageBox& box) {
                          EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
                          drawn::answer(box, QMessageBox::Yes);
                      })
        .at(IDD_POINT_MAP,
            [](QWidget& w) {
                EXPECT_EQ(cell(w, 0, 0), "P1");
                // After the delete only one row is left, so row 1 reads "(none)".
                EXPECT_EQ(cell(w, 1, 0), "(none)");
                drawn::click(w, ID_MAP_ADD);
            })
        .at(IDD_ADD_POINT_MAP,
            [](QWidget& w) {
                // The combo entries read "number - name".
                drawn::pick(w, ID_MAP_POINT, "2 - P2");
                drawn::click(w, ID_OK);
            })
        .at(IDD_POINT_MAP,
            [](QWidget& w) {
                EXPECT_EQ(cell(w, 1, 0), "P2");
                drawn::clickRow(w, ID_LIST, "P2");
                // Moving P2 up gives the order P2, P1, which the saved phase's point numbers check
                // below.
                drawn::click(w, ID_MAP_UP);
                EXPECT_EQ(cell(w, 0, 0), "P2");
                EXPECT_EQ(cell(w, 1, 0), "P1");
                drawn::click(w, ID_OK);
            })
        .at(IDD_PHASE_LIST, [](QWidget& w) { drawn::click(w, ID_OK); })
        .at(IDD_MODEL_LIST,
            [](QWidget& w) {
                drawn::click(w, ID_APPLY);
                drawn::clickRow(w, ID_LIST, "Gear", true);  // a double-click modifies
            })
        .at(IDD_MODIFY_MODEL,
            [](QWidget& w) {
                drawn::type(w, ID_MODEL_NUMBER, "13");
                // Return in the number field closes the dialog through its default button.
                drawn::key(w, ID_MODEL_NUMBER, Qt::Key_Return);
            })
        .at(IDD_MODEL_LIST, [](QWidget& w) {
            EXPECT_EQ(cell(w, "Gear", 1), "13");
            drawn::key(w, ID_LIST, Qt::Key_Return);  // the default button "Return"
        });
    // When the model list's Return saves, each of the three built-in models, loaded with no
    // points, gets an information box. One step is queued per model, in this order.
    for (const char* empty : {"DefaultScan", "Calibration", "ShinyBlack"}) {
        person.atMessageBox(std::string("Model '") + empty + "' has no points.",
                            [](QMessageBox& box) {
                                EXPECT_EQ(box.icon(), QMessageBox::Information);
                                drawn::answer(box, QMessageBox::Ok);
                            });
    }
    person.start();
    EXPECT_EQ(run_config_dialog(), 0);
    // Zero left means every queued step and box was used.
    EXPECT_EQ(person.left(), 0u);

    // Five models: the four loaded plus Gear.
    ASSERT_EQ(model_count, 5);
    ASSERT_GE(slotOf("Gear"), 0);
    EXPECT_EQ(model_table[slotOf("Gear")].number, 13);
    const std::string index = readConfig("models.dat");
    // The index line holds the number, a tab and the name followed by padding.
    EXPECT_NE(index.find("13\tGear "), std::string::npos) << index;
    // The model file read back as the next initialisation reads it.
    freeTable();
    // The table is read again from the files, so the checks below see what was written and not
    // what stayed in memory.
    ASSERT_EQ(read_model_index(CONFIG_FOLDER), 0);
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0) << ::testing::PrintToString(texts());
    const int gear = slotOf("Gear");
    ASSERT_GE(gear, 0);
    const ModelRecord& model = model_table[gear];
    ASSERT_EQ(model.number_of_phases, 1);
    EXPECT_STREQ(model.phase.name, "Run");
    ASSERT_EQ(model.phase.number_of_points, 2);
    EXPECT_EQ(model.phase.point_numbers[0], 2);  // P2 moved up
    EXPECT_EQ(model.phase.point_numbers[1], 1);
    ASSERT_EQ(model.number_of_points, 2);
    const struct {
        const char* name;
        std::int32_t number;
        std::int32_t mode;
    } points[] = {{"P1", 1, 0x100}, {"P2", 2, 0x200}};
    for (std::size_t k = 0; k < 2; ++k) {
        const PointRecord& point = model.points[k];
        EXPECT_STREQ(point.name, points[k].name);
        EXPECT_EQ(point.number, points[k].number);
        EXPECT_EQ(point.acquisition_mode, points[k].mode);
        // Each point keeps the one sensor added through the sensor list.
        ASSERT_EQ(point.number_of_sensors, 1);
        EXPECT_STREQ(point.sensors[0].id, "LMI-1");
    }
}

// Adds Gear and renames Bracket to Flange, then cancels. The table must come back unchanged, and
// nothing is written for Gear.
TEST_F(DrawnConfigTest, CancelAfterEditsRestoresTheTable) {
    loadConfig();
    // A copy of Bracket's record taken before any edit, compared byte for byte after Cancel.
    ModelRecord bracket = model_table[slotOf("Bracket")];
    drawn::Person person;
    person.at(IDD_MODEL_LIST, [](QWidget& w) { drawn::click(w, ID_ADD); })
        .at(IDD_ADD_MODEL,
            [](QWidget& w) {
                drawn::type(w, ID_MODEL_NAME, "Gear");
                drawn::type(w, ID_MODEL_NUMBER, "12");
                drawn::click(w, ID_OK);
            })
        .at(IDD_MODEL_LIST, [](QWidget& w) { drawn::clickRow(w, ID_LIST, "Bracket", true); })
        .at(IDD_MODIFY_MODEL,
            [](QWidget& w) {
                drawn::type(w, ID_MODEL_NAME, "Flange");
                drawn::click(w, ID_OK);
            })
        .at(IDD_MODEL_LIST, [](QWidget& w) {
            auto* table = qobject_cast<QTableWidget*>(&drawn::control(w, ID_LIST));
            ASSERT_NE(table, nullptr);
            // Both edits are visible before Cancel: five rows and a Flange row.
            EXPECT_EQ(table->rowCount(), 5);
            EXPECT_FALSE(table->findItems("Flange", Qt::MatchExactly).isEmpty());
            // Escape sent to the model list's window acts as its Cancel.
            QTest::keyClick(&w, Qt::Key_Escape);  // Cancel
        });
    person.start();
    EXPECT_EQ(run_config_dialog(), 0);
    EXPECT_EQ(person.left(), 0u);
    // Cancel leaves the four loaded models and drops Gear.
    ASSERT_EQ(model_count, 4);
    EXPECT_EQ(slotOf("Gear"), -1);
    ASSERT_GE(slotOf("Bracket"), 0);
    EXPECT_EQ(std::memcmp(&model_table[slotOf("Bracket")], &bracket, sizeof bracket), 0);
    // No Gear.mod exists, because nothing was saved.
    EXPECT_FALSE(cellhost::fileExists(path(CONFIG_FOLDER, "Gear.mod")));
}

}  // namespace
