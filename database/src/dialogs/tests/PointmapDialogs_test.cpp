/*
 * Drives the Point Map dialog of phase #1 of model slot 3 with scripted clicks and message-box
 * answers, then checks the list rows, the button states and the phase record in model_table. Each
 * test scripts its steps (openMap, clicks, answers and check lambdas that look at the dialog at
 * that point), and run() then shows the dialogs and plays the script. The fixture builds five
 * single-frame points mapped in order 1..5, and tests change the control mode, an acquisition mode
 * or the map size before opening. OK of the map keeps its edits in the phase record, while Cancel
 * puts back the map as it was at opening.
 */
#include "PointmapDialogs.h"

#include <gtest/gtest.h>

#include "DialogFixture.h"

namespace {

using namespace mfctest;
using dbtest::Texts;

class PointMapTest : public dbtest::DialogTest {
  protected:
    // Bracket as a cycle model of five single-frame points 1..5, the map 1 2 3 4 5.
    PointMapTest() {
        // The loaded configuration supplies slot 3 with its first two points, which are renumbered
        // and renamed here rather than added.
        loadConfig();
        ModelRecord& model = model_table[3];
        model.control_mode = CYCLE;
        for (int k = 0; k < 5; ++k) {
            // Slots 0 and 1 already exist in the model, and usePoint supplies slots 2 to 4.
            PointRecord& point = k < 2 ? model.points[k] : usePoint(model, k, 0, "");
            point.number = k + 1;
            copy_string(point.name, ("P" + std::to_string(k + 1)).c_str());
            point.acquisition_mode = SNGL_2D;
        }
        model.number_of_points = 5;
        // The model's point count and the phase map's count are both set to 5, so every point is
        // in the map once.
        model.phase.number_of_points = 5;
        for (int k = 0; k < 5; ++k) {
            model.phase.point_numbers[k] = k + 1;
        }
    }

    // Selects model row 3, opens its phases, selects phase row 0 and opens its point map, so each
    // test starts on IDD_POINT_MAP.
    static void openMap() {
        clickRow(ID_LIST, 3);
        click(ID_PHASE);
        clickRow(ID_LIST, 0);
        click(ID_PHASE);  // "&Point Map ..."
        expectDialog(IDD_POINT_MAP);
    }
    // The three Cancels close the map, the phase list and the model list in that order.
    static void closeAll() {
        click(ID_CANCEL);
        click(ID_CANCEL);
        click(ID_CANCEL);
    }
    // Column 1 of the map list holds the point numbers, and column 0 holds the names.
    static Texts numbers(const DialogView& view) { return column(view, 1); }
};

}  // namespace

TEST_F(PointMapTest, OpensWithTheMapAndMovesEntries) {
    openMap();
    check([](DialogView& view) {
        EXPECT_EQ(view.text(ID_MODEL_GROUP), "Model #3 - 'Bracket'");
        EXPECT_EQ(view.text(ID_PHASE_LABEL), "Phase #1 - 'Run'");
        EXPECT_EQ(column(view, 0), Texts({"P1", "P2", "P3", "P4", "P5"}));
        EXPECT_TRUE(view.enabled(ID_MAP_UP));
        EXPECT_TRUE(view.enabled(ID_MAP_DOWN));
    });
    // Up and Down act only on a selected row that has a neighbour in that direction.
    click(ID_MAP_UP);  // no row: nothing
    clickRow(ID_LIST, 0);
    click(ID_MAP_UP);  // first row: nothing
    clickRow(ID_LIST, 4);
    click(ID_MAP_DOWN);  // last row: nothing
    check([](DialogView& view) { EXPECT_EQ(numbers(view), Texts({"1", "2", "3", "4", "5"})); });
    clickRow(ID_LIST, 2);
    // Row 2 (number 3) moves up past number 2, and the selection follows it to row 1.
    click(ID_MAP_UP);
    check([](DialogView& view) {
        EXPECT_EQ(numbers(view), Texts({"1", "3", "2", "4", "5"}));
        EXPECT_EQ(view.selectedRows(ID_LIST), std::vector<int>({1}));
    });
    // From row 1 the first Down restores 1 2 3 4 5 with row 2 selected, and the second Down gives
    // 1 2 4 3 5.
    click(ID_MAP_DOWN);
    click(ID_MAP_DOWN);
    check([](DialogView& view) { EXPECT_EQ(numbers(view), Texts({"1", "2", "4", "3", "5"})); });
    click(ID_OK);  // Return of the map keeps the edits
    check([](DialogView&) { EXPECT_EQ(model_table[3].phase.point_numbers[2], 4); });
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
}

TEST_F(PointMapTest, MovesOnlyInCycleModelsOfSingleFramePoints) {
    struct Case {
        std::int32_t control;
        std::int32_t first;
        bool enabled;
    };
    // A 3D single-frame point still allows moving, while an FMS control mode or a continuous first
    // point disables both buttons.
    const Case cases[] = {{CYCLE, SNGL_3D, true}, {FMS, SNGL_2D, false}, {CYCLE, CONT_2D, false}};
    for (const Case& c : cases) {
        reset();
        model_table[3].control_mode = c.control;
        model_table[3].points[0].acquisition_mode = c.first;
        openMap();
        check([&](DialogView& view) {
            EXPECT_EQ(view.enabled(ID_MAP_UP), c.enabled);
            EXPECT_EQ(view.enabled(ID_MAP_DOWN), c.enabled);
        });
        closeAll();
        run();
    }
}

TEST_F(PointMapTest, DeleteAsksAndSelectsTheFollowingEntry) {
    openMap();
    // With no row selected, Delete shows only an OK box and asks nothing.
    click(ID_MAP_DELETE);  // no row
    answerMessageBox(IDOK, "No item selected");
    clickRow(ID_LIST, 1);
    click(ID_MAP_DELETE);
    // Answering No leaves the map unchanged, so the same row is deleted on the next try.
    answerMessageBox(IDNO, "Delete 'P2'?");
    clickRow(ID_LIST, 1);
    click(ID_MAP_DELETE);
    answerMessageBox(IDYES, "Delete 'P2'?");
    check([](DialogView& view) {
        EXPECT_EQ(numbers(view), Texts({"1", "3", "4", "5"}));
        // The entry that followed the deleted one takes its row and is selected.
        EXPECT_EQ(view.selectedRows(ID_LIST), std::vector<int>({1}));
        EXPECT_EQ(model_table[3].phase.number_of_points, 4);
        // The later entries shift down and the freed last slot is zeroed.
        EXPECT_EQ(model_table[3].phase.point_numbers[4], 0);
    });
    clickRow(ID_LIST, 3);
    click(ID_MAP_DELETE);
    answerMessageBox(IDYES, "Delete 'P5'?");
    // Deleting the last row leaves no row selected, because no entry follows it.
    check([](DialogView& view) { EXPECT_TRUE(view.selectedRows(ID_LIST).empty()); });
    click(ID_CANCEL);  // the map as it was at opening
    check([](DialogView&) {
        const PhaseInfo& phase = model_table[3].phase;
        EXPECT_EQ(phase.number_of_points, 5);
        EXPECT_EQ(phase.point_numbers[1], 2);
        EXPECT_EQ(phase.point_numbers[4], 5);
    });
    click(ID_CANCEL);
    click(ID_CANCEL);
    run();
    EXPECT_EQ(messageBoxes().at(0).text, "No item selected");
    EXPECT_EQ(messageBoxes().at(1).type, MB_YESNO);
}

TEST_F(PointMapTest, AddOffersOnlyPointsOutsideTheMap) {
    // Only numbers 1 to 3 are mapped, so points 4 and 5 lie outside the map.
    model_table[3].phase.number_of_points = 3;  // 1 2 3
    openMap();
    click(ID_MAP_ADD);
    expectDialog(IDD_ADD_POINT_MAP);
    check([](DialogView& view) {
        EXPECT_EQ(view.items(ID_MAP_POINT), Texts({"4 - P4", "5 - P5"}));
        // The first offered point is preselected, so OK alone adds it.
        EXPECT_EQ(view.selection(ID_MAP_POINT), 0);
    });
    selectString(ID_MAP_POINT, "5 - P5");
    click(ID_OK);
    check([](DialogView& view) { EXPECT_EQ(numbers(view), Texts({"1", "2", "3", "5"})); });
    click(ID_MAP_ADD);
    // OK with the preselected entry appends point 4, the only one left outside the map.
    click(ID_OK);
    click(ID_MAP_ADD);
    check([](DialogView& view) { EXPECT_TRUE(view.items(ID_MAP_POINT).empty()); });
    click(ID_OK);  // nothing to add
    check([](DialogView& view) { EXPECT_EQ(numbers(view), Texts({"1", "2", "3", "5", "4"})); });
    closeAll();
    run();
    EXPECT_TRUE(messageTexts().empty());
}

TEST_F(PointMapTest, AfterTheLastEntryIsDeletedNothingActsOnIt) {
    openMap();
    clickRow(ID_LIST, 4);
    click(ID_MAP_DELETE);
    answerMessageBox(IDYES, "Delete 'P5'?");
    // The row now lies past the entries: Delete asks nothing, Up and Down move nothing.
    click(ID_MAP_DELETE);
    answerMessageBox(IDOK, "No item selected");
    click(ID_MAP_UP);
    click(ID_MAP_DOWN);
    check([](DialogView& view) {
        EXPECT_EQ(numbers(view), Texts({"1", "2", "3", "4"}));
        EXPECT_TRUE(view.selectedRows(ID_LIST).empty());
        const PhaseInfo& phase = model_table[3].phase;
        EXPECT_EQ(phase.number_of_points, 4);
        EXPECT_EQ(phase.point_numbers[3], 4);
        EXPECT_EQ(phase.point_numbers[4], 0);
    });
    closeAll();
    run();
    EXPECT_EQ(messageTexts(), Texts({"Delete 'P5'?", "No item selected"}));
}

TEST_F(PointMapTest, AddToAFullMapAddsNothing) {
    PhaseInfo& phase = model_table[3].phase;
    // Slots 4 and up hold numbers that no point bears, so P5 is the only point outside the full
    // map.
    phase.number_of_points = MAX_PHASE_POINTS;  // 1 2 3 4, then numbers no point bears
    for (int k = 4; k < MAX_PHASE_POINTS; ++k) {
        phase.point_numbers[k] = 1000 + k;
    }
    openMap();
    click(ID_MAP_ADD);
    check([](DialogView& view) { EXPECT_EQ(view.items(ID_MAP_POINT), Texts({"5 - P5"})); });
    click(ID_OK);
    check([](DialogView& view) {
        // The dialog stays on the map, and its list keeps exactly MAX_PHASE_POINTS rows.
        EXPECT_EQ(view.templateId(), static_cast<UINT>(IDD_POINT_MAP));
        EXPECT_EQ(view.rows(ID_LIST).size(), static_cast<std::size_t>(MAX_PHASE_POINTS));
        const PhaseInfo& map = model_table[3].phase;
        EXPECT_EQ(map.number_of_points, MAX_PHASE_POINTS);
        EXPECT_EQ(map.point_numbers[MAX_PHASE_POINTS - 1], 1000 + MAX_PHASE_POINTS - 1);
    });
    click(ID_OK);  // Return of the map
    click(ID_OK);  // Return of the phase list saves the model
    click(ID_CANCEL);
    run();
    EXPECT_TRUE(messageTexts().empty());
    // Reading the saved model files back succeeds, and the full map survives the round trip.
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
    EXPECT_EQ(model_table[3].phase.number_of_points, MAX_PHASE_POINTS);
}
