#include "ModelPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ModelFileText.h"
#include "TableFixture.h"
#include "db_rdwr.h"

namespace {

class ModelPathsTest : public dbtest::TableTest {
  protected:
    void writeConfig(const std::string& file, const std::string& text) const {
        cellhost::writeFile(path(CONFIG_FOLDER, file), text);
    }

    // The files of "config" with their contents.
    std::map<std::string, std::string> configFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(host.path(CONFIG_FOLDER))) {
            files[entry.path().filename().string()] = cellhost::readFile(entry.path().string());
        }
        return files;
    }
};

// One model, one file, also when the name holds a wildcard character: the model's file is
// the one of the folder whose name equals it with the letters folded, never another file
// that the name would match as a pattern, and a case-only rename writes no second file.
TEST_F(ModelPathsTest, AModelWritesTheOneFileOfItsName) {
    struct Case {
        const char* existing;  // a file of the folder before the save
        const char* model;     // the model's name in memory
        const char* written;   // the file that the save writes
    };
    const Case cases[] = {
        {"A*b.mod", "a*B", "A*b.mod"},      // renamed in letter case only
        {"Gear?.mod", "GEAR?", "Gear?.mod"},
        {"Ab.mod", "A*", "A*.mod"},         // "A*" is not "Ab"
        {"Axb.mod", "a?b", "a?b.mod"},      // nor "a?b" "Axb"
        {"Bracket.mod", "BRACKET", "Bracket.mod"},
        {"Bracket.mod", "Bracket", "Bracket.mod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        std::filesystem::remove_all(host.path(CONFIG_FOLDER));
        std::filesystem::create_directory(host.path(CONFIG_FOLDER));
        writeConfig(c.existing, "as it was");
        freeTable();
        useModel(0, 3, c.model);
        ASSERT_EQ(write_model_parameters(3, CONFIG_FOLDER), 0);
        std::map<std::string, std::string> expected;
        if (std::string(c.existing) != c.written) {
            expected[c.existing] = "as it was";
        }
        expected[c.written] = dbtest::empty_model();
        EXPECT_EQ(configFiles(), expected);
        EXPECT_EQ(model_folder_path(CONFIG_FOLDER, (std::string(c.model) + ".mod").c_str()),
                  path(CONFIG_FOLDER, c.written));
    }
    EXPECT_TRUE(texts().empty());
}

// Two files whose names differ only in letter case are one model: the report names the
// file left out, and the model is read from, and saved into, the other.
TEST_F(ModelPathsTest, TheFileLeftOutIsNotTheOneRead) {
    writeConfig("defaultscan.mod", dbtest::empty_model());
    writeConfig("calibration.mod", dbtest::empty_model());
    writeConfig("shinyblack.mod", dbtest::empty_model());
    writeConfig("Bracket.mod", dbtest::two_point_model());
    writeConfig("bracket.mod", dbtest::empty_model());
    writeConfig(MODEL_INDEX_NAME,
                dbtest::crlf("version 2.00\n"
                             "4\t\t\t\t\t\t\t\t// number of models\n"
                             "0\tDefaultScan         \tb000\t1000\tefff\t\t// model data\n"
                             "1\tCalibration         \ta000\t2000\tefff\t\t// model data\n"
                             "2\tShinyBlack          \tb000\t1000\tefff\t\t// model data\n"
                             "3\tbracket             \tb000\t1000\te100\t\t// model data\n"));
    ASSERT_EQ(read_model_index(CONFIG_FOLDER), 0);
    ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
    const std::vector<std::string> reported = texts();
    ASSERT_EQ(reported.size(), 1u);
    const std::string prefix = "Database error (the file ";
    ASSERT_EQ(reported[0].rfind(prefix, 0), 0u) << reported[0];
    const std::string left_out =
        reported[0].substr(prefix.size(), reported[0].find(' ', prefix.size()) - prefix.size());
    ASSERT_TRUE(left_out == "Bracket.mod" || left_out == "bracket.mod") << reported[0];
    const std::string read = left_out == "Bracket.mod" ? "bracket.mod" : "Bracket.mod";
    EXPECT_NE(reported[0].find("differs from that of " + read.substr(0, 7) + ".mod only in "
                               "letter case"),
              std::string::npos)
        << reported[0];

    ModelRecord* model = find_model(3);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->name, "bracket");
    EXPECT_EQ(model->output, OUTPUT_TCPIP_FENNIC);
    EXPECT_EQ(model->number_of_points, read == "Bracket.mod" ? 2 : 0);

    const std::string left_out_text = cellhost::readFile(path(CONFIG_FOLDER, left_out));
    usePoint(*model, model->number_of_points, 30, "P30");  // saved into the file read
    ASSERT_EQ(write_model_parameters(3, CONFIG_FOLDER), 0);
    EXPECT_EQ(cellhost::readFile(path(CONFIG_FOLDER, left_out)), left_out_text);
    EXPECT_NE(cellhost::readFile(path(CONFIG_FOLDER, read)).find("30\tP30"), std::string::npos);
    EXPECT_EQ(texts().size(), 1u);
}

}  // namespace
