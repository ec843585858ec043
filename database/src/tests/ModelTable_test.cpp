#include "ModelTable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "HostLocale.h"
#include "TableFixture.h"

namespace {

using dbtest::TableTest;

TEST(is_free_name, OnlyTheExactWordFreesASlot) {
    struct Case {
        const char* name;
        bool free;
    } cases[] = {
        {"INVALID", true},   {"invalid", false},  // case matters
        {"INVALIDX", false},                      // a longer name is a used one
        {"INVALI", false},   {"", false},         // the empty name of a table at load is a used one
        {"Bracket", false},
    };
    for (const Case& c : cases) {
        char name[NAME_SIZE];
        std::memset(name, 'z', sizeof name);
        std::strcpy(name, c.name);
        EXPECT_EQ(is_free_name(name), c.free) << c.name;
    }
}

TEST(mark_free, WritesTheNameOnly) {
    char name[NAME_SIZE];
    std::memset(name, 'z', sizeof name);
    mark_free(name);
    EXPECT_STREQ(name, "INVALID");
    EXPECT_EQ(name[8], 'z');
    EXPECT_TRUE(is_free_name(name));
}

TEST(copy_text, CutsToTheTargetAndStopsAtTheSourceField) {
    char source[NAME_SIZE];
    std::memset(source, 'a', sizeof source);  // no terminator in the field
    char target[NAME_SIZE];
    copy_name(target, source);
    EXPECT_EQ(std::strlen(target), 259u);

    char small[4];
    copy_string(small, "abcdef");
    EXPECT_STREQ(small, "abc");
    copy_string(small, nullptr);
    EXPECT_STREQ(small, "");
}

TEST(equal_ignoring_case, ComparesWholeStrings) {
    EXPECT_TRUE(equal_ignoring_case("Calibration", "cALIBRATION"));
    EXPECT_FALSE(equal_ignoring_case("Calibration", "Calibrations"));
    EXPECT_FALSE(equal_ignoring_case("", "a"));
    EXPECT_FALSE(equal_ignoring_case(std::string_view("a\0b", 3), "a"));  // the whole view
}

// The letters are folded in ASCII, as the cell's platform compares file names, whatever
// the host's locale: under tr_TR the C library's tolower keeps "I".
TEST(equal_ignoring_case, FoldsAsciiWhateverTheHostLocale) {
    const dbtest::HostTurkishLocale turkish;
    EXPECT_TRUE(equal_ignoring_case("LINE1", "line1"));
    EXPECT_TRUE(equal_ignoring_case("INVALID", "invalid"));
    EXPECT_FALSE(equal_ignoring_case("\xc4\xb0", "i"));  // dotted capital I is no ASCII letter
    EXPECT_FALSE(equal_ignoring_case("[", "{"));        // only letters fold
}

using ModelTableTest = TableTest;

TEST_F(ModelTableTest, LookupsSkipFreeSlotsAndTakeTheLowerOfTwo) {
    freeTable();
    model_table[0].number = 5;  // free slot with the number: skipped
    useModel(2, 5, "Second");
    useModel(4, 5, "Third");
    ASSERT_NE(find_model(5), nullptr);
    EXPECT_STREQ(find_model(5)->name, "Second");
    EXPECT_EQ(find_model(6), nullptr);
    EXPECT_EQ(first_free_model(), &model_table[0]);

    ModelRecord& model = model_table[2];
    usePoint(model, 3, 30, "P30");
    usePoint(model, 1, 30, "P30b");
    EXPECT_STREQ(find_point(model, 30)->name, "P30b");
    EXPECT_EQ(find_point(model, 30, 1), nullptr);  // only slot 0 searched
    EXPECT_EQ(find_point(model, 30, -5), nullptr);
}

TEST_F(ModelTableTest, SensorInfoCountFollowsTheName) {
    knowSensor("INVALID");
    update_sensor_info_count();
    EXPECT_EQ(sensor_info_count, 0);
    knowSensor("InValid");
    update_sensor_info_count();
    EXPECT_EQ(sensor_info_count, 0);
    knowSensor("12");
    update_sensor_info_count();
    EXPECT_EQ(sensor_info_count, 1);
}

}  // namespace
