/*
 * Tests the point list dialog, opened from the model list's Point button, mostly for Bracket in
 * slot 3, which loads with points P10 and P20 and a phase map of 20, 10. The fixture sets Bracket
 * to FMS and makes sensor 12 known. addPoint drives the add dialog and its sensor list, and map()
 * reads the phase map back from model_table. The tests follow how Add, Copy, Modify and Delete
 * change both the point slots and the map. They check that Cancel of the point list or of Modify
 * Point restores what was there, and that Return or Apply writes Bracket.mod so a fresh read gives
 * the same points.
 */
#include "CPointDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "DialogFixture.h"
#include "PointDialogs.h"

namespace {

using namespace mfctest;
using dbtest::Texts;

class PointListTest : public dbtest::DialogTest {
  protected:
    PointListTest() {
        loadConfig();
        model_table[3].control_mode = FMS;
        knowSensor("12");
        update_sensor_info_count();
    }

    static void openPoints(int slot = 3) {
        clickRow(ID_LIST, slot);
        click(ID_POINT);
        expectDialog(IDD_POINT_LIST);
    }
    // Adds a single-frame point with the configured sensor in the add dialog.
    static void addPoint(const char* name, const char* number) {
        click(ID_ADD);
        expectDialog(IDD_ADD_POINT);
        setText(ID_POINT_NAME, name);
        setText(ID_POINT_NUMBER, number);
        click(ID_SENSOR_LIST_BUTTON);
        expectDialog(IDD_SENSOR_LIST);
        click(ID_ADD);
        click(ID_OK);
        click(ID_OK);
    }
    // Returns only the first number_of_points entries of the map.
    static std::vector<std::int32_t> map() {
        const PhaseInfo& phase = model_table[3].phase;
        return std::vector<std::int32_t>(phase.point_numbers,
                                         phase.point_numbers + phase.number_of_points);
    }
};

}  // namespace

TEST_F(PointListTest, ListsThePointsOfTheModel) {
    openPoints();
    check([](DialogView& view) {
        EXPECT_EQ(view.title(), "ZRN Point Configuration");
        EXPECT_EQ(view.text(ID_MODEL_GROUP), "Model #3 - 'Bracket'");
        EXPECT_EQ(view.columns(ID_LIST),
                  Texts({"Name", "Number", "Acq. Mode", "Scan Freq.", "Point Dens.", "# Sensors",
                         "Display Sensor", "Display Mode"}));
        const auto rows = view.rows(ID_LIST);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0],
                  Texts({"P10", "10", "CONT 3D", "10 Hz", "1 / 4 COL", "1", "12", "PROC"}));
        EXPECT_EQ(rows[1],
                  Texts({"P20", "20", "SNGL 2D", "N/A", "1 / 1 COL", "1", "NONE", "NONE"}));
    });
    // Double-clicking a row opens nothing, so only the model list and the point list ran.
    doubleClickRow(ID_LIST, 0);  // nothing here
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
    EXPECT_EQ(dialogsRun().size(), 2u);
}

TEST_F(PointListTest, AddJoinsThePhaseAndReturnSavesTheModel) {
    openPoints();
    addPoint("P30", "30");
    check([](DialogView& view) {
        const auto rows = view.rows(ID_LIST);
        ASSERT_EQ(rows.size(), 3u);
        // The new point takes the next row, the first row gets the selection, and 30 goes to the
        // end of the phase map.
        EXPECT_EQ(rows[2],
                  Texts({"P30", "30", "SNGL 2D", "N/A", "1 / 1 COL", "1", "NONE", "NONE"}));
        EXPECT_EQ(view.selectedRows(ID_LIST), std::vector<int>({0}));
    });
    click(ID_OK);
    click(ID_CANCEL);
    run();
    EXPECT_TRUE(messageTexts().empty());
    // The model list's Cancel keeps what Return saved: memory holds what the file holds,
    // the point, its sensor and its place in the phase.
    EXPECT_EQ(model_table[3].number_of_points, 3);
    EXPECT_EQ(map(), std::vector<std::int32_t>({20, 10, 30}));
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
    const ModelRecord& model = model_table[3];
    ASSERT_EQ(model.number_of_points, 3);
    const PointRecord& point = model.points[2];
    EXPECT_STREQ(point.name, "P30");
    EXPECT_EQ(point.rate_code, 2);  // single-frame
    EXPECT_EQ(point.number_of_sensors, 1);
    EXPECT_STREQ(point.sensors[0].id, "12");
    EXPECT_EQ(point.sensors[0].algorithm_type, 0x1000);
    EXPECT_EQ(map(), std::vector<std::int32_t>({20, 10, 30}));
}

// Cancel of the add dialog frees slot 2 again: its name becomes the free mark, its number
// NONE_OR_ALL and it has no sensors.
TEST_F(PointListTest, CancelledAddFreesTheSlot) {
    openPoints();
    click(ID_ADD);
    click(ID_SENSOR_LIST_BUTTON);
    click(ID_ADD);
    click(ID_OK);
    click(ID_CANCEL);
    check([](DialogView& view) {
        EXPECT_EQ(view.rows(ID_LIST).size(), 2u);
        EXPECT_TRUE(view.selectedRows(ID_LIST).empty());
        const PointRecord& slot = model_table[3].points[2];
        EXPECT_STREQ(slot.name, "INVALID");
        EXPECT_EQ(slot.number, NONE_OR_ALL);
        EXPECT_EQ(slot.number_of_sensors, 0);
    });
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
}

// Worked example: P10_1 is taken, so the copy of P10 is P10_2. Numbers 10 and 20 are in use and 0
// is free, so the copy is numbered 0, and 0 is added to the end of the map.
TEST_F(PointListTest, CopyTakesTheLowestFreeNumberAndJoinsThePhase) {
    copy_string(model_table[3].points[1].name, "P10_1");
    openPoints();
    clickRow(ID_LIST, 0);
    click(ID_COPY);
    check([](DialogView& view) {
        const auto rows = view.rows(ID_LIST);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[2][0], "P10_2");
        EXPECT_EQ(rows[2][1], "0");
        EXPECT_EQ(view.selectedRows(ID_LIST), std::vector<int>({2}));
        EXPECT_EQ(map(), std::vector<std::int32_t>({20, 10, 0}));
    });
    click(ID_CANCEL);  // takes the copy and its map entry away
    check([](DialogView&) {
        EXPECT_EQ(model_table[3].number_of_points, 2);
        EXPECT_STREQ(model_table[3].points[2].name, "INVALID");
        EXPECT_EQ(map(), std::vector<std::int32_t>({20, 10}));
    });
    click(ID_CANCEL);
    run();
}

// Only P10's copy is refused. The copy of single-frame P20 goes through without a message.
TEST_F(PointListTest, CopyOfAContinuousPointInACycleModelIsRefused) {
    model_table[3].control_mode = CYCLE;
    openPoints();
    clickRow(ID_LIST, 0);  // P10, continuous
    click(ID_COPY);
    clickRow(ID_LIST, 1);  // P20, single-frame
    click(ID_COPY);
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
    EXPECT_EQ(messageTexts(), Texts({"Unable to copy point.\nModels in cycle mode cannot contain\n"
                                     "more than 1 continuous point."}));
    EXPECT_EQ(messageBoxes().at(0).type, MB_ICONINFORMATION | MB_OK);
}

// The map holds 20 and 10, then 1002 to 1510, which makes 511 entries. The add puts the point in
// its slot but leaves the map at 511 entries and says so.
TEST_F(PointListTest, AFullPointMapKeepsItsEntriesButThePointIsAdded) {
    PhaseInfo& phase = model_table[3].phase;
    phase.number_of_points = 511;
    for (int k = 2; k < 511; ++k) {
        phase.point_numbers[k] = 1000 + k;
    }
    openPoints();
    addPoint("P30", "30");
    check([](DialogView& view) {
        EXPECT_EQ(view.rows(ID_LIST).size(), 3u);
        EXPECT_EQ(model_table[3].phase.number_of_points, 511);
    });
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
    EXPECT_EQ(messageTexts(), Texts({"Can't add new point to phase 0, too many existing points"}));
    EXPECT_EQ(messageBoxes().at(0).type, MB_OK);
}

// Renumbering P10 to 9 also rewrites its entry in the phase map.
TEST_F(PointListTest, ModifyRenumbersThePointAndItsMapEntries) {
    openPoints();
    clickRow(ID_LIST, 0);
    click(ID_MODIFY);
    expectDialog(IDD_MODIFY_POINT);
    setText(ID_POINT_NUMBER, "9");
    click(ID_OK);
    check([](DialogView& view) {
        EXPECT_EQ(view.rows(ID_LIST)[0][1], "9");
        EXPECT_EQ(map(), std::vector<std::int32_t>({20, 9}));
        EXPECT_EQ(model_table[3].points[0].rate_code, 2);
        EXPECT_EQ(model_table[3].points[0].display_mode, DISPLAY_PROC);
    });
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
}

// Every slot is used, so Add and then Copy are each refused with their own text.
TEST_F(PointListTest, WithoutAFreeSlotAddIsRefused) {
    ModelRecord& model = model_table[3];
    for (int k = 0; k < MAX_POINTS; ++k) {
        usePoint(model, k, k, ("Q" + std::to_string(k)).c_str());
    }
    model.number_of_points = MAX_POINTS;
    openPoints();
    click(ID_ADD);
    clickRow(ID_LIST, 0);
    model.points[0].acquisition_mode = SNGL_2D;
    click(ID_COPY);
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
    EXPECT_EQ(messageTexts(), Texts({"All available point numbers are being used",
                                     "All available point numbers used\nUnable to add point"}));
}

// DefaultScan has no phase, so the point is added while its map stays empty.
TEST_F(PointListTest, AddToAModelWithoutAPhaseChangesNoMap) {
    openPoints(0);  // DefaultScan: no phase
    addPoint("P1", "1");
    check([](DialogView& view) {
        EXPECT_EQ(view.rows(ID_LIST).size(), 1u);
        EXPECT_EQ(model_table[0].phase.number_of_points, 0);
        EXPECT_EQ(model_table[0].number_of_points, 1);
    });
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
}

TEST_F(PointListTest, AddedPointStartsFresh) {
    // Slot 2 held a point before and was freed: its fields are still there.
    ModelRecord& model = model_table[3];
    // usePoint fills slot 2, and mark_free then frees it without clearing its fields.
    PointRecord& old = usePoint(model, 2, 77, "Old");
    old.acquisition_mode = SNGL_3D;
    mark_free(old.name);
    model.number_of_points = 2;
    openPoints();
    click(ID_ADD);
    check([](DialogView& view) { EXPECT_EQ(view.text(ID_SENSOR_COUNT), "0"); });
    setText(ID_POINT_NAME, "P30");
    setText(ID_POINT_NUMBER, "30");
    click(ID_SENSOR_LIST_BUTTON);
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_POINT_LABEL), "New Point");
        EXPECT_TRUE(view.items(ID_SENSOR_LIST).empty());
    });
    click(ID_ADD);
    click(ID_OK);
    click(ID_OK);
    check([](DialogView& view) {
        const PointRecord& point = model_table[3].points[2];
        EXPECT_STREQ(point.name, "P30");
        EXPECT_EQ(point.acquisition_mode, SNGL_2D);
        ASSERT_EQ(point.number_of_sensors, 1);
        const SensorRecord& sensor = point.sensors[0];
        EXPECT_STREQ(sensor.id, "12");
        EXPECT_EQ(sensor.id_value_1, NONE_OR_ALL);
        EXPECT_EQ(sensor.id_value_2, NONE_OR_ALL);
        EXPECT_EQ(sensor.process_mode_type, NONE_OR_ALL);
        EXPECT_EQ(sensor.algorithm_type, 0x1000);
        // Nothing of the old point's parameters came along.
        EXPECT_EQ(sensor.number_of_acquisition_values, 0);
        for (std::int32_t value : sensor.acquisition_values) {
            EXPECT_EQ(value, NONE_OR_ALL);
        }
        EXPECT_EQ(sensor.number_of_filters, 0);
        for (const FilterRecord& filter : sensor.filters) {
            EXPECT_EQ(filter.type, NONE_OR_ALL);
            EXPECT_EQ(filter.number_of_values, 0);
            for (float value : filter.values) {
                EXPECT_EQ(value, NONE_OR_ALL_VALUE);
            }
        }
        EXPECT_EQ(sensor.number_of_algorithm_values, 0);
        for (float value : sensor.algorithm_values) {
            EXPECT_EQ(value, NONE_OR_ALL_VALUE);
        }
        EXPECT_EQ(view.rows(ID_LIST).at(2),
                  Texts({"P30", "30", "SNGL 2D", "N/A", "1 / 1 COL", "1", "NONE", "NONE"}));
    });
    // Apply writes the fresh point, and the read after the run finds it without any old values.
    click(ID_APPLY);
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
    // The model file holds the fresh point as well.
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
    const SensorRecord& saved = model_table[3].points[2].sensors[0];
    EXPECT_STREQ(model_table[3].points[2].name, "P30");
    EXPECT_EQ(saved.number_of_acquisition_values, 0);
    EXPECT_EQ(saved.number_of_filters, 0);
    EXPECT_EQ(saved.number_of_algorithm_values, 0);
}

TEST_F(PointListTest, DisplaySensorShowsOnlyAHeldSensor) {
    // A file may name display sensor 0 for a point without sensors: index 0 names no
    // sensor, and the point is saved with the display sensor that means none.
    PointRecord& p10 = model_table[3].points[0];
    p10.number_of_sensors = 0;
    p10.display_sensor = 0;
    openPoints();
    check([](DialogView& view) {
        // The row shows 0 sensors, and index 0 names no sensor, so the display sensor column reads
        // "UNKNOWN".
        EXPECT_EQ(view.rows(ID_LIST).at(0).at(5), "0");
        EXPECT_EQ(view.rows(ID_LIST).at(0).at(6), "UNKNOWN");
    });
    clickRow(ID_LIST, 0);
    click(ID_MODIFY);
    check([](DialogView& view) {
        EXPECT_EQ(view.items(ID_DISPLAY_SENSOR), Texts({"NONE"}));
        EXPECT_EQ(view.text(ID_DISPLAY_SENSOR), "NONE");
    });
    click(ID_CANCEL);
    click(ID_OK);  // Return of the point list saves the model
    click(ID_CANCEL);
    run();
    const std::string saved = readConfig("Bracket.mod");
    EXPECT_NE(saved.find("10\tP10                 \t0400\t2\t4\t// point data\r\n0\t-3\t0002\r\n"),
              std::string::npos)
        << saved;
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
    // After the save and a fresh read, the display sensor is NONE_OR_ALL, the value that means
    // none.
    EXPECT_EQ(model_table[3].points[0].display_sensor, NONE_OR_ALL);
}

TEST_F(PointListTest, ModifyEndedWithoutOkPutsThePointBackWithItsSensors) {
    // Sensor List edits the point in place; Cancel, Escape (and the window's close,
    // which is Escape) of Modify Point leave the point as it was when Modify opened.
    const struct {
        const char* how;
        std::function<void()> end;
    } cases[] = {{"Cancel", [] { click(ID_CANCEL); }}, {"Escape", [] { pressEscape(); }}};
    // Each case starts over with a fresh script and load, so the before copy is Bracket's P10 as
    // read from the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        mfctest::reset();
        loadConfig();
        model_table[3].control_mode = FMS;
        const PointRecord before = model_table[3].points[0];
        openPoints();
        const Texts shown = {"P10", "10", "CONT 3D", "10 Hz", "1 / 4 COL", "1", "12", "PROC"};
        clickRow(ID_LIST, 0);
        click(ID_MODIFY);
        setText(ID_POINT_NAME, "Renamed");
        click(ID_SENSOR_LIST_BUTTON);
        click(ID_DELETE);  // its one sensor
        click(ID_OK);
        check([](DialogView& view) { EXPECT_EQ(view.text(ID_SENSOR_COUNT), "0"); });
        c.end();
        check([&](DialogView& view) {
            EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_POINT_LIST));
            EXPECT_EQ(view.rows(ID_LIST).at(0), shown);
            const PointRecord& after = model_table[3].points[0];
            // The whole record, name and sensors included, is the same as when Modify opened.
            EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
            EXPECT_EQ(after.number_of_sensors, 1);
            EXPECT_STREQ(after.sensors[0].id, "12");
        });
        click(ID_OK);  // Return saves the model
        click(ID_CANCEL);
        run();
        // The file and a fresh start hold the point with its sensor and its values.
        const std::string saved = readConfig("Bracket.mod");
        EXPECT_EQ(saved, dbtest::two_point_model()) << saved;
        ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
        const PointRecord& read = model_table[3].points[0];
        EXPECT_STREQ(read.name, "P10");
        EXPECT_EQ(read.number_of_sensors, 1);
        EXPECT_EQ(read.display_sensor, 0);
        EXPECT_EQ(read.sensors[0].number_of_filters, 1);
    }
}

// OK of Modify keeps the deletion. With no sensor left, the display sensor becomes NONE_OR_ALL and
// shows as "NONE".
TEST_F(PointListTest, ModifyWithOkKeepsTheSensorListEditAndTheListShowsIt) {
    openPoints();
    clickRow(ID_LIST, 0);
    click(ID_MODIFY);
    click(ID_SENSOR_LIST_BUTTON);
    click(ID_DELETE);
    click(ID_OK);
    click(ID_OK);  // Modify's OK: the display sensor is "NONE" now
    check([](DialogView& view) {
        EXPECT_EQ(view.rows(ID_LIST).at(0),
                  Texts({"P10", "10", "CONT 3D", "10 Hz", "1 / 4 COL", "0", "NONE", "NONE"}));
        EXPECT_EQ(model_table[3].points[0].number_of_sensors, 0);
        EXPECT_EQ(model_table[3].points[0].display_sensor, NONE_OR_ALL);
    });
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
}

// Worked example: NAME_SIZE-3 characters plus "_1" makes NAME_SIZE-1, which together with the
// terminator fills the name field. One character more does not fit.
TEST_F(PointListTest, CopyNamesFollowTheNameRule) {
    struct Case {
        std::string source;
        bool kept;
    };
    const Case cases[] = {
        {std::string(NAME_SIZE - 3, 'p'), true},   // the copy fills the field
        {std::string(NAME_SIZE - 2, 'p'), false},  // "_1" would not fit
        {"P\t30", false},  // a source read before the rule held: its tab comes along
        {"P/30", false},   // and its path separator
    };
    for (const Case& c : cases) {
        reset();
        copy_string(model_table[3].points[0].name, c.source.c_str());
        openPoints();
        clickRow(ID_LIST, 0);
        click(ID_COPY);
        check([&](DialogView& view) {
            EXPECT_EQ(view.rows(ID_LIST).size(), c.kept ? 3u : 2u) << dbtest::shown(c.source);
        });
        click(ID_CANCEL);
        click(ID_CANCEL);
        run();
        dbtest::expect_copy_answer(NameKind::Point, c.source, c.kept);
    }
}

TEST_F(PointListTest, APointWithTheLongestNameReadsBack) {
    const std::string name(255, 'p');  // all that the point dialogs take
    openPoints();
    addPoint(name.c_str(), "30");
    click(ID_OK);  // Return saves the model
    click(ID_CANCEL);
    run();
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
    const ModelRecord& model = model_table[3];
    ASSERT_EQ(model.number_of_points, 3);
    EXPECT_EQ(model.points[2].name, name);
    EXPECT_EQ(model.points[2].number, 30);
    EXPECT_STREQ(model.points[2].sensors[0].id, "12");
}

// The map is 20, 10, 30, 10. Deleting P10 removes both of its entries and leaves 20, 30, and the
// freed entry at index 2 reads 0.
TEST_F(PointListTest, DeleteTakesThePointAndItsMapEntriesOut) {
    ModelRecord& model = model_table[3];
    usePoint(model, 2, 30, "P30");
    model.phase.number_of_points = 4;  // the map runs 20, 10, 30, 10
    model.phase.point_numbers[2] = 30;
    model.phase.point_numbers[3] = 10;
    openPoints();
    clickRow(ID_LIST, 0);
    click(ID_DELETE);
    answerMessageBox(IDNO, "Delete 'P10'?");
    check([](DialogView& view) { EXPECT_EQ(view.rows(ID_LIST).size(), 3u); });
    clickRow(ID_LIST, 0);
    pressDelete(ID_LIST);
    answerMessageBox(IDYES, "Delete 'P10'?");
    check([](DialogView& view) {
        EXPECT_EQ(column(view, 0), Texts({"P20", "P30"}));
        EXPECT_EQ(view.selectedRows(ID_LIST), std::vector<int>({0}));
        EXPECT_EQ(model_table[3].number_of_points, 2);
        EXPECT_EQ(map(), std::vector<std::int32_t>({20, 30}));
        EXPECT_EQ(model_table[3].phase.point_numbers[2], 0);
    });
    clickRow(ID_LIST, 1);
    click(ID_DELETE);
    answerMessageBox(IDYES, "Delete 'P30'?");
    check([](DialogView& view) {
        EXPECT_EQ(column(view, 0), Texts({"P20"}));
        // After the last row is deleted no row is selected, so the next Delete answers "No item
        // selected".
        EXPECT_TRUE(view.selectedRows(ID_LIST).empty());  // it was the last row
        EXPECT_EQ(map(), std::vector<std::int32_t>({20}));
    });
    click(ID_DELETE);
    click(ID_OK);  // Return writes the model without them
    click(ID_CANCEL);
    run();
    EXPECT_EQ(messageTexts().back(), "No item selected");
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
    EXPECT_EQ(model_table[3].number_of_points, 1);
    EXPECT_STREQ(model_table[3].points[0].name, "P20");
    EXPECT_TRUE(is_free_name(model_table[3].points[1].name));
    EXPECT_EQ(map(), std::vector<std::int32_t>({20}));
}

// Cancel of the point list brings P20 back into its slot and into the map, and the model list
// shows 2 points again.
TEST_F(PointListTest, CancelBringsADeletedPointBack) {
    openPoints();
    clickRow(ID_LIST, 1);
    click(ID_DELETE);
    answerMessageBox(IDYES, "Delete 'P20'?");
    click(ID_CANCEL);
    check([](DialogView& view) {
        EXPECT_EQ(view.rows(ID_LIST)[3][5], "2");  // the model list's "# Points"
        EXPECT_EQ(map(), std::vector<std::int32_t>({20, 10}));
        EXPECT_STREQ(model_table[3].points[1].name, "P20");
    });
    clickRow(ID_LIST, 3);
    click(ID_POINT);
    clickRow(ID_LIST, 1);
    click(ID_DELETE);
    answerMessageBox(IDYES);
    // This time the deletion is saved, so the model list's Cancel keeps the map at 10 and
    // Bracket.mod without P20.
    click(ID_OK);  // the point list's Return saves the model
    click(ID_CANCEL);  // the model list's Cancel keeps what was saved
    run();
    EXPECT_EQ(model_table[3].number_of_points, 1);
    EXPECT_EQ(map(), std::vector<std::int32_t>({10}));
    EXPECT_EQ(readConfig("Bracket.mod").find("P20"), std::string::npos);
}

// Another point still holds number 10, so deleting P10 leaves the map's 10 entries in place.
TEST_F(PointListTest, DeleteOfOneOfTwoPointsOfANumberKeepsItsMapEntries) {
    ModelRecord& model = model_table[3];
    usePoint(model, 2, 10, "P10b");  // a second point numbered 10, as a file may hold
    openPoints();
    clickRow(ID_LIST, 0);
    click(ID_DELETE);
    answerMessageBox(IDYES);
    check([](DialogView& view) {
        EXPECT_EQ(column(view, 0), Texts({"P20", "P10b"}));
        EXPECT_EQ(map(), std::vector<std::int32_t>({20, 10}));  // P10b still bears 10
    });
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
}
