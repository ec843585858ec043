/*
 * Tests the editing functions of the in-memory model table: adding and copying models, phases and
 * points, storing the sensor list, writing sensor and algorithm parameters, and renaming sensor
 * ids. Each fixture starts from a freed table, and the helpers build entries and fill slots
 * directly. The tests then check the stored records, the counts and the report texts. A refusal
 * returns 3003, or 3009 for the sensor-id pass, leaves the table as it was and adds one "Parameter
 * error" or "Sensor error" text. texts() holds every report of the test so far, so later checks
 * compare the whole list or only its new tail.
 */
#include "db_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "NameRule.h"
#include "TableFixture.h"

namespace {

using dbtest::TableTest;

// Base fixture: frees the table on construction and builds model and point entries with fixed
// values that the tests check after storing.
class EditTest : public TableTest {
  protected:
    // Each TEST_F gets a new fixture object, so every test starts from free slots; the checks on
    // model_count and is_free_name rely on this.
    EditTest() { freeTable(); }

    // Builds a model entry with no phase and a claimed point count of 3 even though no point is
    // filled; AddModelTakesTheFirstFreeSlot checks that this count is stored unchanged.
    static ModelInfo modelEntry(std::int32_t number, const char* name) {
        ModelInfo entry{};
        entry.number = number;
        copy_string(entry.name, name);
        entry.control_mode = CYCLE;
        entry.process_type = 0x1234;
        entry.output = OUTPUT_TCPIP_FENNIC;
        entry.number_of_phases = 0;
        entry.number_of_points = 3;
        return entry;
    }

    // Builds a point entry with one matching sensor; the flag chooses whether that sensor takes
    // the sensor list's id (see AddPointGivesEverySensorAnIdThatReadsBack).
    static PointInfo pointEntry(std::int32_t number, const char* name, std::int32_t flag) {
        PointInfo entry{};
        entry.number = number;
        copy_string(entry.name, name);
        entry.acquisition_mode = SNGL_3D;
        entry.rate_code = 2;
        entry.column_step = 3;
        entry.number_of_matching_sensors = 1;
        entry.sensor_flags[0] = flag;
        entry.display_sensor = 0;
        entry.display_mode = DISPLAY_RAW;
        return entry;
    }

    // Input record for the write_* functions; each fixture object has its own, so values set in
    // one test do not carry over to the next.
    std::unique_ptr<DBShare> share = std::make_unique<DBShare>();
};

// Slot 0 is already used, so the new model must land in slot 1, the first free one.
TEST_F(EditTest, AddModelTakesTheFirstFreeSlot) {
    useModel(0, 1, "First");
    ASSERT_EQ(add_model(modelEntry(2, "Twin")), 0);
    ModelRecord& model = model_table[1];
    EXPECT_STREQ(model.name, "Twin");
    EXPECT_EQ(model.control_mode, CYCLE);
    EXPECT_EQ(model.process_type, 0x1234);
    EXPECT_EQ(model.output, OUTPUT_TCPIP_FENNIC);
    EXPECT_EQ(model.number_of_points, 3);  // as claimed, with every point slot free
    EXPECT_EQ(model_count, 2);
    // The new record's unused parts read as free slots: number -3 and a free name, checked on the
    // phase and on the last point slot, 511.
    EXPECT_EQ(model.phase.number, -3);
    EXPECT_TRUE(is_free_name(model.phase.name));
    EXPECT_EQ(model.points[511].number, -3);
    EXPECT_TRUE(is_free_name(model.points[511].name));
    // find_model looks a model up by its number, not by its slot.
    EXPECT_STREQ(find_model(2)->name, "Twin");
}

TEST_F(EditTest, AddModelToAFullTableChangesNothing) {
    for (int slot = 0; slot < MAX_MODELS; ++slot) {
        // slot % 50 gives each number from 0 to 49 twice, so 60 and 61 are unused and the refusals
        // below come only from the lack of a free slot.
        useModel(slot, slot % 50, "M");  // the numbers 50 to 99 stay free
    }
    EXPECT_EQ(add_model(modelEntry(60, "Extra")), 3003);
    EXPECT_EQ(model_count, 100);
    // Model 5 exists, so copy_model is refused for the full table and not for a missing source; it
    // reports the same text as add_model.
    EXPECT_EQ(copy_model(5, 61, "Extra"), 3003);
    EXPECT_EQ(texts(),
              std::vector<std::string>(2, "Parameter error (all available models are in use.)"));
    // The first report names db_write.cpp as its source.
    EXPECT_EQ(dbtest::reports(host)[0].source, "db_write.cpp");
}

// Claimed counts outside the arrays are refused whole, never held to the array and
// stored; a count at the limit is stored, and adding a phase or a point later stays
// within the arrays.
TEST_F(EditTest, ClaimedCountsOutsideTheArraysAreRefused) {
    // One claimed pair of counts; a non-null fault is the expected refusal text, which names the
    // first count that is out of range.
    struct Case {
        std::int32_t phases, points;
        const char* fault;  // null: stored
    } cases[] = {
        {INT32_MAX, 0, "the number of phases 2147483647 is outside 0 to 1"},
        {2, 0, "the number of phases 2 is outside 0 to 1"},
        {-1, 0, "the number of phases -1 is outside 0 to 1"},
        {0, INT32_MAX, "the number of points 2147483647 is outside 0 to 512"},
        {1, 513, "the number of points 513 is outside 0 to 512"},
        {0, INT32_MIN, "the number of points -2147483648 is outside 0 to 512"},
        {1, 512, nullptr},  // at the limits
        {0, 0, nullptr},
    };
    std::vector<std::string> expected;
    // freeTable resets the table for each case but not the reports, so expected collects each
    // case's refusal and the whole list is compared every time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        freeTable();
        ModelInfo entry = modelEntry(7, "Bracket");
        entry.number_of_phases = c.phases;
        entry.number_of_points = c.points;
        if (c.fault != nullptr) {
            EXPECT_EQ(add_model(entry), 3003);
            EXPECT_EQ(model_count, 0);
            EXPECT_TRUE(is_free_name(model_table[0].name));
            // A refusal's text is "Parameter error (add_model: " followed by the fault and ")".
            expected.push_back(std::string("Parameter error (add_model: ") + c.fault + ")");
            EXPECT_EQ(texts(), expected);
            continue;
        }
        ASSERT_EQ(add_model(entry), 0);
        ModelRecord& model = model_table[0];
        EXPECT_EQ(model.number_of_phases, c.phases);
        EXPECT_EQ(model.number_of_points, c.points);
        // A point's sensor with flag 0 takes the list's id, so add_point below needs a known id to
        // succeed.
        knowSensor("12");  // the id of the new point's sensor
        ASSERT_EQ(add_point(7, pointEntry(1, "P1", 0)), 0);
        ASSERT_EQ(copy_point(7, 1, 2, "P2"), 0);
        // The count grows by one for each point added but stops at 512: a claim of 512 plus two
        // points stays 512, and a claim of 0 ends at 2. The slots themselves are free in both
        // cases.
        EXPECT_EQ(model.number_of_points, std::min(c.points + 2, 512));
        PhaseInfo phase{};
        copy_string(phase.name, "Run");
        ASSERT_EQ(add_phase(7, phase), 0);
        // add_phase fills the single phase slot even when the count already claimed 1, and the
        // count ends at 1, not 2.
        EXPECT_EQ(model.number_of_phases, 1);
        EXPECT_EQ(texts(), expected);
    }
}

// copy_model copies the phase, the points and their sensor values, and it changes only the number
// and the name.
TEST_F(EditTest, CopyModelCopiesTheWholeRecord) {
    ModelRecord& source = useModel(0, 7, "Seven");
    usePoint(source, 4, 40, "P40");
    copy_string(source.phase.name, "Run");
    ASSERT_EQ(copy_model(7, 8, "Eight"), 0);
    const ModelRecord& copy = model_table[1];
    EXPECT_EQ(copy.number, 8);
    EXPECT_STREQ(copy.name, "Eight");
    EXPECT_STREQ(copy.phase.name, "Run");
    EXPECT_STREQ(copy.points[4].name, "P40");
    EXPECT_EQ(copy.points[4].sensors[0].acquisition_values[2], 30);
    EXPECT_EQ(model_count, 2);
    // Model 9 does not exist, so the copy is refused with the invalid-model text.
    EXPECT_EQ(copy_model(9, 10, "Ten"), 3003);
    EXPECT_EQ(texts(),
              std::vector<std::string>{"Parameter error (invalid model (#9) sent to copy_model.)"});
}

// A model has one phase slot, so the valid phase count is 0 to 1. Once the slot is filled, no add
// or copy can find a free one.
TEST_F(EditTest, PhasesAddOnlyIntoTheFreeSlotAndNeverCopy) {
    ModelRecord& model = useModel(0, 3, "Three");
    // Every point slot is used, with numbers 511 down to 0.
    for (int k = 0; k < MAX_POINTS; ++k) {
        usePoint(model, k, 511 - k, "P");
    }
    auto entry = std::make_unique<PhaseInfo>();
    entry->number = 1;
    copy_string(entry->name, "Run");
    entry->number_of_points = 513;  // more than a phase holds: refused, nothing stored
    for (int j = 0; j < MAX_PHASE_POINTS; ++j) {
        entry->point_numbers[j] = j;
    }
    // The refused add leaves the phase slot free and the phase count at 0.
    EXPECT_EQ(add_phase(3, *entry), 3003);
    EXPECT_TRUE(is_free_name(model.phase.name));
    EXPECT_EQ(model.number_of_phases, 0);
    entry->number_of_points = 512;
    ASSERT_EQ(add_phase(3, *entry), 0);
    EXPECT_EQ(model.number_of_phases, 1);
    EXPECT_STREQ(model.phase.name, "Run");
    EXPECT_EQ(model.phase.number_of_points, 512);
    EXPECT_EQ(model.phase.point_numbers[511], 511);

    // The only phase slot is now taken. A second add and a copy from phase 1 are refused for lack
    // of a free slot, a copy from the missing phase 2 is refused as an invalid combo, and model 4
    // does not exist.
    EXPECT_EQ(add_phase(3, *entry), 3003);
    EXPECT_EQ(copy_phase(3, 1, 2, "Copy"), 3003);
    EXPECT_EQ(copy_phase(3, 2, 2, "Copy"), 3003);
    EXPECT_EQ(copy_phase(4, 1, 2, "Copy"), 3003);
    EXPECT_EQ(add_phase(4, *entry), 3003);
    EXPECT_EQ(model.number_of_phases, 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "Parameter error (add_phase: the number of points 513 is outside 0 "
                           "to 512)",
                           "Parameter error (all available phases are in use for model #3.)",
                           "Parameter error (all available phases are in use for model #3.)",
                           "Parameter error (invalid model (#3) phase (#2) combo sent to "
                           "copy_phase.)",
                           "Parameter error (invalid model (#4) sent to copy_phase.)",
                           "Parameter error (invalid model (#4) sent to add_phase.)"}));
}

// A new point's sensor whose flag names the sensor list's entry takes its id, whatever
// the model; with another flag it keeps the id of its slot. An id that would not read
// back from the model file refuses the point, and nothing is stored.
TEST_F(EditTest, AddPointGivesEverySensorAnIdThatReadsBack) {
    // A free slot's sensor starts with slot_id. The new point's flag decides whether the sensor
    // takes the list's id or keeps that slot_id, and a null id means the point is refused with the
    // given fault.
    struct Case {
        const char* model;
        const char* listed;   // the sensor list's id
        const char* slot_id;  // what the free slot's sensor holds
        std::int32_t flag;
        const char* id;     // the id the point's sensor ends with; null: refused
        const char* fault;  // the refusal's text after "add_point: "
    } cases[] = {
        {"calibration", "12", "old", 0, "12", nullptr},  // the name in any case
        {"Duskwell", "12", "old", 0, "12", nullptr},
        {"TESSIV", "12", "old", 0, "12", nullptr},
        {"Bracket", "12", "old", 0, "12", nullptr},  // every model
        {"Tessiv", "12", "old", NONE_OR_ALL, "old", nullptr},  // no entry named
        {"Tessiv", "12", "old", 1, "old", nullptr},            // no entry 1
        {"Bracket", "12", "INVALID", NONE_OR_ALL, "INVALID", nullptr},  // as the dialogs prepare it
        {"Bracket", "", "old", 0, nullptr,
         "the sensor 0 of point 10 gets no id that reads back: the sensor list's id \"\" is "
         "empty"},
        {"Calibration", "", "old", 0, nullptr,
         "the sensor 0 of point 10 gets no id that reads back: the sensor list's id \"\" is "
         "empty"},
        {"Bracket", "12", "", NONE_OR_ALL, nullptr,
         "the sensor 0 of point 10 gets no id that reads back: its flag -3 names no entry of "
         "the sensor list, and its id \"\" is empty"},
        {"Bracket", "12", "a b", 1, nullptr,
         "the sensor 0 of point 10 gets no id that reads back: its flag 1 names no entry of "
         "the sensor list, and its id \"a b\" holds white space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.listed + " " + c.slot_id + " " +
                     std::to_string(c.flag));
        freeTable();
        // Reports from earlier cases stay in texts(), so only the texts added after this count are
        // compared.
        const std::size_t before = texts().size();
        knowSensor(c.listed);
        ModelRecord& model = useModel(0, 3, c.model);
        // Plants an id in the free slot's sensor so the test can see whether the new point keeps
        // it or replaces it.
        copy_string(model.points[0].sensors[0].id, c.slot_id);
        const ErrorCode result = add_point(3, pointEntry(10, "P10", c.flag));
        if (c.id == nullptr) {
            EXPECT_EQ(result, 3003);
            const std::vector<std::string> all = texts();
            // Each refusal adds exactly one text, made of the fault followed by the fixed rule "a
            // sensor id is 1 to 259 characters without white space".
            EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
                      (std::vector<std::string>{
                          std::string("Parameter error (add_point: ") + c.fault +
                          "; a sensor id is 1 to 259 characters without white space)"}));
            EXPECT_TRUE(is_free_name(model.points[0].name));
            // A refused point leaves the slot untouched, including the planted sensor id, and the
            // point count stays 0.
            EXPECT_STREQ(model.points[0].sensors[0].id, c.slot_id);
            EXPECT_EQ(model.number_of_points, 0);
            continue;
        }
        ASSERT_EQ(result, 0);
        // A stored point adds no report.
        EXPECT_EQ(texts().size(), before);
        EXPECT_STREQ(model.points[0].sensors[0].id, c.id);
        EXPECT_EQ(model.number_of_points, 1);
        EXPECT_EQ(model.points[0].number_of_sensors, 1);
        EXPECT_EQ(model.points[0].acquisition_mode, SNGL_3D);
        EXPECT_EQ(model.points[0].display_mode, DISPLAY_RAW);
    }
}

// copy_point puts the copy in the next free slot, slot 1, with the new number and name and the
// source's sensor filters.
TEST_F(EditTest, PointsAddAndCopyIntoFreeSlots) {
    ModelRecord& model = useModel(0, 3, "Three");
    usePoint(model, 0, 10, "P10");
    ASSERT_EQ(copy_point(3, 10, 11, "P11"), 0);
    EXPECT_STREQ(model.points[1].name, "P11");
    EXPECT_EQ(model.points[1].number, 11);
    EXPECT_EQ(model.points[1].sensors[0].number_of_filters, 1);
    EXPECT_EQ(model.number_of_points, 2);

    // Slots 2 to 511 get numbers 102 to 611, so every point slot is used.
    for (int slot = 2; slot < MAX_POINTS; ++slot) {
        usePoint(model, slot, 100 + slot, "P");
    }
    // Each refusal below adds one text in order. Add and copy fail for lack of a free slot, point
    // 9 does not exist in model 3, and model 4 does not exist.
    EXPECT_EQ(add_point(3, pointEntry(1, "X", 0)), 3003);
    EXPECT_EQ(copy_point(3, 10, 12, "X"), 3003);
    EXPECT_EQ(copy_point(3, 9, 12, "X"), 3003);
    EXPECT_EQ(copy_point(4, 10, 12, "X"), 3003);
    EXPECT_EQ(add_point(4, pointEntry(1, "X", 0)), 3003);
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "Parameter error (all available points are in use for model #3.)",
                           "Parameter error (all available points are in use for model #3.)",
                           "Parameter error (invalid model (#3) point (#9) combo sent to "
                           "copy_point.)",
                           "Parameter error (invalid model (#4) sent to copy_point.)",
                           "Parameter error (invalid model (#4) sent to add_point.)"}));
}

// Storing one valid entry makes the sensor list count 1.
TEST_F(EditTest, SensorListIsStoredAndCounted) {
    std::strcpy(share->sensor_info.name, "21");
    share->sensor_info.flag = 1;
    share->sensor_info.id_value_1 = 5;
    share->sensor_info.id_value_2 = 6;
    ASSERT_EQ(write_sensor_list(*share), 0);
    EXPECT_STREQ(sensor_info.name, "21");
    EXPECT_EQ(sensor_info.id_value_2, 6);
    EXPECT_EQ(sensor_info_count, 1);
    // Without its terminator the id is too long, and refused whole: never cut to 259
    // characters and stored.
    std::memset(share->sensor_info.name, '1', sizeof share->sensor_info.name);
    share->sensor_info.flag = 0;
    EXPECT_EQ(write_sensor_list(*share), 3003);
    // The refused write leaves the stored entry's name and flag as they were.
    EXPECT_STREQ(sensor_info.name, "21");
    EXPECT_EQ(sensor_info.flag, 1);
    EXPECT_EQ(sensor_info_count, 1);
    ASSERT_EQ(texts().size(), 1u);
    // rfind with position 0 returns 0 only when the text starts with the given prefix.
    EXPECT_EQ(texts()[0].rfind("Parameter error (write_sensor_list: the sensor id \"1111", 0), 0u);
    EXPECT_NE(texts()[0].find("\" is too long; a sensor id is 1 to 259 characters"),
              std::string::npos);
}

// The SensorInfo name becomes the id of the sensors that points take from it: a name
// that no model file could hold as an id is refused when it is stored, and the entry
// keeps what it held.
TEST_F(EditTest, SensorListRefusesAnIdThatTheModelFilesCannotHold) {
    struct Case {
        const char* name;
        const char* fault;
    };
    const Case cases[] = {
        {"", "is empty"},                  // the id line would give the next field as the id
        {"1 2", "holds white space"},      // read up to the blank
        {"12\t", "holds white space"},     // the tab ends the field
        {"1\n2", "holds white space"},     // a line feed ends the line
    };
    std::strcpy(share->sensor_info.name, "21");
    share->sensor_info.flag = 1;
    ASSERT_EQ(write_sensor_list(*share), 0);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // Clears the whole buffer first so no bytes of an earlier, longer name remain after the
        // new terminator.
        std::memset(share->sensor_info.name, 0, sizeof share->sensor_info.name);
        std::strcpy(share->sensor_info.name, c.name);
        share->sensor_info.flag = 0;
        // printable_name shows the name with its control characters made visible, both in the
        // failure message and in the expected text.
        EXPECT_EQ(write_sensor_list(*share), 3003) << printable_name(c.name);
        EXPECT_STREQ(sensor_info.name, "21");
        EXPECT_EQ(sensor_info.flag, 1);
        EXPECT_EQ(sensor_info_count, 1);
        expected.push_back(std::string("Parameter error (write_sensor_list: the sensor id \"") +
                           printable_name(c.name) + "\" " + c.fault +
                           "; a sensor id is 1 to 259 characters without white space)");
    }
    EXPECT_EQ(texts(), expected);
    // "INVALID" is no sensor: stored, and counted as none.
    std::strcpy(share->sensor_info.name, "INVALID");
    // The flag in the share is still 0 from the last case; the write is accepted, and an "INVALID"
    // entry leaves the count at 0.
    EXPECT_EQ(write_sensor_list(*share), 0);
    EXPECT_EQ(sensor_info_count, 0);
}

// Sets up model 3 in slot 0 with point 10 in slot 0 and a known sensor list. The share then
// targets logical sensor 0 of that point, with every acquisition value filled, two filters and one
// algorithm value.
class SensorWriteTest : public EditTest {
  protected:
    SensorWriteTest() {
        ModelRecord& model = useModel(0, 3, "Three");
        usePoint(model, 0, 10, "P10");
        knowSensor("12");
        share->model_number = 3;
        share->point_number = 10;
        share->logical_sensor = 0;
        SensorParamInfo& in = share->sensor_params;
        in = SensorParamInfo{};
        in.process_mode_type = 0x30;
        // MAX_ACQUISITION_VALUES is 20, as the stored count shows; the values run from 100 to 119.
        in.number_of_acquisition_values = MAX_ACQUISITION_VALUES;  // every value
        for (int v = 0; v < MAX_ACQUISITION_VALUES; ++v) {
            in.acquisition_values[v] = 100 + v;
        }
        in.number_of_filters = 2;
        in.filters[1].type = 9;
        in.filters[1].number_of_values = 1;
        in.filters[1].values[0] = 2.5f;
        share->algorithm_params = AlgorithmParamInfo{};
        share->algorithm_params.algorithm_type = 0x1001;
        share->algorithm_params.number_of_values = 1;
        share->algorithm_params.values[0] = 6.5f;
    }
    // The sensor record that every write in these tests should reach: sensor 0 of the first point
    // of the first model.
    SensorRecord& sensor() { return model_table[0].points[0].sensors[0]; }
};

TEST_F(SensorWriteTest, SensorParametersGoIntoTheMatchingSensor) {
    // The id values 111 and 222 are not in the share's input; update_sensor_ids also gives them to
    // a sensor it renames to "12".
    ASSERT_EQ(write_Sensor_info(*share), 0);
    EXPECT_EQ(sensor().id_value_1, 111);
    EXPECT_EQ(sensor().id_value_2, 222);
    EXPECT_EQ(sensor().process_mode_type, 0x30);
    EXPECT_EQ(sensor().number_of_acquisition_values, 20);
    EXPECT_EQ(sensor().acquisition_values[19], 119);
    EXPECT_EQ(sensor().number_of_filters, 2);
    EXPECT_EQ(sensor().filters[1].type, 9);
    EXPECT_FLOAT_EQ(sensor().filters[1].values[0], 2.5f);
    // write_Algorithm_info uses the same model, point and sensor lookup and fills the algorithm
    // fields of that sensor.
    ASSERT_EQ(write_Algorithm_info(*share), 0);
    EXPECT_EQ(sensor().algorithm_type, 0x1001);
    EXPECT_EQ(sensor().number_of_algorithm_values, 1);
    EXPECT_FLOAT_EQ(sensor().algorithm_values[0], 6.5f);
}

// Each case makes the lookup fail at one level, and the message names the model, point and logical
// sensor as far as the lookup got.
TEST_F(SensorWriteTest, FailuresNameModelPointAndSensor) {
    struct Case {
        std::int32_t model, point, logical, flag;
        const char* id;
        std::string message;  // before " sent to <operation>"
    } cases[] = {
        {4, 10, 0, 1, "12", "invalid model (#4)"},
        {3, 11, 0, 1, "12", "invalid model (#3) and point (#11) combo"},
        {3, 10, 0, 0, "12", "invalid model (#3), point (#10), logical_sensor (#0) combo"},
        {3, 10, 1, 1, "12", "invalid model (#3), point (#10), logical_sensor (#1) combo"},
        {3, 10, 0, 1, "13", "invalid model (#3), point (#10), logical_sensor (#0) combo"},
    };
    for (const Case& c : cases) {
        // A new local host for each case keeps report_texts to exactly this case's two texts.
        win32ctl::reset();
        cellhost::CellHost local;
        local.createERShare();
        share->model_number = c.model;
        share->point_number = c.point;
        share->logical_sensor = c.logical;
        // Cases three to five each change only one of the list flag, the logical number or the
        // sensor id, and that change alone makes the sensor lookup fail.
        sensor_info.flag = c.flag;
        copy_string(sensor().id, c.id);
        sensor().process_mode_type = 0x31;
        EXPECT_EQ(write_Sensor_info(*share), 3003);
        EXPECT_EQ(write_Algorithm_info(*share), 3003);
        // Neither refused write changes the sensor, so the planted 0x31 and the algorithm type
        // 0x1000 remain.
        EXPECT_EQ(sensor().process_mode_type, 0x31);
        EXPECT_EQ(sensor().algorithm_type, 0x1000);
        EXPECT_EQ(dbtest::report_texts(local),
                  (std::vector<std::string>{
                      "Parameter error (" + c.message + " sent to write_Sensor_info)",
                      "Parameter error (" + c.message + " sent to write_Algorithm_info)"}));
    }
}

TEST_F(SensorWriteTest, PointBeyondTheFirstNSlotsIsNotFound) {
    usePoint(model_table[0], 6, 60, "P60");
    // Only the first number_of_points slots are searched, so point 60 in slot 6 is not found when
    // the count is 2.
    model_table[0].number_of_points = 2;
    share->point_number = 60;
    EXPECT_EQ(write_Sensor_info(*share), 3003);
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Parameter error (invalid model (#3) and point (#60) combo sent to "
                           "write_Sensor_info)"});
}

class SensorIdTest : public EditTest {
  protected:
    SensorIdTest() {
        // Zeroes the whole table so every sensor id is empty except the ones a test sets.
        std::memset(model_table, 0, sizeof model_table);
        knowSensor("12");
    }
    static SensorRecord& at(int model, int point) {
        return model_table[model].points[point].sensors[0];
    }
    // Sets id_value_1 to 1 so a test can tell whether update_sensor_ids rewrote the sensor's
    // values.
    static void setSensor(int model, int point, const char* id, std::int32_t type = 0x30) {
        copy_string(at(model, point).id, id);
        at(model, point).process_mode_type = type;
        at(model, point).id_value_1 = 1;
    }
};

// update_sensor_ids scans every model and point slot. It gives each sensor whose id is neither
// empty nor "INVALID" the id "12", and the values 111 and 222, unless the id already reads "12".
TEST_F(SensorIdTest, EverySensorSlotOfTheTableTakesTheNumber) {
    setSensor(0, 0, "7");
    setSensor(0, 1, "12");  // already the number: values untouched
    setSensor(0, 2, "");    // empty: skipped (as every zero-filled slot)
    setSensor(1, 3, "INVALID");
    setSensor(99, 511, "8", 0x32);  // a model slot counts whether used or not
    ASSERT_EQ(update_sensor_ids(12), 0);
    EXPECT_STREQ(at(0, 0).id, "12");
    EXPECT_EQ(at(0, 0).id_value_1, 111);
    EXPECT_EQ(at(0, 0).id_value_2, 222);
    // A sensor that already has id "12" keeps its values: id_value_1 stays 1.
    EXPECT_EQ(at(0, 1).id_value_1, 1);
    EXPECT_STREQ(at(0, 2).id, "");
    EXPECT_STREQ(at(1, 3).id, "INVALID");
    EXPECT_STREQ(at(99, 511).id, "12");
}

TEST_F(SensorIdTest, UnknownSensorChangesNothing) {
    setSensor(0, 0, "7");
    knowSensor("INVALID");
    // When the list entry is "INVALID", sensor 12 is not found: the call returns 3009 and no
    // sensor is renamed.
    EXPECT_EQ(update_sensor_ids(12), 3009);
    EXPECT_STREQ(at(0, 0).id, "7");
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Sensor error (Could not find Sensor 12 in SensorInfo list)"});
}

// The scan renames a sensor before checking its process_mode_type. With 0x33 it stops there, so
// model 2's sensor is renamed and model 3's is never reached. The message prints the type as 33.
TEST_F(SensorIdTest, InvalidProcessModeTypeStopsAfterChangingThatSensor) {
    setSensor(0, 0, "7");
    setSensor(2, 5, "7", 0x33);
    setSensor(3, 0, "7");
    EXPECT_EQ(update_sensor_ids(12), 3009);
    EXPECT_STREQ(at(0, 0).id, "12");
    EXPECT_STREQ(at(2, 5).id, "12");
    EXPECT_STREQ(at(3, 0).id, "7");  // not visited
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Sensor error (Invalid process_mode_type (33), Model: 2, Point: 5, "
                           "Sensor: 0)"});
}

}  // namespace
