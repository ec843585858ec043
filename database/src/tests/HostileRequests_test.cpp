// Requests as a peer with a bug writes them, through the task's block: each is refused
// whole with its status word written and one report, nothing of it is stored in the
// table or the files, and the next, normal request is served as before.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TaskHost.h"

namespace {

using namespace dbtest;

// Everything that the queries tell of the table, and every file of "config".
struct Snapshot {
    // Built by snapshot() from query answers only: the sensor list entry, then each model with its
    // phase and its points, and for each point with a sensor the raw bytes of its sensor and
    // algorithm parameters.
    std::string table;
    // Keyed by file name alone, not path, and filled only from the top level of the config folder,
    // since snapshot() uses a non-recursive directory_iterator.
    std::map<std::string, std::string> files;

    // Equal only when the query text and every file's bytes both match, so a change either in the
    // task's table or on disk makes two snapshots differ.
    bool operator==(const Snapshot& other) const {
        return table == other.table && files == other.files;
    }
};

// Each test starts from a freshly written config and a task whose DB_INITIALIZE answered 0 with no
// report, so report counts and snapshots are measured from a clean start.
class HostileRequestTest : public TaskTest {
  protected:
    HostileRequestTest() {
        writeConfig();
        start();
        EXPECT_EQ(send(DB_INITIALIZE), 0);
        listBracketSensor();
        // Any report here would be counted against the first row, and
        // TheUnspoiledRequestsAreStored expects texts() to stay empty throughout.
        EXPECT_TRUE(texts().empty());
    }

    // A request as the cell's requesters send it: the status word reset to 0 first.
    std::int32_t request(std::int32_t command, const std::function<void(DBShare&)>& arguments) {
        // The reset runs before the row's own arguments, so the returned status is what the task
        // wrote and not a value left by an earlier request.
        return send(command, [&](DBShare& s) {
            s.status = 0;
            arguments(s);
        });
    }

    // Reads the whole table through get requests, so it takes the block over; anything a caller
    // still needs from the block must be copied out first.
    Snapshot snapshot() {
        std::ostringstream out;
        EXPECT_EQ(send(DB_GET_SENSOR_LIST), 0);
        out << "sensor " << share->sensor_info.name << " " << share->sensor_info.flag << "\n";
        // NONE_OR_ALL as the model number asks for every model; entry_count then says how many
        // entries of models[] are filled.
        EXPECT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = NONE_OR_ALL; }), 0);
        // entry_count and the block are reused by each answer below, so the model list is copied
        // out before the loop sends further requests.
        std::vector<ModelInfo> models(share->models, share->models + share->entry_count);
        for (const ModelInfo& m : models) {
            out << "model " << m.number << " " << m.name << " " << m.control_mode << " "
                << m.process_type << " " << m.output << " " << m.number_of_phases << " "
                << m.number_of_points << "\n";
            // Every phase of the model is asked for; a phase count above one is refused by
            // DB_ADD_MODEL, so one entry is the only answer with content.
            EXPECT_EQ(send(DB_GET_PHASES,
                           [&m](DBShare& s) {
                               s.model_number = m.number;
                               s.phase_number = NONE_OR_ALL;
                           }),
                      0);
            // With zero phases nothing is written, so a model without a phase and one whose phase
            // has no points give different text.
            if (share->entry_count == 1) {
                const PhaseInfo& phase = share->phase;
                out << " phase " << phase.number << " " << phase.name << " :";
                // Only the first number_of_points entries of the point map are printed; later
                // slots are not part of the phase.
                for (int j = 0; j < phase.number_of_points; ++j) {
                    out << " " << phase.point_numbers[j];
                }
                out << "\n";
            }
            EXPECT_EQ(send(DB_GET_POINTS,
                           [&m](DBShare& s) {
                               s.point_query_mode = ALL_SENSORS_MODE;
                               s.model_number = m.number;
                               s.phase_number = NONE_OR_ALL;
                               s.point_number = NONE_OR_ALL;
                           }),
                      0);
            // Copied out for the same reason as the models: each parameter query below overwrites
            // the block.
            std::vector<PointInfo> points(share->points, share->points + share->entry_count);
            for (const PointInfo& p : points) {
                out << " point " << p.number << " " << p.name << " " << p.acquisition_mode << " "
                    << p.rate_code << " " << p.column_step << " " << p.number_of_matching_sensors
                    << " " << p.sensor_flags[0] << " " << p.display_sensor << " "
                    << p.display_mode << "\n";
                if (p.sensor_flags[0] != 0) {
                    continue;  // no sensor of the SensorInfo entry: nothing more to ask
                }
                // Logical sensor 0 of this model's point; the same selection serves both parameter
                // queries.
                const auto select = [&m, &p](DBShare& s) {
                    s.model_number = m.number;
                    s.point_number = p.number;
                    s.logical_sensor = 0;
                };
                EXPECT_EQ(send(DB_GET_SENSOR_INFO, select), 0);
                // The whole struct goes in as raw bytes, so a change to any of its fields alters
                // the snapshot without each field being named here.
                out << "  sensor "
                    << std::string(reinterpret_cast<const char*>(&share->sensor_params),
                                   sizeof share->sensor_params)
                    << "\n";
                EXPECT_EQ(send(DB_GET_ALGORITHM_INFO, select), 0);
                out << "  algorithm "
                    << std::string(reinterpret_cast<const char*>(&share->algorithm_params),
                                   sizeof share->algorithm_params)
                    << "\n";
            }
        }
        Snapshot taken;
        taken.table = out.str();
        // readFile is applied to every top-level entry, so the config folder is expected to hold
        // regular files only.
        for (const auto& entry : std::filesystem::directory_iterator(host.path("config"))) {
            taken.files[entry.path().filename().string()] =
                cellhost::readFile(entry.path().string());
        }
        return taken;
    }
};

// Valid requests, each of which a row below spoils in one field.
ModelInfo gear() {
    // Value-initialised, so every field not set below is zero and the name bytes after its
    // terminator are zero too.
    ModelInfo entry{};
    // 50 is free in the written config: TheUnspoiledRequestsAreStored adds it and expects 0.
    entry.number = 50;
    std::strcpy(entry.name, "Gear");
    entry.control_mode = CYCLE;
    entry.process_type = PROCESS_TYPE_DEFAULT;
    entry.output = OUTPUT_INTERNAL;
    return entry;
}

// Bracket #3 copied under the free number 51; the memset zeroes the whole of new_name so no bytes
// of an earlier request remain after the terminator.
void copy_of_bracket(DBShare& s) {
    s.model_number = 3;
    s.new_number = 51;
    std::memset(s.new_name, 0, sizeof s.new_name);
    std::strcpy(s.new_name, "Bracket_1");
}

// Only the model number varies between the refused rows (update_with) and the accepted one, so the
// rest of this request must be valid for Bracket.
void update_of_bracket(DBShare& s) {
    s.model_number = 3;
    s.points[0].rate_code = NONE_OR_ALL;
    s.points[0].column_step = NONE_OR_ALL;
    s.models[0].output = OUTPUT_FILE;
}

// A phase for DefaultScan (#0), which has no phase and no points.
PhaseInfo run_phase() {
    // Value-initialised, so number_of_points is 0 and an unspoiled phase needs no point of
    // DefaultScan.
    PhaseInfo phase{};
    phase.number = 0;
    std::strcpy(phase.name, "Run");
    return phase;
}

// A third point for Bracket (#3), whose points are 10 "P10" and 20 "P20".
PointInfo p30() {
    // Number 30 and name "P30" collide with neither P10 nor P20; with one matching sensor, display
    // sensor 0 is that sensor's index and so is valid.
    PointInfo point{};
    point.number = 30;
    std::strcpy(point.name, "P30");
    point.acquisition_mode = SNGL_2D;
    point.rate_code = 2;
    point.column_step = 1;
    point.number_of_matching_sensors = 1;
    point.sensor_flags[0] = 0;
    point.display_sensor = 0;
    point.display_mode = DISPLAY_RAW;
    return point;
}

// Both parameter setters aim at sensor 0 of Bracket's point 10, which snapshot() reads back
// through the same selection.
void bracket_point_10(DBShare& s) {
    s.model_number = 3;
    s.point_number = 10;
    s.logical_sensor = 0;
}

// Counts stay inside the limits the rows name: 3 of at most 20 acquisition values, 1 of at most 4
// filters, 2 of at most 6 values.
SensorParamInfo sensor_params() {
    SensorParamInfo params{};
    params.process_mode_type = 0x31;
    params.number_of_acquisition_values = 3;
    params.acquisition_values[0] = 1;
    params.acquisition_values[1] = 2;
    params.acquisition_values[2] = 3;
    params.number_of_filters = 1;
    params.filters[0].type = 5;
    params.filters[0].number_of_values = 2;
    params.filters[0].values[0] = 0.5f;
    params.filters[0].values[1] = 1.5f;
    return params;
}

AlgorithmParamInfo algorithm_params() {
    AlgorithmParamInfo params{};
    params.algorithm_type = 0x1000;
    params.number_of_values = 2;
    params.values[0] = 1.0f;
    params.values[1] = 2.0f;
    return params;
}

// One request: its trace label, command, arguments, expected status word and a part of the report
// it must produce.
struct Row {
    const char* what;
    std::int32_t command;
    std::function<void(DBShare&)> arguments;
    std::int32_t status;
    const char* report;  // a part of the one report's text
};

// Each builder starts from the valid request and then applies one spoil, so a row differs from an
// accepted request in one field only; an empty spoil gives the request
// TheUnspoiledRequestsAreStored expects to be stored.
std::function<void(DBShare&)> add_model_with(const std::function<void(ModelInfo&)>& spoil) {
    return [spoil](DBShare& s) {
        s.models[0] = gear();
        spoil(s.models[0]);
    };
}

std::function<void(DBShare&)> copy_with(const std::function<void(DBShare&)>& spoil) {
    return [spoil](DBShare& s) {
        copy_of_bracket(s);
        spoil(s);
    };
}

// Takes a number rather than a spoil, as the model number is the only field the refused update
// rows change.
std::function<void(DBShare&)> update_with(std::int32_t model) {
    return [model](DBShare& s) {
        update_of_bracket(s);
        s.model_number = model;
    };
}

// Aimed at model 0, DefaultScan, which has no phase and no points.
std::function<void(DBShare&)> add_phase_with(const std::function<void(PhaseInfo&)>& spoil) {
    return [spoil](DBShare& s) {
        s.model_number = 0;
        s.phase = run_phase();
        spoil(s.phase);
    };
}

std::function<void(DBShare&)> add_point_with(const std::function<void(PointInfo&)>& spoil) {
    return [spoil](DBShare& s) {
        s.model_number = 3;
        s.points[0] = p30();
        spoil(s.points[0]);
    };
}

std::function<void(DBShare&)> sensor_info_with(
    const std::function<void(SensorParamInfo&)>& spoil) {
    return [spoil](DBShare& s) {
        bracket_point_10(s);
        s.sensor_params = sensor_params();
        spoil(s.sensor_params);
    };
}

std::function<void(DBShare&)> algorithm_info_with(
    const std::function<void(AlgorithmParamInfo&)>& spoil) {
    return [spoil](DBShare& s) {
        bracket_point_10(s);
        s.algorithm_params = algorithm_params();
        spoil(s.algorithm_params);
    };
}

// `listed`: Bracket's point 10 as DB_GET_POINTS left it in point entry 0.
std::vector<Row> hostile_rows(const PointInfo& listed) {
    // The same range text is expected from all three model commands for every bad number.
    const char* MODEL_RANGE = "is outside 0 to 99";
    std::vector<Row> rows;
    // Six numbers times three commands give 18 rows: -1, -3 (the value NONE_OR_ALL reports as),
    // 100 just above the range, 500, and both int extremes.
    for (const std::int32_t number : {-1, -3, 100, 500, INT_MIN, INT_MAX}) {
        rows.push_back({"add_model number", DB_ADD_MODEL,
                        add_model_with([number](ModelInfo& m) { m.number = number; }), 3003,
                        MODEL_RANGE});
        rows.push_back({"copy_model new number", DB_COPY_MODEL,
                        copy_with([number](DBShare& s) { s.new_number = number; }), 3003,
                        MODEL_RANGE});
        rows.push_back({"update model number", DB_UPDATE_MODEL, update_with(number), 3003,
                        MODEL_RANGE});
    }
    // A name that fills its array is reported as "is too long" by the add commands but as "has no
    // terminating zero" by the copy, so each row names the text its command gives.
    const std::vector<Row> others = {
        {"add_model phases INT_MAX", DB_ADD_MODEL,
         add_model_with([](ModelInfo& m) { m.number_of_phases = INT_MAX; }), 3003,
         "the number of phases 2147483647 is outside 0 to 1"},
        {"add_model phases -1", DB_ADD_MODEL,
         add_model_with([](ModelInfo& m) { m.number_of_phases = -1; }), 3003,
         "the number of phases -1 is outside 0 to 1"},
        {"add_model points -1", DB_ADD_MODEL,
         add_model_with([](ModelInfo& m) { m.number_of_points = -1; }), 3003,
         "the number of points -1 is outside 0 to 512"},
        {"add_model points 513", DB_ADD_MODEL,
         add_model_with([](ModelInfo& m) { m.number_of_points = 513; }), 3003,
         "the number of points 513 is outside 0 to 512"},
        {"add_model name without terminator", DB_ADD_MODEL,
         add_model_with([](ModelInfo& m) { std::memset(m.name, 'x', sizeof m.name); }), 3003,
         "is too long"},
        {"copy_model name without terminator", DB_COPY_MODEL,
         copy_with([](DBShare& s) { std::memset(s.new_name, 'x', sizeof s.new_name); }), 3003,
         "has no terminating zero"},
        {"add_phase points INT_MAX", DB_ADD_PHASE,
         add_phase_with([](PhaseInfo& p) { p.number_of_points = INT_MAX; }), 3003,
         "the number of points 2147483647 is outside 0 to 512"},
        {"add_phase points 513", DB_ADD_PHASE,
         add_phase_with([](PhaseInfo& p) { p.number_of_points = 513; }), 3003,
         "the number of points 513 is outside 0 to 512"},
        {"add_phase points INT_MIN", DB_ADD_PHASE,
         add_phase_with([](PhaseInfo& p) { p.number_of_points = INT_MIN; }), 3003,
         "the number of points -2147483648 is outside 0 to 512"},
        {"add_phase point 999 of a model without points", DB_ADD_PHASE,
         add_phase_with([](PhaseInfo& p) {
             // Model 0 has no points, so any point number in the map must be refused, here the
             // first and only entry.
             p.number_of_points = 1;
             p.point_numbers[0] = 999;
         }),
         3003, "point 999 (entry 0 of the point map) is no point of the model #0"},
        {"add_phase name without terminator", DB_ADD_PHASE,
         add_phase_with([](PhaseInfo& p) { std::memset(p.name, 'r', sizeof p.name); }), 3003,
         "is too long"},
        {"add_point P10 again, as DB_GET_POINTS left it", DB_ADD_POINT,
         [listed](DBShare& s) {
             // The entry exactly as DB_GET_POINTS returned it is sent back, so every field is
             // valid and only the duplicate number 10 causes the refusal.
             s.model_number = 3;
             s.points[0] = listed;  // sent back as it stands
         },
         3003, "the point number 10 is taken by the point \"P10\" of the model #3"},
        {"add_point number of P10", DB_ADD_POINT,
         add_point_with([](PointInfo& p) { p.number = 10; }), 3003,
         "the point number 10 is taken by the point \"P10\""},
        {"add_point name of P20", DB_ADD_POINT,
         add_point_with([](PointInfo& p) { std::strcpy(p.name, "P20"); }), 3003,
         "the point name \"P20\" is taken by the point #20 of the model #3"},
        {"add_point number -3", DB_ADD_POINT,
         add_point_with([](PointInfo& p) { p.number = NONE_OR_ALL; }), 3003,
         "the point number -3 is outside 0 to 511"},
        {"add_point number 512", DB_ADD_POINT,
         add_point_with([](PointInfo& p) { p.number = 512; }), 3003,
         "the point number 512 is outside 0 to 511"},
        {"add_point sensors INT_MAX", DB_ADD_POINT,
         add_point_with([](PointInfo& p) { p.number_of_matching_sensors = INT_MAX; }), 3003,
         "the number of sensors 2147483647 is outside 0 to 1"},
        {"add_point sensors -1", DB_ADD_POINT,
         add_point_with([](PointInfo& p) { p.number_of_matching_sensors = -1; }), 3003,
         "the number of sensors -1 is outside 0 to 1"},
        {"add_point display sensor 2", DB_ADD_POINT,
         add_point_with([](PointInfo& p) { p.display_sensor = 2; }), 3003,
         "the display sensor 2 is neither -3 (none) nor the index of one of the point's 1 "
         "sensors"},
        {"add_point display sensor 0 without sensors", DB_ADD_POINT,
         add_point_with([](PointInfo& p) { p.number_of_matching_sensors = 0; }), 3003,
         "the display sensor 0 is neither -3 (none) nor the index of one of the point's 0 "
         "sensors"},
        {"add_point name without terminator", DB_ADD_POINT,
         add_point_with([](PointInfo& p) { std::memset(p.name, 'p', sizeof p.name); }), 3003,
         "is too long"},
        {"set_sensor_info acquisition values 21", DB_SET_SENSOR_INFO,
         sensor_info_with([](SensorParamInfo& p) { p.number_of_acquisition_values = 21; }),
         3003, "the number of acquisition values 21 is outside 0 to 20"},
        {"set_sensor_info acquisition values -1", DB_SET_SENSOR_INFO,
         sensor_info_with([](SensorParamInfo& p) { p.number_of_acquisition_values = -1; }),
         3003, "the number of acquisition values -1 is outside 0 to 20"},
        {"set_sensor_info filters INT_MAX", DB_SET_SENSOR_INFO,
         sensor_info_with([](SensorParamInfo& p) { p.number_of_filters = INT_MAX; }), 3003,
         "the number of filters 2147483647 is outside 0 to 4"},
        {"set_sensor_info filter values 7", DB_SET_SENSOR_INFO,
         sensor_info_with([](SensorParamInfo& p) { p.filters[0].number_of_values = 7; }), 3003,
         "the number of values of filter 0 7 is outside 0 to 6"},
        {"set_sensor_info filter values -1 of the last filter", DB_SET_SENSOR_INFO,
         sensor_info_with([](SensorParamInfo& p) {
             // Filter 3 is the last of the 4 allowed, so a bad count in the final slot is still
             // checked and reported with index 3.
             p.number_of_filters = 4;
             p.filters[3].number_of_values = -1;
         }),
         3003, "the number of values of filter 3 -1 is outside 0 to 6"},
        {"set_algorithm_info values 9", DB_SET_ALGORITHM_INFO,
         algorithm_info_with([](AlgorithmParamInfo& p) { p.number_of_values = 9; }), 3003,
         "the number of algorithm values 9 is outside 0 to 8"},
        {"set_algorithm_info values INT_MIN", DB_SET_ALGORITHM_INFO,
         algorithm_info_with([](AlgorithmParamInfo& p) { p.number_of_values = INT_MIN; }),
         3003, "the number of algorithm values -2147483648 is outside 0 to 8"},
        {"assign unknown sensor 99", DB_ASSIGN_SENSOR, [](DBShare& s) { s.new_number = 99; },
         3009, "Could not find Sensor 99 in SensorInfo list"},
        {"assign unknown sensor INT_MIN", DB_ASSIGN_SENSOR,
         [](DBShare& s) { s.new_number = INT_MIN; }, 3009,
         "Could not find Sensor -2147483648 in SensorInfo list"},
        {"assign version 5 unknown sensor 99", DB_ASSIGN_SENSOR_VERSION5,
         [](DBShare& s) { s.new_number = 99; }, 3009,
         "Could not find Sensor 99 in SensorInfo list"},
        {"set_sensor_list id of 260 bytes without terminator", DB_SET_SENSOR_LIST,
         [](DBShare& s) {
             // Every byte of the id is '1', so no terminator falls inside the array.
             std::memset(s.sensor_info.name, '1', sizeof s.sensor_info.name);
             s.sensor_info.flag = 1;
         },
         3003, "is too long"},
    };
    // The result holds the 18 model-number rows first, then the others in their listed order.
    rows.insert(rows.end(), others.begin(), others.end());
    return rows;
}

TEST_F(HostileRequestTest, EachIsRefusedWholeWithItsStatusAndOneReport) {
    // Point 10 is read once before the loop, since the snapshots taken inside it overwrite the
    // block.
    ASSERT_EQ(send(DB_GET_POINTS,
                   [](DBShare& s) {
                       s.point_query_mode = ALL_SENSORS_MODE;
                       s.model_number = 3;
                       s.phase_number = NONE_OR_ALL;
                       s.point_number = 10;
                   }),
              0);
    // Copied now; share->points[0] is overwritten by the first snapshot.
    const PointInfo listed = share->points[0];
    ASSERT_STREQ(listed.name, "P10");
    for (const Row& row : hostile_rows(listed)) {
        SCOPED_TRACE(row.what);
        // Taken fresh each row, so a row that wrongly stored something would also show in the next
        // row's comparison.
        const Snapshot before = snapshot();
        // Exactly one report must follow the request, counted from here.
        const std::size_t reported = texts().size();
        EXPECT_EQ(request(row.command, row.arguments), row.status);
        const std::vector<std::string> after_request = texts();
        EXPECT_EQ(after_request.size(), reported + 1);
        // Without this guard a missing report would make back() read an older report, or an empty
        // vector when there was none.
        if (after_request.size() > reported) {
            EXPECT_NE(after_request.back().find(row.report), std::string::npos)
                << after_request.back();
        }
        // Nothing of the refused request reached the table or the files.
        EXPECT_TRUE(snapshot() == before);
        // The get requests of snapshot() itself must add no report.
        EXPECT_EQ(texts().size(), after_request.size());
        // The next, normal request is served as before.
        EXPECT_EQ(request(DB_GET_POINTS,
                          [](DBShare& s) {
                              // Phase 1 of Bracket lists P20 then P10, so a served answer after
                              // the refusal shows both points in that order.
                              s.point_query_mode = ALL_SENSORS_MODE;
                              s.model_number = 3;
                              s.phase_number = 1;
                              s.point_number = NONE_OR_ALL;
                          }),
                  0);
        EXPECT_EQ(share->entry_count, 2);
        EXPECT_STREQ(share->points[0].name, "P20");
        EXPECT_STREQ(share->points[1].name, "P10");
    }
}

// The requests that the rows above spoil are accepted as they are, each answered 0 with
// its status word written, and stored.
TEST_F(HostileRequestTest, TheUnspoiledRequestsAreStored) {
    // Order matters: Gear's phase row needs the Gear added by the first row, and the last checks
    // count the two points added earlier.
    const std::vector<Row> rows = {
        {"add_model", DB_ADD_MODEL, add_model_with([](ModelInfo&) {}), 0, ""},
        {"add_model number 99, the counts at their limits", DB_ADD_MODEL,
         add_model_with([](ModelInfo& m) {
             // Each field at its upper limit: model number 99, 1 phase, 512 points.
             m.number = 99;
             std::strcpy(m.name, "Hood");
             m.number_of_phases = 1;
             m.number_of_points = 512;
         }),
         0, ""},
        {"copy_model", DB_COPY_MODEL, copy_of_bracket, 0, ""},
        {"update", DB_UPDATE_MODEL, update_of_bracket, 0, ""},
        {"assign", DB_ASSIGN_SENSOR, [](DBShare& s) { s.new_number = 12; }, 0, ""},
        {"add_phase", DB_ADD_PHASE, add_phase_with([](PhaseInfo&) {}), 0, ""},
        {"add_point", DB_ADD_POINT, add_point_with([](PointInfo&) {}), 0, ""},
        {"add_point without sensors, display none", DB_ADD_POINT,
         add_point_with([](PointInfo& p) {
             // 511 is the highest point number, and without sensors the only valid display sensor
             // is NONE_OR_ALL.
             p.number = 511;
             std::strcpy(p.name, "p10");  // point names differ in letter case
             p.number_of_matching_sensors = 0;
             p.display_sensor = NONE_OR_ALL;
         }),
         0, ""},
        {"add_phase of Gear, without points", DB_ADD_PHASE,
         [](DBShare& s) {
             s.model_number = 50;
             s.phase = run_phase();
             s.phase.number_of_points = 0;
         },
         0, ""},
        {"set_sensor_info", DB_SET_SENSOR_INFO, sensor_info_with([](SensorParamInfo&) {}), 0,
         ""},
        {"set_sensor_info at every limit", DB_SET_SENSOR_INFO,
         sensor_info_with([](SensorParamInfo& p) {
             // Every count at its upper limit: 20 acquisition values, 4 filters, 6 values in each
             // filter.
             p.number_of_acquisition_values = 20;
             p.number_of_filters = 4;
             for (FilterInfo& filter : p.filters) {
                 filter.number_of_values = 6;
             }
         }),
         0, ""},
        {"set_algorithm_info", DB_SET_ALGORITHM_INFO,
         algorithm_info_with([](AlgorithmParamInfo& p) { p.number_of_values = 8; }), 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Snapshot before = snapshot();
        // 41 is put in the status word before the arguments, so a return of 0 shows the task wrote
        // the word itself.
        EXPECT_EQ(send(row.command,
                       [&row](DBShare& s) {
                           s.status = 41;  // written over: 0
                           row.arguments(s);
                       }),
                  0);
        // An accepted request produces no report at all.
        EXPECT_TRUE(texts().empty()) << ::testing::PrintToString(texts());
        if (row.command != DB_ASSIGN_SENSOR) {  // the sensors hold 12 already
            EXPECT_FALSE(snapshot() == before);
        }
    }
    // Gear has one phase, stored by the add_phase row that ran after it was added.
    ASSERT_EQ(send(DB_GET_MODELS, [](DBShare& s) { s.model_number = 50; }), 0);
    EXPECT_STREQ(share->models[0].name, "Gear");
    EXPECT_EQ(share->models[0].number_of_phases, 1);
    ASSERT_EQ(send(DB_GET_POINTS,
                   [](DBShare& s) {
                       s.point_query_mode = ALL_SENSORS_MODE;
                       s.model_number = 3;
                       s.phase_number = NONE_OR_ALL;
                       s.point_number = NONE_OR_ALL;
                   }),
              0);
    // P10 and P20 from the config plus P30 and p10 (#511) from the rows; the added two are
    // expected in entries 2 and 3 in the order they were added.
    ASSERT_EQ(share->entry_count, 4);
    EXPECT_STREQ(share->points[2].name, "P30");
    EXPECT_STREQ(share->points[3].name, "p10");
    EXPECT_EQ(share->points[3].display_sensor, NONE_OR_ALL);
}

}  // namespace
