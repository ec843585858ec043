/*
 * Checks the rule for model, phase and point names three ways. It checks the phrase
 * name_rule_fault returns, the five table edits, and the folder search that builds the table from
 * model files. One case table, NAME_CASES, drives all three, so each listed name is judged the
 * same way in each place. The fixture tests start from a freed table and a zeroed error count. A
 * refused edit must return PARAMETER_ERROR, change no name and leave exactly one report that names
 * the operation, the fault and the rule.
 */
#include "NameRule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ModelFileText.h"
#include "TableFixture.h"
#include "db_rdwr.h"
#include "db_write.h"

namespace {

using dbtest::TableTest;

// One name and the fault phrase expected for it; phase and point names share other_fault because
// the rule treats them alike.
struct NameCase {
    std::string name;
    const char* model_fault;  // what the rule says of it as a model name; null: kept
    const char* other_fault;  // as a phase or point name
    // False makes FolderSearchAppliesTheRule skip the case, since no file of that name can be
    // written for it.
    bool file_name;           // a file "<name>.mod" can exist on this file system
};

// The longest name kept as a model name; one 'm' more gives "is too long" for a model, yet phase
// and point names of that length are still kept.
const std::string LONGEST_MODEL(MAX_MODEL_NAME_LENGTH, 'm');
// Kept as a phase or point name but too long for a model; one 'p' more runs past the field and is
// refused for every kind.
const std::string LONGEST_POINT(MAX_NAME_LENGTH, 'p');

// One table for every place that stores a name or makes it a path.
const std::vector<NameCase> NAME_CASES = {
    {"Gear", nullptr, nullptr, true},
    {"Door_2.left", nullptr, nullptr, true},
    {"INVALIDX", nullptr, nullptr, true},  // only the word itself marks a free slot
    {"...", nullptr, nullptr, true},
    {"Tür", nullptr, nullptr, true},  // bytes above 0x7f are kept
    {LONGEST_MODEL, nullptr, nullptr, true},
    {"", "is empty", "is empty", true},                            // ".mod"
    {"My Model", "holds white space", "holds white space", true},  // the lines end it
    {"a b", "holds white space", "holds white space", true},       // read back as "a", mode 0xb
    {"tab\there", "holds white space", "holds white space", true},
    {"line\nfeed", "holds white space", "holds white space", true},  // ends the line
    {"bell\x07", "holds a control character", "holds a control character", true},
    {"del\x7f", "holds a control character", "holds a control character", true},
    {"a/b", "holds a path separator", "holds a path separator", false},
    {"..\\up", "holds a path separator", "holds a path separator", true},
    {".", "names a folder", "names a folder", true},
    {"..", "names a folder", "names a folder", true},
    {"INVALID", "is the word that marks a free slot", "is the word that marks a free slot", true},
    {"invalid", "is the word that marks a free slot", "is the word that marks a free slot", true},
    {"InVaLiD", "is the word that marks a free slot", "is the word that marks a free slot", true},
    {LONGEST_MODEL + "m", "is too long", nullptr, true},  // no room for the files beside it
    {LONGEST_POINT, "is too long", nullptr, false},
    {LONGEST_POINT + "p", "is too long", "is too long", false},  // beyond the field
};

// Traces show names through printable_name, so a tab or a newline in a case appears escaped rather
// than breaking the output.
std::string describe(const NameCase& c) {
    return "name \"" + printable_name(c.name) + "\"";
}

// Every case is judged as all three kinds, so a name kept for a point but refused for a model
// shows up here.
TEST(name_rule_fault, SaysWhatBreaksTheRule) {
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(describe(c));
        const char* model = name_rule_fault(NameKind::Model, c.name);
        const char* phase = name_rule_fault(NameKind::Phase, c.name);
        const char* point = name_rule_fault(NameKind::Point, c.name);
        EXPECT_STREQ(model, c.model_fault);
        EXPECT_STREQ(phase, c.other_fault);
        EXPECT_STREQ(point, c.other_fault);
    }
}

// A field filled to its size with no terminator is judged within the field and called too long;
// putting the terminator in the last byte makes the same bytes a kept point name.
TEST(name_rule_fault, FieldWithoutTerminatorIsTooLong) {
    char field[NAME_SIZE];
    std::memset(field, 'x', sizeof field);
    EXPECT_STREQ(name_rule_fault(NameKind::Point, field), "is too long");
    field[NAME_SIZE - 1] = '\0';
    EXPECT_EQ(name_rule_fault(NameKind::Point, field), nullptr);
}

// Control bytes become \xNN with two hex digits, e.g. tab as \x09; a 61-byte name is cut to its
// first 60 bytes plus "...".
TEST(printable_name, EscapesControlsAndCutsLongNames) {
    EXPECT_EQ(printable_name("a\tb\n"), "a\\x09b\\x0a");
    EXPECT_EQ(printable_name(std::string(61, 'n')), std::string(60, 'n') + "...");
}

class NameRuleTest : public TableTest {
  protected:
    NameRuleTest() { freeTable(); }

    // Zeroing the share's error count before each edit keeps reports from the setup out of the
    // one-report checks.
    void clearReports() { host.erShare().error_count = 0; }

    // The name into an entry's field as a requestor writes it: a name of the field's
    // size or more fills it without a terminator.
    template <std::size_t N>
    static void fill(char (&field)[N], const std::string& name) {
        // Zeroing first and copying at most N bytes leaves a terminator only for names shorter
        // than the field; LONGEST_POINT + "p" fills it completely.
        std::memset(field, 0, N);
        std::memcpy(field, name.data(), std::min(name.size(), N));
    }

    // Model 3 "Bracket" with a free phase slot and point 10.
    void useBracket() {
        // Model 3 is the owner for add_phase, add_point and copy_point and the source for
        // copy_model; point 10 is the one copy_point copies.
        ModelRecord& model = useModel(0, 3, "Bracket");
        usePoint(model, 0, 10, "P10");
    }

    // Lists every used name in all slots, phase and point names with a prefix, so before and after
    // can be compared as whole lists.
    static std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const ModelRecord& model : model_table) {
            if (is_used_name(model.name)) {
                out.emplace_back(model.name);
                if (is_used_name(model.phase.name)) {
                    out.push_back("phase " + std::string(model.phase.name));
                }
                for (const PointRecord& point : model.points) {
                    if (is_used_name(point.name)) {
                        out.push_back("point " + std::string(point.name));
                    }
                }
            }
        }
        return out;
    }
};

// Each edit stores the names the rule keeps and refuses the others with 3003 and a
// report that gives the rule, leaving the table as it was.
TEST_F(NameRuleTest, EveryEditAppliesTheRule) {
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(describe(c));
        struct Edit {
            const char* operation;
            const char* fault;
            // Prefixed to the case's name to give the entry an accepted edit must add, e.g. "point
            // Gear".
            const char* stored_as;  // how names() lists what it stores
            ErrorCode (*run)(const std::string& name);
        };
        const Edit edits[] = {
            {"add_model", c.model_fault, "",
             [](const std::string& name) {
                 ModelInfo entry{};
                 // Number 7 differs from Bracket's 3, so only the name can decide the result.
                 entry.number = 7;
                 fill(entry.name, name);
                 return add_model(entry);
             }},
            {"copy_model", c.model_fault, "",
             [](const std::string& name) { return copy_model(3, 8, name.c_str()); }},
            {"add_phase", c.other_fault, "phase ",
             [](const std::string& name) {
                 PhaseInfo entry{};
                 entry.number = 2;
                 fill(entry.name, name);
                 return add_phase(3, entry);
             }},
            {"add_point", c.other_fault, "point ",
             [](const std::string& name) {
                 PointInfo entry{};
                 entry.number = 11;
                 fill(entry.name, name);
                 entry.display_sensor = NONE_OR_ALL;  // a point without sensors shows none
                 return add_point(3, entry);
             }},
            {"copy_point", c.other_fault, "point ",
             [](const std::string& name) { return copy_point(3, 10, 12, name.c_str()); }},
        };
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.operation);
            // Each edit starts from the same table of Bracket alone, so one edit's result never
            // carries into the next.
            freeTable();
            useBracket();
            clearReports();
            const std::vector<std::string> before = names();
            const ErrorCode result = edit.run(c.name);
            if (edit.fault == nullptr) {
                const std::string stored = edit.stored_as + c.name;
                const std::vector<std::string> after = names();
                EXPECT_EQ(result, 0);
                // A count that rises by exactly one still holds if the same text was already
                // listed before the edit.
                EXPECT_EQ(std::count(after.begin(), after.end(), stored),
                          std::count(before.begin(), before.end(), stored) + 1);
                EXPECT_TRUE(texts().empty());
                continue;
            }
            EXPECT_EQ(result, PARAMETER_ERROR);
            // A refusal must leave every name in place and the table at its one model.
            EXPECT_EQ(names(), before);
            EXPECT_EQ(model_count, 1);
            const std::vector<std::string> reported = texts();
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_NE(reported[0].find(edit.operation), std::string::npos) << reported[0];
            EXPECT_NE(reported[0].find(edit.fault), std::string::npos) << reported[0];
            // Each refusal report ends with the rule's full wording, not only the fault phrase.
            EXPECT_NE(reported[0].find("not \".\", \"..\" or INVALID"), std::string::npos);
        }
    }
}

TEST_F(NameRuleTest, RefusalNamesTheRule) {
    useBracket();
    ModelInfo entry{};
    copy_string(entry.name, "My Model");
    EXPECT_EQ(add_model(entry), PARAMETER_ERROR);
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Parameter error (add_model: the model name \"My Model\" holds white "
                           "space; a model name is 1 to 200 bytes without white space, "
                           "control characters, \"/\" or \"\\\", and not \".\", \"..\" or INVALID "
                           "in any letter case)"});
    // The report is tagged with the source file that made the refusal.
    EXPECT_EQ(dbtest::reports(host)[0].source, "db_write.cpp");
}

// The folder search takes the files whose names keep the rule and leaves out, with a
// report, the others; the index lists only what it took, and the table reads back.
TEST_F(NameRuleTest, FolderSearchAppliesTheRule) {
    for (const NameCase& c : NAME_CASES) {
        if (!c.file_name) {
            continue;
        }
        SCOPED_TRACE(describe(c));
        std::filesystem::remove_all(host.path(CONFIG_FOLDER));
        std::filesystem::create_directory(host.path(CONFIG_FOLDER));
        // Three files whose names differ in letter case from the index's usual three models, plus
        // Door with two points: four models when the case's file is left out, five when it is
        // taken.
        cellhost::writeFile(path(CONFIG_FOLDER, "defaultscan.mod"), dbtest::empty_model());
        cellhost::writeFile(path(CONFIG_FOLDER, "calibration.mod"), dbtest::empty_model());
        cellhost::writeFile(path(CONFIG_FOLDER, "shinyblack.mod"), dbtest::empty_model());
        cellhost::writeFile(path(CONFIG_FOLDER, "Door.mod"), dbtest::two_point_model());
        cellhost::writeFile(path(CONFIG_FOLDER, c.name + ".mod"), dbtest::two_point_model());
        clearReports();

        // Both reads succeed even when a file breaks the rule: leaving it out is reported, not
        // failed.
        ASSERT_EQ(read_model_index(CONFIG_FOLDER), 0);
        ASSERT_EQ(read_model_files(CONFIG_FOLDER), 0);
        // Read after the search so the check below sees the index as the search left it.
        const std::string index = cellhost::readFile(path(CONFIG_FOLDER, "models.dat"));
        if (c.model_fault == nullptr) {
            EXPECT_EQ(model_count, 5);
            EXPECT_TRUE(texts().empty());
            continue;
        }
        EXPECT_EQ(model_count, 4);
        EXPECT_NE(index.find("4\t\t\t\t\t\t\t\t// number of models"), std::string::npos);
        // Door must still be model 3 with both its points, so the left-out file takes neither
        // Door's number nor its contents.
        const ModelRecord* door = find_model(3);
        ASSERT_NE(door, nullptr);
        EXPECT_STREQ(door->name, "Door");
        EXPECT_EQ(door->number_of_points, 2);
        const std::vector<std::string> reported = texts();
        ASSERT_EQ(reported.size(), 1u);
        // The report says the file is left out and gives the same fault phrase that
        // name_rule_fault gives for the name.
        EXPECT_NE(reported[0].find("is left out"), std::string::npos) << reported[0];
        EXPECT_NE(reported[0].find(c.model_fault), std::string::npos) << reported[0];
    }
}

}  // namespace
