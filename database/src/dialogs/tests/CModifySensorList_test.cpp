/*
 * Tests the sensor list dialog, reached from the model list through Bracket's point list and the
 * Modify Point dialog of its first point. The fixture loads the configuration and sets Bracket to
 * FMS for each test. knowSensor followed by update_sensor_info_count fills the choice of known
 * sensors. The tests check that a sensor already held is refused in any letter case, and that
 * Delete and Add change the point in model_table at once while Cancel restores it. They also check
 * that with nothing to choose, Add does nothing.
 */
#include "CModifySensorList.h"

#include <gtest/gtest.h>

#include "DialogFixture.h"

namespace {

using namespace mfctest;
using dbtest::Texts;

class SensorListTest : public dbtest::DialogTest {
  protected:
    SensorListTest() {
        loadConfig();
        model_table[3].control_mode = FMS;
    }
    // Opens the sensor list of the point in slot 0 of Bracket (through Modify).
    static void openSensors() {
        clickRow(ID_LIST, 3);
        click(ID_POINT);
        clickRow(ID_LIST, 0);
        click(ID_MODIFY);
        click(ID_SENSOR_LIST_BUTTON);
        expectDialog(IDD_SENSOR_LIST);
    }
    // Cancels that many open dialogs, from the innermost outward.
    static void closeAll(int dialogs) {
        for (int k = 0; k < dialogs; ++k) {
            click(ID_CANCEL);
        }
    }
};

}  // namespace

// The sensor list opens with its first entry selected and the focus on Add.
TEST_F(SensorListTest, ShowsThePointsSensorsAndTheKnownSensor) {
    knowSensor("12");
    update_sensor_info_count();
    openSensors();
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_MODEL_GROUP), "Model #3 - 'Bracket'");
        EXPECT_EQ(view.text(ID_POINT_LABEL), "Point #10 - 'P10'");
        EXPECT_EQ(view.items(ID_SENSOR_LIST), Texts({"12"}));
        EXPECT_EQ(view.selection(ID_SENSOR_LIST), 0);
        EXPECT_EQ(view.items(ID_SENSOR_CHOICE), Texts({"12"}));
        EXPECT_EQ(view.focusId(), ID_ADD);
    });
    click(ID_ADD);
    answerMessageBox(IDOK, "Sensor already exists in list.");
    // Closes the sensor list, Modify Point, the point list and the model list.
    closeAll(4);
    run();
    EXPECT_EQ(messageBoxes().at(0).type, MB_ICONEXCLAMATION | MB_OK);
}

// The known sensor "s7" and the held "S7" differ only in case, and the Add is still refused.
TEST_F(SensorListTest, AnExistingIdInAnyCaseIsRefused) {
    knowSensor("s7");
    update_sensor_info_count();
    copy_string(model_table[3].points[0].sensors[0].id, "S7");
    openSensors();
    click(ID_ADD);
    closeAll(4);
    run();
    EXPECT_EQ(messageTexts(), Texts({"Sensor already exists in list."}));
}

// Delete marks slot 0's id "INVALID". Add then fills the slot with fresh values, not the file's.
// Cancel of the sensor list restores the file's values, 7 and 0x31, and the count of 1.
TEST_F(SensorListTest, DeleteThenAddMakesAFreshRecordAndCancelRestores) {
    knowSensor("12");
    update_sensor_info_count();
    openSensors();
    click(ID_DELETE);
    check([](DialogView& view) {
        EXPECT_TRUE(view.items(ID_SENSOR_LIST).empty());
        const PointRecord& point = model_table[3].points[0];
        EXPECT_EQ(point.number_of_sensors, 0);
        EXPECT_STREQ(point.sensors[0].id, "INVALID");
    });
    click(ID_ADD);
    check([](DialogView& view) {
        EXPECT_EQ(view.items(ID_SENSOR_LIST), Texts({"12"}));
        const SensorRecord& sensor = model_table[3].points[0].sensors[0];
        EXPECT_EQ(sensor.id_value_1, NONE_OR_ALL);
        EXPECT_EQ(sensor.id_value_2, NONE_OR_ALL);
        EXPECT_EQ(sensor.process_mode_type, NONE_OR_ALL);
        EXPECT_EQ(sensor.algorithm_type, 0x1000);
    });
    click(ID_DELETE);
    click(ID_CANCEL);
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_SENSOR_COUNT), "1");
        const SensorRecord& sensor = model_table[3].points[0].sensors[0];
        EXPECT_STREQ(sensor.id, "12");
        EXPECT_EQ(sensor.id_value_1, 7);  // as the file had it
        EXPECT_EQ(sensor.process_mode_type, 0x31);
    });
    closeAll(3);
    run();
}

// A known sensor named "invalid" is not offered, so the choice is empty and Add adds nothing.
TEST_F(SensorListTest, WithoutAKnownSensorAddDoesNothing) {
    knowSensor("invalid");
    update_sensor_info_count();
    openSensors();
    click(ID_DELETE);
    click(ID_ADD);
    check([](DialogView& view) {
        EXPECT_TRUE(view.items(ID_SENSOR_CHOICE).empty());
        EXPECT_TRUE(view.items(ID_SENSOR_LIST).empty());
    });
    click(ID_OK);  // keeps the edit at once
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_SENSOR_COUNT), "0");
        EXPECT_EQ(view.items(ID_DISPLAY_SENSOR), Texts({"NONE"}));
    });
    closeAll(3);
    run();
    EXPECT_TRUE(messageTexts().empty());
}

// The point's sensor list is opened and closed once with the config loaded, then the script is
// reset. A point being added has no number or name yet, so its sensor list shows "New Point".
TEST_F(SensorListTest, ANewPointIsCalledNewPoint) {
    openSensors();
    closeAll(4);
    reset();
    clickRow(ID_LIST, 3);
    click(ID_POINT);
    click(ID_ADD);
    click(ID_SENSOR_LIST_BUTTON);
    check([](DialogView& view) { EXPECT_EQ(view.text(ID_POINT_LABEL), "New Point"); });
    closeAll(4);
    run();
}
