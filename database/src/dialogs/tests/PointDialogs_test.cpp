/*
 * Drives the point dialogs of model 3, 'Bracket', through scripted clicks: the point list, the Add
 * and Modify dialogs, and the sensor list reached from them. The fixture puts Bracket in FMS mode
 * and makes sensor 12 known, so giveSensor can add one sensor to a point. Tests that need the
 * cycle rule switch the model to CYCLE themselves. A refusal keeps Add or Modify open with focus
 * on the field at issue. Each test closes with one Cancel per open dialog before run() and the
 * message checks.
 */
#include "PointDialogs.h"

#include <gtest/gtest.h>

#include "DialogFixture.h"

namespace {

// This is the shared text for every point number error, on Add and Modify alike; 512 is the first
// value out of range.
const char* const POINT_RANGE =
    "Invalid point number\nA point number is a whole number from 0 to 511.";

using namespace mfctest;
using dbtest::Texts;

// This text is shown when an Add or Modify would break the cycle-mode rule, and the tests compare
// it whole.
constexpr const char* CYCLE_RULE =
    "Models in cycle mode cannot contain\nmore than 1 continuous point or\ncombinations of "
    "single and continuous modes.";

class PointDialogTest : public dbtest::DialogTest {
  protected:
    PointDialogTest() {
        loadConfig();
        // FMS keeps Bracket out of cycle mode, so only the tests that set CYCLE meet the cycle
        // rule.
        model_table[3].control_mode = FMS;
        // Each knowSensor call is followed by update_sensor_info_count, here and in the tests that
        // change the known sensor.
        knowSensor("12");
        update_sensor_info_count();
    }
    // Slot 3 by default is Bracket, whose rows hold P10, numbered 10, and P20, numbered 20, as the
    // tests read them.
    static void openPoints(int slot = 3) {
        clickRow(ID_LIST, slot);
        click(ID_POINT);
    }
    // Adds the offered sensor and closes the sensor list with OK, which raises the Add dialog's
    // sensor count to 1; with no known sensor, the Add click adds nothing.
    static void giveSensor() {
        click(ID_SENSOR_LIST_BUTTON);
        click(ID_ADD);
        click(ID_OK);
    }
    // One Cancel per open dialog, innermost first: 3 closes Add or Modify, the point list and the
    // model list, and 2 closes only the last two.
    static void closeAll(int dialogs) {
        for (int k = 0; k < dialogs; ++k) {
            click(ID_CANCEL);
        }
    }
};

// With no known sensor, the choice list is empty, so the point dialog's OK refuses the point with
// the count still at 0.
TEST_F(PointDialogTest, AddWithoutAKnownSensorIsRefusedWithThePointDialogsText) {
    knowSensor(INVALID_NAME);  // the database knows no sensor
    update_sensor_info_count();
    openPoints();
    click(ID_ADD);
    setText(ID_POINT_NAME, "P");
    setText(ID_POINT_NUMBER, "5");
    click(ID_SENSOR_LIST_BUTTON);
    check([](DialogView& view) { EXPECT_EQ(view.items(ID_SENSOR_CHOICE), Texts{}); });
    click(ID_ADD);  // nothing to add
    click(ID_OK);
    // The first OK closes the sensor list, and the second tries the Add dialog.
    click(ID_OK);
    check([](DialogView& view) {
        EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_ADD_POINT));
        EXPECT_EQ(view.text(ID_SENSOR_COUNT), "0");
    });
    closeAll(3);
    run();
    EXPECT_EQ(messageTexts(),
              Texts({"Point must contain at least one sensor"}));
    EXPECT_EQ(messageBoxes().at(0).type, static_cast<UINT>(MB_ICONINFORMATION | MB_OK));
}

}  // namespace

TEST_F(PointDialogTest, AddOpensWithItsDefaults) {
    openPoints();
    click(ID_ADD);
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_MODEL_GROUP), "Model #3 - 'Bracket'");
        // The defaults are density 1, column step 1 with a spin range of 1 to 10, and SINGLE 2D
        // with the 30 Hz rate disabled; with no sensor, both display boxes offer only NONE.
        EXPECT_EQ(view.text(ID_DENSITY_ONE), "1");
        EXPECT_EQ(view.text(ID_COLUMN_STEP), "1");
        EXPECT_EQ(view.spinRange(ID_COLUMN_STEP_SPIN), std::make_pair(1, 10));
        EXPECT_EQ(view.text(ID_ACQUISITION_MODE), "SINGLE 2D");
        EXPECT_EQ(view.text(ID_SCAN_FREQUENCY), "30 Hz");
        EXPECT_FALSE(view.enabled(ID_SCAN_FREQUENCY));
        EXPECT_EQ(view.text(ID_SENSOR_COUNT), "0");
        EXPECT_EQ(view.items(ID_DISPLAY_SENSOR), Texts({"NONE"}));
        EXPECT_EQ(view.items(ID_DISPLAY_MODE), Texts({"NONE"}));
        EXPECT_EQ(view.focusId(), ID_POINT_NAME);
    });
    // The rate is enabled for continuous modes: CONTINUOUS 2D turns it on and SINGLE 3D turns it
    // off again.
    selectString(ID_ACQUISITION_MODE, "CONTINUOUS 2D");
    check([](DialogView& view) { EXPECT_TRUE(view.enabled(ID_SCAN_FREQUENCY)); });
    giveSensor();
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_SENSOR_COUNT), "1");
        EXPECT_EQ(view.items(ID_DISPLAY_SENSOR), Texts({"NONE", "12"}));  // NONE first
    });
    // Showing sensor 12 under CONTINUOUS 2D offers NONE or PROC, and the mode stays NONE.
    selectString(ID_DISPLAY_SENSOR, "12");
    check([](DialogView& view) {
        EXPECT_EQ(view.items(ID_DISPLAY_MODE), Texts({"NONE", "PROC"}));
        EXPECT_EQ(view.text(ID_DISPLAY_MODE), "NONE");
    });
    // A single-frame mode widens the display modes to ALL, NONE, PROC and RAW.
    selectString(ID_ACQUISITION_MODE, "SINGLE 3D");
    check([](DialogView& view) {
        EXPECT_EQ(view.items(ID_DISPLAY_MODE), Texts({"ALL", "NONE", "PROC", "RAW"}));
        EXPECT_FALSE(view.enabled(ID_SCAN_FREQUENCY));
    });
    // The Add dialog was never confirmed, so three dialogs are closed.
    closeAll(3);
    run();
}

TEST_F(PointDialogTest, AddChecksItsFields) {
    struct Case {
        const char* name;
        const char* number;
        bool sensor;
        const char* message;
        UINT icon;
        int focus;  // 0: not looked at
    };
    // Bracket already holds P10 and number 20, so those are refused as in use. The refused number
    // texts include 512, a leading space, trailing letters and 4294967301 (2^32 + 5). Spaces in
    // the name and names or numbers in use get the exclamation icon, and the rest get the
    // information icon.
    const Case cases[] = {
        {"", "5", true, "Invalid point name", MB_ICONINFORMATION, ID_POINT_NAME},
        {"a b", "5", true, "Point name cannot contain spaces", MB_ICONEXCLAMATION, ID_POINT_NAME},
        {"P", "", true, POINT_RANGE, MB_ICONINFORMATION, ID_POINT_NUMBER},  // empty
        {"P", "512", true, POINT_RANGE, MB_ICONINFORMATION, ID_POINT_NUMBER},
        {"P", "-5", true, POINT_RANGE, MB_ICONINFORMATION, ID_POINT_NUMBER},
        {"P", "abc", true, POINT_RANGE, MB_ICONINFORMATION, ID_POINT_NUMBER},
        {"P", " 5", true, POINT_RANGE, MB_ICONINFORMATION, ID_POINT_NUMBER},
        {"P", "5abc", true, POINT_RANGE, MB_ICONINFORMATION, ID_POINT_NUMBER},
        {"P", "4294967301", true, POINT_RANGE, MB_ICONINFORMATION,
         ID_POINT_NUMBER},  // 5 once wrapped to 32 bits
        {"P", "5", false, "Point must contain at least one sensor", MB_ICONINFORMATION, 0},
        {"P10", "5", true, "Point name in use", MB_ICONEXCLAMATION, 0},
        {"P", "20", true, "Point number in use", MB_ICONEXCLAMATION, 0},
    };
    // Each case resets and reopens, so its single refusal is the box read at index 0.
    for (const Case& c : cases) {
        reset();
        openPoints();
        click(ID_ADD);
        setText(ID_POINT_NAME, c.name);
        setText(ID_POINT_NUMBER, c.number);
        if (c.sensor) {
            giveSensor();
        }
        click(ID_OK);
        check([&](DialogView& view) {
            EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_ADD_POINT)) << c.message;
            if (c.focus != 0) {
                EXPECT_EQ(view.focusId(), c.focus) << c.message;
            }
        });
        closeAll(3);
        run();
        EXPECT_EQ(messageTexts(), Texts({c.message}));
        EXPECT_EQ(messageBoxes().at(0).type, c.icon | MB_OK);
    }
}

// Names compare with case, so p10 is accepted beside P10. The list grows from two rows to three
// with no message, and since Add closed, two Cancels remain.
TEST_F(PointDialogTest, PointNamesCompareWithCase) {
    openPoints();
    click(ID_ADD);
    setText(ID_POINT_NAME, "p10");
    setText(ID_POINT_NUMBER, "11");
    giveSensor();
    click(ID_OK);
    check([](DialogView& view) { EXPECT_EQ(view.rows(ID_LIST).size(), 3u); });
    closeAll(2);
    run();
    EXPECT_TRUE(messageTexts().empty());
}

TEST_F(PointDialogTest, CycleModelsHoldSingleFramePointsOrOneContinuousPoint) {
    struct Case {
        bool empty_model;  // a cycle model without points
        std::int32_t first;
        const char* mode;
        bool refused;
    };
    // A cycle model takes any number of single-frame points or one continuous point. Two SINGLE 2D
    // points refuse CONTINUOUS 3D and take SINGLE 3D; two continuous points refuse SINGLE 2D; an
    // empty model takes a continuous point.
    const Case cases[] = {
        {false, SNGL_2D, "CONTINUOUS 3D", true},
        {false, SNGL_2D, "SINGLE 3D", false},
        {false, CONT_2D, "SINGLE 2D", true},  // the model already has its continuous point
        {true, 0, "CONTINUOUS 2D", false},
    };
    for (const Case& c : cases) {
        reset();
        ModelRecord& model = model_table[3];
        model.control_mode = CYCLE;
        model.points[0].acquisition_mode = c.first;
        model.points[1].acquisition_mode = c.first;
        if (c.empty_model) {
            // The contents are freed and the count is zeroed to give a cycle model with no points.
            free_model_contents(model);
            model.number_of_points = 0;
        }
        openPoints();
        click(ID_ADD);
        setText(ID_POINT_NAME, "New");
        setText(ID_POINT_NUMBER, "40");
        selectString(ID_ACQUISITION_MODE, c.mode);
        giveSensor();
        click(ID_OK);
        // A refusal keeps Add open with focus on the acquisition mode, and an accepted point
        // returns to the point list.
        check([&](DialogView& view) {
            EXPECT_EQ(view.templateId(),
                      static_cast<UINT>(c.refused ? IDD_ADD_POINT : IDD_POINT_LIST))
                << c.mode;
            if (c.refused) {
                EXPECT_EQ(view.focusId(), ID_ACQUISITION_MODE);
            }
        });
        closeAll(c.refused ? 3 : 2);
        run();
        EXPECT_EQ(messageTexts(), c.refused ? Texts({CYCLE_RULE}) : Texts()) << c.mode;
    }
}

TEST_F(PointDialogTest, ModifyShowsThePointAndKeepsItsRate) {
    openPoints();
    clickRow(ID_LIST, 0);
    click(ID_MODIFY);
    // P10 is stored as CONTINUOUS 3D at 10 Hz with column step 4, and sensor 12 is shown in PROC
    // mode; the rate box is enabled because the mode is continuous.
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_POINT_NAME), "P10");
        EXPECT_EQ(view.text(ID_ACQUISITION_MODE), "CONTINUOUS 3D");
        EXPECT_TRUE(view.enabled(ID_SCAN_FREQUENCY));
        EXPECT_EQ(view.text(ID_SCAN_FREQUENCY), "10 Hz");
        EXPECT_EQ(view.spinPosition(ID_COLUMN_STEP_SPIN), 4);
        EXPECT_EQ(view.text(ID_COLUMN_STEP), "4");
        EXPECT_EQ(view.text(ID_SENSOR_COUNT), "1");
        EXPECT_EQ(view.items(ID_DISPLAY_SENSOR), Texts({"NONE", "12"}));
        EXPECT_EQ(view.text(ID_DISPLAY_SENSOR), "12");
        EXPECT_EQ(view.items(ID_DISPLAY_MODE), Texts({"NONE", "PROC"}));
        EXPECT_EQ(view.text(ID_DISPLAY_MODE), "PROC");
    });
    // Clearing the display sensor resets the display mode to NONE.
    selectString(ID_DISPLAY_SENSOR, "NONE");
    check([](DialogView& view) { EXPECT_EQ(view.text(ID_DISPLAY_MODE), "NONE"); });
    spin(ID_COLUMN_STEP_SPIN, 10);
    // The entry text " 1 Hz" carries its leading space, as listed in the box.
    selectString(ID_SCAN_FREQUENCY, " 1 Hz");
    click(ID_OK);
    // The record is read after OK: the 1 Hz choice is stored as rate_code 29, the step as 10, and
    // NONE in both boxes as NONE_OR_ALL and DISPLAY_NONE.
    check([](DialogView&) {
        const PointRecord& point = model_table[3].points[0];
        EXPECT_EQ(point.rate_code, 29);
        EXPECT_EQ(point.column_step, 10);
        EXPECT_EQ(point.display_sensor, NONE_OR_ALL);
        EXPECT_EQ(point.display_mode, DISPLAY_NONE);
    });
    closeAll(2);
    run();
}

TEST_F(PointDialogTest, ModifySwitchingToContinuousDropsRawAndAll) {
    // With RAW stored, point 1's box offers NONE, RAW and ALL; switching to CONTINUOUS 2D leaves
    // only NONE and selects it.
    model_table[3].points[1].display_mode = DISPLAY_RAW;
    openPoints();
    clickRow(ID_LIST, 1);
    click(ID_MODIFY);
    check([](DialogView& view) {
        EXPECT_EQ(view.items(ID_DISPLAY_MODE), Texts({"NONE", "RAW", "ALL"}));
        EXPECT_EQ(view.text(ID_DISPLAY_MODE), "RAW");
    });
    selectString(ID_ACQUISITION_MODE, "CONTINUOUS 2D");
    check([](DialogView& view) {
        EXPECT_EQ(view.items(ID_DISPLAY_MODE), Texts({"NONE"}));
        EXPECT_EQ(view.text(ID_DISPLAY_MODE), "NONE");
    });
    closeAll(3);
    run();
}

TEST_F(PointDialogTest, ModifyInACycleModelKeepsTheRule) {
    struct Case {
        int points;
        const char* mode;
        bool refused;
    };
    // Point 0 becomes SINGLE 2D, and number_of_points hides or keeps the second point. When alone,
    // point 0 may turn continuous; beside a second point, CONTINUOUS 2D is refused while SINGLE 3D
    // passes.
    const Case cases[] = {
        {1, "CONTINUOUS 2D", false},  // the only point may be continuous
        {2, "CONTINUOUS 2D", true},
        {2, "SINGLE 3D", false},
    };
    for (const Case& c : cases) {
        reset();
        ModelRecord& model = model_table[3];
        model.control_mode = CYCLE;
        model.points[0].acquisition_mode = SNGL_2D;
        model.number_of_points = c.points;
        openPoints();
        clickRow(ID_LIST, 0);
        click(ID_MODIFY);
        selectString(ID_ACQUISITION_MODE, c.mode);
        click(ID_OK);
        check([&](DialogView& view) {
            EXPECT_EQ(view.templateId(),
                      static_cast<UINT>(c.refused ? IDD_MODIFY_POINT : IDD_POINT_LIST));
        });
        closeAll(c.refused ? 3 : 2);
        run();
        EXPECT_EQ(messageTexts(), c.refused ? Texts({CYCLE_RULE}) : Texts()) << c.points;
    }
}

TEST_F(PointDialogTest, ModifyPutsTakenFieldsBack) {
    openPoints();
    clickRow(ID_LIST, 0);
    click(ID_MODIFY);
    // P20 and 20 both belong to the other point. One OK reports the name and then the number, and
    // puts the fields back to P10 and 10.
    setText(ID_POINT_NAME, "P20");
    setText(ID_POINT_NUMBER, "20");
    click(ID_OK);
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_POINT_NAME), "P10");
        EXPECT_EQ(view.text(ID_POINT_NUMBER), "10");
    });
    closeAll(3);
    run();
    EXPECT_EQ(messageTexts(), Texts({"Point name in use", "Point number in use"}));
}

TEST_F(PointDialogTest, ModifyRefusesANumberThatIsNotAWholeNumberInRange) {
    // Each text is refused, including 4294967326 (2^32 + 30), which would read as 30 if wrapped to
    // 32 bits.
    const char* const texts[] = {"", "-5", "512", "abc", " 30", "30abc", "4294967326"};
    for (const char* text : texts) {
        reset();
        openPoints();
        clickRow(ID_LIST, 0);
        click(ID_MODIFY);
        setText(ID_POINT_NUMBER, text);
        click(ID_OK);
        check([&](DialogView& view) {
            EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_MODIFY_POINT)) << text;
            EXPECT_EQ(view.focusId(), ID_POINT_NUMBER) << text;
        });
        closeAll(3);
        run();
        EXPECT_EQ(messageTexts(), Texts({POINT_RANGE})) << '"' << text << '"';
        // After each refusal, the stored number stays 10.
        EXPECT_EQ(model_table[3].points[0].number, 10);
    }
}

// One row per typed name, so that the rows run in parallel.
class PointNameRuleTest : public PointDialogTest,
                          public ::testing::WithParamInterface<std::size_t> {};

TEST_P(PointNameRuleTest, NamesFollowTheNameRule) {
    // The parameter indexes one typed point name, tried through Add with number 5 and a sensor,
    // then through Modify of P10, with reset() before each try.
    const dbtest::NameCase c = dbtest::typed_names(NameKind::Point).at(GetParam());
    for (bool modify : {false, true}) {
        reset();
        openPoints();
        if (modify) {
            clickRow(ID_LIST, 0);
            click(ID_MODIFY);
        } else {
            click(ID_ADD);
            setText(ID_POINT_NUMBER, "5");
            giveSensor();
        }
        setText(ID_POINT_NAME, c.name);
        click(ID_OK);
        // A kept name lands in points[2], the appended point, on Add, or in points[0] on Modify; a
        // refused one leaves P10 in place and the count at 2.
        const bool kept = c.answer == dbtest::NameAnswer::Kept;
        check([&](DialogView& view) {
            const std::string what = dbtest::shown(c.name) + (modify ? " (modify)" : " (add)");
            if (kept) {
                EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_POINT_LIST)) << what;
                EXPECT_EQ(model_table[3].points[modify ? 0 : 2].name, c.name) << what;
                return;
            }
            EXPECT_EQ(view.templateId(),
                      static_cast<UINT>(modify ? IDD_MODIFY_POINT : IDD_ADD_POINT))
                << what;
            EXPECT_EQ(view.focusId(), ID_POINT_NAME) << what;
            EXPECT_STREQ(model_table[3].points[0].name, "P10") << what;
            EXPECT_EQ(model_table[3].number_of_points, 2) << what;
        });
        closeAll(kept ? 2 : 3);
        run();
        EXPECT_EQ(messageTexts(), dbtest::name_messages(NameKind::Point, c))
            << dbtest::shown(c.name);
    }
}

// Each index yielded by every_typed_name becomes one point-name test instance.
INSTANTIATE_TEST_SUITE_P(EveryName, PointNameRuleTest, dbtest::every_typed_name(NameKind::Point));

// The display-sensor box starts with "NONE", above a sensor id that sorts before it, so
// that the entry after "NONE" is the point's sensor.
TEST_F(PointDialogTest, TheDisplaySensorBoxOffersNoneFirst) {
    // After this, the sensor list offers 1 instead of 12, as the items below show.
    knowSensor("1");
    update_sensor_info_count();
    openPoints();
    click(ID_ADD);
    setText(ID_POINT_NAME, "P5");
    setText(ID_POINT_NUMBER, "5");
    giveSensor();
    check([](DialogView& view) {
        EXPECT_EQ(view.items(ID_DISPLAY_SENSOR), Texts({"NONE", "1"}));
        EXPECT_EQ(view.text(ID_DISPLAY_SENSOR), "NONE");
    });
    selectItem(ID_DISPLAY_SENSOR, 1);  // the entry below NONE
    check([](DialogView& view) { EXPECT_EQ(view.text(ID_DISPLAY_SENSOR), "1"); });
    click(ID_OK);
    check([](DialogView&) {  // in the point list
        const ModelRecord& model = model_table[3];
        ASSERT_EQ(model.number_of_points, 3);
        // display_sensor holds 0, the slot of sensor 1 in the point's sensors, while the box
        // showed that sensor at index 1, below NONE.
        EXPECT_EQ(model.points[2].display_sensor, 0);
        EXPECT_STREQ(model.points[2].sensors[0].id, "1");
    });
    closeAll(2);
    run();
}

// A continuous point saved with display mode ALL, which the rule offers single-frame
// points only: Modify shows the mode it holds, and OK keeps it.
TEST_F(PointDialogTest, ModifyShowsAStoredDisplayModeThatTheRuleDoesNotOffer) {
    PointRecord& point = model_table[3].points[0];
    // The ASSERT pins the premise that P10 is continuous; with sensor 12 shown, such a point is
    // offered only NONE and PROC, so ALL appears after them because it is stored.
    ASSERT_EQ(point.acquisition_mode, CONT_3D);
    point.display_mode = DISPLAY_ALL;
    openPoints();
    clickRow(ID_LIST, 0);
    click(ID_MODIFY);
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_DISPLAY_MODE), "ALL");
        EXPECT_EQ(view.items(ID_DISPLAY_MODE), Texts({"NONE", "PROC", "ALL"}));
    });
    // OK without touching the box keeps DISPLAY_ALL, and the point and model lists are then
    // closed.
    click(ID_OK);
    closeAll(2);
    run();
    EXPECT_EQ(model_table[3].points[0].display_mode, DISPLAY_ALL);
}
