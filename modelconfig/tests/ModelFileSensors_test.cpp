/*
 * Tests sensor_ids_of_model_files, which reads a folder's model files and collects the sensor ids
 * their points name. Each case writes files into a temporary folder and compares the returned
 * list. Files count whatever the letter case of their .mod ending, are read in name order, and
 * each id is kept once in the order first met. A file with another version word, too many points
 * or a negative sensor count gives no ids, and an id too long for the sensor field is dropped. The
 * last test checks the ids against the database's own point query.
 */
#include "ModelFileSensors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ConfigHost.h"
#include "ModelFileText.h"
#include "TemporaryFile.h"

namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;  // name, content
using Ids = std::vector<std::string>;

// The model text cut after its first `lines` lines.
std::string first_lines(const std::string& text, int lines) {
    // Each pass moves end just past the next '\n'. If the text has fewer lines than asked, end
    // becomes npos and substr returns the whole text; with "a\nb\nc" and 2 lines, end is 4 and the
    // result is "a\nb\n".
    std::size_t end = 0;
    for (int k = 0; k < lines && end != std::string::npos; ++k) {
        end = text.find('\n', end);
        end = end == std::string::npos ? end : end + 1;
    }
    return text.substr(0, end);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced, and `from` must be present: find returning npos would
    // make replace throw std::out_of_range.
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(sensor_ids_of_model_files, TakesTheIdsOfEveryPointOfEveryModelFileOnce) {
    // The two-point model keeps its first 12 lines, so only the first point's sensor survives. The
    // expected {"7"} shows that a cut file still gives the ids read before the cut.
    const std::string cut_after_first_sensor = first_lines(dbtest::two_point_model("7"), 12);
    const struct {
        const char* name;
        Files files;
        Ids ids;
    } cases[] = {
        {"no model file", {{"notes.txt", dbtest::two_point_model("7")}}, {}},
        {"a model without points", {{"Empty.mod", dbtest::empty_model()}}, {}},
        {"two points of one sensor", {{"Gear.mod", dbtest::two_point_model("7")}}, {"7"}},
        {"files in the order of their names, each id once",
         {{"b.mod", dbtest::two_point_model("LMI-2")},
          {"A.MOD", dbtest::two_point_model("12")},
          {"c.Mod", dbtest::two_point_model("LMI-2")}},
         {"12", "LMI-2"}},
        {"every value of the record", {{"Full.mod", dbtest::full_model(3)}}, {"12"}},
        {"LF line ends", {{"Gear.mod", "version 2.00\n[phase_info]\n0\n[point_info]\n1\n"
                                       "1\tP1\t0100\t2\t1\n1\t-3\t0000\n9\n0030\n0\n1000\n"}},
         {"9"}},
        {"a file cut after its first sensor", {{"Cut.mod", cut_after_first_sensor}}, {"7"}},
        {"an id longer than the sensor field",
         {{"Long.mod", dbtest::two_point_model(std::string(260, '9'))},
          {"Other.mod", dbtest::two_point_model(std::string(259, '9'))}},
         {std::string(259, '9')}},
        {"a backup beside its model", {{"Gear.mod.bak", dbtest::two_point_model("7")}}, {}},
        {"another version word", {{"Gear.mod", replaced(dbtest::two_point_model("7"),
                                                        "version", "Version")}},
         {}},
        {"more points than a model holds",
         {{"Gear.mod", replaced(dbtest::two_point_model("7"), "2\t\t\t\t\t\t\t\t// number of points",
                                "513\t\t\t\t\t\t\t\t// number of points")}},
         {}},
        {"a negative sensor count",
         {{"Gear.mod", replaced(dbtest::two_point_model("7"), "1\t0\t0002", "-1\t0\t0002")}},
         {}},
        {"more filters than a sensor holds: the file is left there",
         {{"Gear.mod", replaced(dbtest::two_point_model("7"), "1\t\t\t\t\t\t\t\t\t// number of filters",
                                "5\t\t\t\t\t\t\t\t\t// number of filters")},
          {"Other.mod", dbtest::two_point_model("8")}},
         {"7", "8"}},
    };
    // A fresh folder for each case, so no file of an earlier case is read.
    for (const auto& c : cases) {
        korvtest::TemporaryDirectory folder;
        for (const auto& [name, content] : c.files) {
            korvtest::writeFile(folder.path() + "/" + name, content);
        }
        // The folder is passed without a trailing slash.
        EXPECT_EQ(sensor_ids_of_model_files(folder.path()), c.ids) << c.name;
    }
}

TEST(sensor_ids_of_model_files, AFolderThatCannotBeReadHasNone) {
    korvtest::TemporaryDirectory folder;
    // A folder that does not exist yields an empty list rather than an error.
    EXPECT_EQ(sensor_ids_of_model_files(folder.path() + "/missing"), Ids{});
}

// The ids read from the files are those the database reads into its points: with each
// id told, the database's point query finds it in as many points as the files give it.
TEST(sensor_ids_of_model_files, FindsWhatTheDatabaseReads) {
    korvtest::TemporaryDirectory folder;
    const fs::path config = fs::path(folder.path()) / "config";
    fs::copy(fs::path(SAMPLE_MODELS) / "config", config);  // Bracket: three points on 1
    korvtest::writeFile((config / "Gear.mod").string(), dbtest::two_point_model("LMI-1"));
    korvtest::writeFile((config / "Bolt.mod").string(), dbtest::two_point_model("9"));
    const Ids ids = sensor_ids_of_model_files(config.string());
    ASSERT_EQ(ids, (Ids{"9", "1", "LMI-1"}));  // Bolt.mod, Bracket.mod, Gear.mod
    // The expected number of points naming each id, in the order of ids: 2 for "9", 3 for "1" and
    // 2 for "LMI-1".
    const int points[] = {2, 3, 2};

    ConfigHost host(folder.path() + "/");
    ASSERT_EQ(host.send(DB_INITIALIZE), 0);
    const std::vector<ModelSummary> models = list_models(host);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // Each id in turn is told as the database's sensor; snprintf cuts it to the field and
        // always ends it with a NUL.
        ASSERT_EQ(host.send(DB_SET_SENSOR_LIST,
                            [&](DBShare& s) {
                                std::snprintf(s.sensor_info.name, sizeof s.sensor_info.name,
                                              "%s", ids[k].c_str());
                                s.sensor_info.flag = 1;
                            }),
                  0);
        int matching = 0;
        for (const ModelSummary& model : models) {
            ASSERT_EQ(host.send(DB_GET_POINTS,
                                [&](DBShare& s) {
                                    // NONE_OR_ALL for both phase and point asks for every point in
                                    // every phase of the model.
                                    s.point_query_mode = ALL_SENSORS_MODE;
                                    s.model_number = model.number;
                                    s.phase_number = NONE_OR_ALL;
                                    s.point_number = NONE_OR_ALL;
                                }),
                      0);
            Locked<DBShare> locked(&host.share());
            for (int p = 0; p < host.share().entry_count; ++p) {
                // Summed over every model, these counts give how many points use the told id,
                // which must equal what the files gave.
                matching += host.share().points[p].number_of_matching_sensors;
            }
        }
        EXPECT_EQ(matching, points[k]) << ids[k];
    }
    EXPECT_EQ(host.terminate(), 0u);
}

}  // namespace
