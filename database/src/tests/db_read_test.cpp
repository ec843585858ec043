/*
 * Exercises the read_* query functions of db_read against a model table built by the TableTest
 * fixture, checking what each one writes into a DBShare and what it reports. Every share starts
 * filled with the byte 0x5a, so a field a reader never writes still shows that filler, while
 * fields it resets read -3, "INVALID" or 0. Derived fixtures add a model numbered 3 with points
 * and a sensor named "12". The tests then set the share's query fields before each call. Failures
 * are checked both by the return code 3003 and by the report texts that texts() gathers.
 */
#include "db_read.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "TableFixture.h"

namespace {

using dbtest::TableTest;

// Returns a heap share whose every byte is 0x5a, so a test can tell the fields a reader writes or
// resets from those it leaves alone; the check on points[1].sensor_names[0][0] depends on this
// filler.
std::unique_ptr<DBShare> make_share() {
    auto share = std::make_unique<DBShare>();
    std::memset(share.get(), 0x5a, sizeof(DBShare));  // whatever a requestor left there
    return share;
}

class QueryTest : public TableTest {
  protected:
    // The empty-table test relies on this call leaving no model for read_model_list to list; other
    // tests add their models with useModel afterwards.
    QueryTest() { freeTable(); }
    std::unique_ptr<DBShare> share = make_share();
};

// With NONE_OR_ALL and no models, read_model_list returns 0 and a count of 0, and every models
// entry is reset rather than left at the 0x5a filler.
TEST_F(QueryTest, ModelListOfAnEmptyTableResetsEveryEntry) {
    share->model_number = NONE_OR_ALL;
    EXPECT_EQ(read_model_list(*share), 0);
    EXPECT_EQ(share->entry_count, 0);
    for (const ModelInfo& entry : share->models) {
        EXPECT_EQ(entry.number, -3);
        EXPECT_STREQ(entry.name, "INVALID");
        EXPECT_EQ(entry.control_mode, -3);
        EXPECT_EQ(entry.process_type, -3);
        EXPECT_EQ(entry.output, -3);
        EXPECT_EQ(entry.number_of_phases, 0);
        EXPECT_EQ(entry.number_of_points, 0);
    }
    // A table with nothing to list is not an error, so nothing is reported.
    EXPECT_TRUE(texts().empty());
}

// Slots 0 and 1 hold models 7 and 8, so the count is 2 and models[2] keeps the reset values; the
// odd process_type 0x1234 shows the value is copied as it stands.
TEST_F(QueryTest, ModelListCopiesFieldsByMeaning) {
    ModelRecord& model = useModel(0, 7, "Bracket");
    model.control_mode = CYCLE;
    model.output = OUTPUT_FILE;
    model.process_type = 0x1234;
    model.number_of_phases = 1;
    model.number_of_points = 9;
    useModel(1, 8, "Door");
    share->model_number = NONE_OR_ALL;
    ASSERT_EQ(read_model_list(*share), 0);
    ASSERT_EQ(share->entry_count, 2);
    const ModelInfo& entry = share->models[0];
    EXPECT_EQ(entry.number, 7);
    EXPECT_STREQ(entry.name, "Bracket");
    EXPECT_EQ(entry.control_mode, CYCLE);
    EXPECT_EQ(entry.process_type, 0x1234);
    EXPECT_EQ(entry.output, OUTPUT_FILE);
    EXPECT_EQ(entry.number_of_phases, 1);
    EXPECT_EQ(entry.number_of_points, 9);
    EXPECT_STREQ(share->models[1].name, "Door");
    EXPECT_EQ(share->models[2].number, -3);
}

// Model number 5 sits in both slot 3 and slot 5; only the entry in the lower slot is returned,
// giving a count of 1.
TEST_F(QueryTest, ModelListByNumberFindsTheLowerOfTwoSlots) {
    useModel(0, 4, "First");
    useModel(3, 5, "Second");
    useModel(5, 5, "Third");
    share->model_number = 5;
    ASSERT_EQ(read_model_list(*share), 0);
    EXPECT_EQ(share->entry_count, 1);
    EXPECT_STREQ(share->models[0].name, "Second");
    EXPECT_STREQ(share->models[1].name, "INVALID");

    // A number that no slot holds gives a count of 0 and, unlike a bad phase in the point query,
    // no report.
    share->model_number = 6;
    EXPECT_EQ(read_model_list(*share), 0);
    EXPECT_EQ(share->entry_count, 0);
    EXPECT_TRUE(texts().empty());
}

// A match needs both the model number and either NONE_OR_ALL or the number stored in that model's
// phase record.
TEST_F(QueryTest, PhaseListCopiesTheUsedPhase) {
    ModelRecord& model = useModel(0, 3, "Bracket");
    copy_string(model.phase.name, "Run");
    model.phase.number = 1;
    model.phase.number_of_points = 2;
    model.phase.point_numbers[0] = 20;
    model.phase.point_numbers[1] = 10;
    model.phase.point_numbers[2] = 99;  // beyond the count: not copied

    // Each case gives the model and phase asked for and the count expected; NONE_OR_ALL as the
    // model matches nothing rather than every model.
    struct Case {
        std::int32_t model, phase, count;
    } cases[] = {
        {3, NONE_OR_ALL, 1}, {3, 1, 1}, {3, 2, 0},  // another phase number
        {NONE_OR_ALL, 1, 0},                        // -3 names no model here
        {4, NONE_OR_ALL, 0},                        // no such model
    };
    for (const Case& c : cases) {
        // A fresh filler share per case keeps one case's output from satisfying the next case's
        // checks.
        share = make_share();
        share->model_number = c.model;
        share->phase_number = c.phase;
        EXPECT_EQ(read_phase_list(*share), 0);
        EXPECT_EQ(share->entry_count, c.count) << c.model << " " << c.phase;
        if (c.count == 1) {
            EXPECT_STREQ(share->phase.name, "Run");
            EXPECT_EQ(share->phase.number_of_points, 2);
            EXPECT_EQ(share->phase.point_numbers[1], 10);
            // Point numbers past number_of_points are reset to -3, so the 99 stored at index 2 in
            // the table is not passed on.
            EXPECT_EQ(share->phase.point_numbers[2], -3);
        } else {
            EXPECT_STREQ(share->phase.name, "INVALID");
            // On a miss the point_numbers array is reset as well; index 511 is checked as a far
            // entry.
            EXPECT_EQ(share->phase.point_numbers[511], -3);
        }
    }
    EXPECT_TRUE(texts().empty());
}

// Model 3 holds points 10, 20 and 30 in slots 0, 2 and 5; point 20 is tied to sensor "13" while
// the only known sensor is "12", and phase 1 lists point 20 before point 10.
class PointQueryTest : public QueryTest {
  protected:
    PointQueryTest() {
        ModelRecord& model = useModel(0, 3, "Bracket");
        usePoint(model, 0, 10, "P10");
        usePoint(model, 2, 20, "P20", "13");  // another sensor
        usePoint(model, 5, 30, "P30");        // in no phase
        copy_string(model.phase.name, "Run");
        model.phase.number = 1;
        model.phase.number_of_points = 2;
        model.phase.point_numbers[0] = 20;
        model.phase.point_numbers[1] = 10;
        knowSensor("12");
        share->model_number = 3;
        share->point_query_mode = ALL_SENSORS_MODE;
    }
};

// With both phase and point at NONE_OR_ALL, every point of the model is listed in slot order, and
// the entries after the last are reset.
TEST_F(PointQueryTest, AllPointsOfTheModelInSlotOrder) {
    share->phase_number = NONE_OR_ALL;
    share->point_number = NONE_OR_ALL;
    ASSERT_EQ(read_Model_Phase_Point_info(*share), 0);
    ASSERT_EQ(share->entry_count, 3);
    EXPECT_STREQ(share->points[0].name, "P10");
    EXPECT_STREQ(share->points[1].name, "P20");
    EXPECT_STREQ(share->points[2].name, "P30");
    const PointInfo& entry = share->points[0];
    EXPECT_EQ(entry.number, 10);
    EXPECT_EQ(entry.acquisition_mode, CONT_3D);
    EXPECT_EQ(entry.rate_code, 2);
    EXPECT_EQ(entry.column_step, 4);
    EXPECT_EQ(entry.number_of_matching_sensors, 1);
    // Under ALL_SENSORS_MODE, point 10 matches sensor "12", giving one matching sensor at index 0
    // with flag 0.
    EXPECT_EQ(entry.sensor_flags[0], 0);
    EXPECT_STREQ(entry.sensor_names[0], "12");
    EXPECT_EQ(entry.display_sensor, 0);
    EXPECT_EQ(entry.display_mode, DISPLAY_PROC);
    // The point whose sensor is another: no match, its name field left as it was.
    EXPECT_EQ(share->points[1].number_of_matching_sensors, 0);
    EXPECT_EQ(share->points[1].sensor_flags[0], -3);
    // The 0x5a byte shows that the name slot is not written when no sensor matches, while the flag
    // slot is reset to -3.
    EXPECT_EQ(share->points[1].sensor_names[0][0], 0x5a);
    EXPECT_EQ(share->points[3].number, -3);
    EXPECT_STREQ(share->points[3].name, "INVALID");
}

// With the phase at NONE_OR_ALL, a point number picks just that point; an unknown one gives a
// count of 0 and the call still returns 0.
TEST_F(PointQueryTest, OnePointOfTheModel) {
    share->phase_number = NONE_OR_ALL;
    share->point_number = 30;
    ASSERT_EQ(read_Model_Phase_Point_info(*share), 0);
    EXPECT_EQ(share->entry_count, 1);
    EXPECT_STREQ(share->points[0].name, "P30");
    share->point_number = 31;
    ASSERT_EQ(read_Model_Phase_Point_info(*share), 0);
    EXPECT_EQ(share->entry_count, 0);
}

// Once a phase is given, the point argument is ignored and the entries follow the phase's point
// list, so point 20 comes before point 10.
TEST_F(PointQueryTest, PointsOfAPhaseInItsOrderWhateverThePointArgument) {
    share->phase_number = 1;
    share->point_number = 30;
    ASSERT_EQ(read_Model_Phase_Point_info(*share), 0);
    ASSERT_EQ(share->entry_count, 2);
    EXPECT_STREQ(share->points[0].name, "P20");
    EXPECT_STREQ(share->points[1].name, "P10");
}

// A phase number that the model's phase record does not carry returns 3003 with a count of 0 and
// exactly one report, whose source is db_read.cpp.
TEST_F(PointQueryTest, PhaseOfAnotherNumberFails) {
    share->phase_number = 2;
    EXPECT_EQ(read_Model_Phase_Point_info(*share), 3003);
    EXPECT_EQ(share->entry_count, 0);
    ASSERT_EQ(dbtest::reports(host).size(), 1u);
    EXPECT_EQ(dbtest::reports(host)[0].source, "db_read.cpp");
    EXPECT_EQ(texts()[0],
              "Parameter error (invalid model (#3) and phase (#2) combo sent to "
              "read_Model_Phase_Point_info)");
}

// The third phase point, 77, belongs to no point of the model. The two earlier points are still
// filled in, the count includes the failed entry, which stays reset, and the call returns 3003
// with one report.
TEST_F(PointQueryTest, PhasePointThatNoPointHasFailsAfterTheEarlierOnes) {
    model_table[0].phase.number_of_points = 3;
    model_table[0].phase.point_numbers[2] = 77;
    share->phase_number = 1;
    EXPECT_EQ(read_Model_Phase_Point_info(*share), 3003);
    EXPECT_EQ(share->entry_count, 3);
    EXPECT_STREQ(share->points[1].name, "P10");
    EXPECT_STREQ(share->points[2].name, "INVALID");
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Parameter error (could not find a point for model (#3) phase (#1) "
                           "combo sent to read_Model_Phase_Point_info.)"});
}

// In ACTIVE_SENSOR_MODE the known sensor counts only when its flag is set, so with flag 0 point 10
// gets no matching sensor.
TEST_F(PointQueryTest, ActiveSensorModeNeedsAUsableSensor) {
    share->point_query_mode = ACTIVE_SENSOR_MODE;
    share->phase_number = NONE_OR_ALL;
    share->point_number = 10;
    sensor_info.flag = 0;
    ASSERT_EQ(read_Model_Phase_Point_info(*share), 0);
    EXPECT_EQ(share->points[0].number_of_matching_sensors, 0);
    EXPECT_EQ(share->points[0].sensor_flags[0], -3);

    // The same share is queried again without a reset, so the flag changing from -3 to 0 shows
    // that the second call rewrites it.
    sensor_info.flag = 1;
    ASSERT_EQ(read_Model_Phase_Point_info(*share), 0);
    EXPECT_EQ(share->points[0].number_of_matching_sensors, 1);
    EXPECT_EQ(share->points[0].sensor_flags[0], 0);
    EXPECT_STREQ(share->points[0].sensor_names[0], "12");
}

// A mode outside the known ones still lists all three points and returns 0, but leaves each point
// without sensor matches and reports once per entry, giving three identical texts; display_mode is
// set regardless.
TEST_F(PointQueryTest, UnknownModeReportsPerEntryAndSucceeds) {
    share->point_query_mode = 0;
    share->phase_number = NONE_OR_ALL;
    share->point_number = NONE_OR_ALL;
    ASSERT_EQ(read_Model_Phase_Point_info(*share), 0);
    EXPECT_EQ(share->entry_count, 3);
    EXPECT_EQ(share->points[0].number_of_matching_sensors, 0);
    EXPECT_EQ(share->points[0].sensor_flags[0], -3);
    EXPECT_EQ(share->points[0].display_mode, DISPLAY_PROC);
    EXPECT_EQ(texts(), std::vector<std::string>(
                           3, "Parameter error (Invalid mode sent to read_Point_info)"));
}

// read_sensor_list copies the known sensor's name and flag and leaves id_value_1 alone.
// sensor_info_count is 1 unless the name equals "INVALID" ignoring case, so "INVALIDX" still
// counts.
TEST_F(QueryTest, SensorListCopiesNameAndFlagAndCountsTheSensor) {
    struct Case {
        const char* name;
        int count;
    } cases[] = {
        {"12", 1},
        {"INVALID", 0},
        {"invalid", 0},  // compared without regard to case
        {"INVALIDX", 1},
    };
    // The share is not replaced between cases, so id_value_1 is set again each time to show that
    // it survives the call.
    for (const Case& c : cases) {
        knowSensor(c.name, 1);
        share->sensor_info.id_value_1 = 55;
        ASSERT_EQ(read_sensor_list(*share), 0);
        EXPECT_STREQ(share->sensor_info.name, c.name);
        EXPECT_EQ(share->sensor_info.flag, 1);
        EXPECT_EQ(share->sensor_info.id_value_1, 55);  // not written
        EXPECT_EQ(sensor_info_count, c.count) << c.name;
    }
}

// Model 3 holds point 10 on the known sensor "12" and point 11 on sensor "13"; the query defaults
// to point 10 and logical sensor 0.
class SensorQueryTest : public QueryTest {
  protected:
    SensorQueryTest() {
        ModelRecord& model = useModel(0, 3, "Bracket");
        usePoint(model, 0, 10, "P10");
        usePoint(model, 1, 11, "P11", "13");
        knowSensor("12");
        share->model_number = 3;
        share->point_number = 10;
        share->logical_sensor = 0;
    }
};

// Values past each count are reset to -3: acquisition_values[3] after three values, value 2 of a
// filter with two values, and the type of filter 1 when there is one filter.
TEST_F(SensorQueryTest, SensorParametersOfTheMatchingSensor) {
    ASSERT_EQ(read_Sensor_info(*share), 0);
    const SensorParamInfo& out = share->sensor_params;
    EXPECT_EQ(out.process_mode_type, 0x31);
    EXPECT_EQ(out.number_of_acquisition_values, 3);
    EXPECT_EQ(out.acquisition_values[1], -20);
    EXPECT_EQ(out.acquisition_values[3], -3);
    EXPECT_EQ(out.number_of_filters, 1);
    EXPECT_EQ(out.filters[0].type, 5);
    EXPECT_EQ(out.filters[0].number_of_values, 2);
    EXPECT_FLOAT_EQ(out.filters[0].values[1], -0.25f);
    EXPECT_FLOAT_EQ(out.filters[0].values[2], -3.0f);
    EXPECT_EQ(out.filters[1].type, -3);
}

// Counts larger than the share's arrays are cut to the array sizes: 1000 acquisition values become
// 20, 9 filters become 4, and 7 values of filter 3 become 6.
TEST_F(SensorQueryTest, CountsBeyondTheArraysCopyNoMore) {
    SensorRecord& sensor = model_table[0].points[0].sensors[0];
    sensor.number_of_acquisition_values = 1000;
    sensor.number_of_filters = 9;
    sensor.filters[3].number_of_values = 7;
    ASSERT_EQ(read_Sensor_info(*share), 0);
    EXPECT_EQ(share->sensor_params.number_of_acquisition_values, 20);
    EXPECT_EQ(share->sensor_params.number_of_filters, 4);
    EXPECT_EQ(share->sensor_params.filters[3].number_of_values, 6);
}

// Each case must return 3003 and reset the parameters. Only an unknown model or a point the model
// lacks is reported; a point on another sensor and a logical sensor with no entry fail without a
// report.
TEST_F(SensorQueryTest, FailuresResetTheParameters) {
    struct Case {
        std::int32_t model, point, logical;
        const char* report;  // empty: none
    } cases[] = {
        {4, 10, 0, "Parameter error (invalid model (#4) sent to read_Sensor_info)"},
        {3, 12, 0,
         "Parameter error (invalid model (#3) and point (#12) combo sent to read_Sensor_info)"},
        {3, 11, 0, ""},  // the point's sensor is another one
        {3, 10, 1, ""},  // no SensorInfo entry 1
    };
    for (const Case& c : cases) {
        share = make_share();
        share->model_number = c.model;
        share->point_number = c.point;
        share->logical_sensor = c.logical;
        // Report texts build up across the cases of this one test, so each case is judged by how
        // many lines it adds.
        const std::size_t before = texts().size();
        EXPECT_EQ(read_Sensor_info(*share), 3003);
        EXPECT_EQ(share->sensor_params.number_of_filters, -3);
        EXPECT_EQ(share->sensor_params.process_mode_type, -3);
        EXPECT_EQ(share->sensor_params.number_of_acquisition_values, 0);
        const std::vector<std::string> now = texts();
        if (c.report[0] == '\0') {
            EXPECT_EQ(now.size(), before);
        } else {
            ASSERT_EQ(now.size(), before + 1);
            EXPECT_EQ(now.back(), c.report);
        }
    }
}

// Point 70 sits in slot 7, but with number_of_points set to 3 only slots 0 to 2 are searched, so
// the lookup fails as an invalid combo and point_number is left as asked.
TEST_F(SensorQueryTest, PointBeyondTheFirstNSlotsIsNotFound) {
    ModelRecord& model = model_table[0];
    usePoint(model, 7, 70, "P70");
    model.number_of_points = 3;  // slots 0..2 are searched
    share->point_number = 70;
    EXPECT_EQ(read_Sensor_info(*share), 3003);
    EXPECT_EQ(share->point_number, 70);
    EXPECT_EQ(texts().back(),
              "Parameter error (invalid model (#3) and point (#70) combo sent to "
              "read_Sensor_info)");
}

// With the usable sensor "12" behind point 10, the algorithm parameters are copied, and values
// past number_of_values read -3.
TEST_F(SensorQueryTest, AlgorithmParametersNeedAUsableSensor) {
    ASSERT_EQ(read_Algorithm_info(*share), 0);
    EXPECT_EQ(share->algorithm_params.algorithm_type, 0x1000);
    EXPECT_EQ(share->algorithm_params.number_of_values, 2);
    EXPECT_FLOAT_EQ(share->algorithm_params.values[0], 3.75f);
    EXPECT_FLOAT_EQ(share->algorithm_params.values[2], -3.0f);

    // Clearing the known sensor's flag makes the same query return 3003, reset the parameters and
    // report the model, point and logical sensor together.
    sensor_info.flag = 0;
    EXPECT_EQ(read_Algorithm_info(*share), 3003);
    EXPECT_EQ(share->algorithm_params.algorithm_type, -3);
    EXPECT_EQ(share->algorithm_params.number_of_values, 0);
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Parameter error (invalid model (#3), point (#10), logical_sensor "
                           "(#0) combo sent to read_Algorithm_info)"});
}

}  // namespace
