/*
 * Checks the plain helpers of the configuration state on small arrays, then, with the table
 * fixture, the functions that change the shared model table, its backup and the process-type list.
 * The helper tests hand lowest_free_number and make_copy_name arrays of Named records and read
 * back numbers, names and list texts. The fixture tests set model_table or a zeroed DBShare up
 * directly, call one function and inspect the globals it leaves behind, such as model_count and
 * process_type_count. Codes that have no list entry are tried too, to pin down what an unknown
 * value shows.
 */
#include "ConfigState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TableFixture.h"

namespace {

using ConfigStateTest = dbtest::TableTest;

// The two fields that these tests give lowest_free_number and make_copy_name: a number and a
// fixed-size name.
struct Named {
    std::int32_t number;
    char name[NAME_SIZE];
};

// Value-initialised first, so every byte of name after the copied text is zero.
Named named(std::int32_t number, const char* name) {
    Named record{};
    record.number = number;
    copy_string(record.name, name);
    return record;
}

}  // namespace

// Numbers 0, 3 and 1 are taken, so 2 is the first gap; with a count of 0 nothing is taken and 0
// comes back.
TEST(lowest_free_number, TakesTheFirstGap) {
    const Named records[] = {named(0, "a"), named(3, "b"), named(1, "c")};
    EXPECT_EQ(lowest_free_number(records, 3), 2);
    EXPECT_EQ(lowest_free_number(records, 0), 0);
    // Only the first `count` records are looked at.
    EXPECT_EQ(lowest_free_number(records, 1), 1);
}

TEST(lowest_free_number, PassesAFullRange) {
    static Named records[MAX_MODELS];
    for (int k = 0; k < MAX_MODELS; ++k) {
        // Numbers run from MAX_MODELS - 1 down to 0, so every number below MAX_MODELS is taken, in
        // reverse order, and the answer is one past the last, MAX_MODELS itself.
        records[k] = named(MAX_MODELS - 1 - k, "m");
    }
    EXPECT_EQ(lowest_free_number(records, MAX_MODELS), MAX_MODELS);
}

TEST(make_copy_name, SkipsNamesTakenInAnyCase) {
    struct Case {
        const char* existing[3];
        int count;
        const char* source;
        const char* expected;
    };
    // Taken names are compared without letter case: in the first case line_1 blocks Line_1, so the
    // copy is Line_2; in the third p_1 and P_2 block both, giving P_3. A source that already ends
    // in _1 gets a further _1 rather than a raised number.
    const Case cases[] = {
        {{"Line", "line_1", ""}, 2, "Line", "Line_2"},
        {{"Line", "", ""}, 1, "Line", "Line_1"},
        {{"P", "P_2", "p_1"}, 3, "P", "P_3"},
        {{"A_1", "", ""}, 1, "A_1", "A_1_1"},
    };
    // Records past c.count get a name too but are not looked at.
    for (const Case& c : cases) {
        Named records[3];
        for (int k = 0; k < 3; ++k) {
            records[k] = named(k, c.existing[k]);
        }
        char name[NAME_SIZE] = {};
        ASSERT_TRUE(make_copy_name(records, c.count, c.source, name)) << c.source;
        EXPECT_STREQ(name, c.expected);
    }
}

TEST(make_copy_name, RefusesANameThatWouldNotFit) {
    // A name of NAME_SIZE - 1 characters fills the buffer, so adding _1 needs two bytes more than
    // it has and make_copy_name must answer false; the shorter name ends up exactly NAME_SIZE - 1
    // long with the suffix.
    const std::string longest(NAME_SIZE - 1, 'x');
    const std::string fits(NAME_SIZE - 3, 'y');  // "_1" brings it to 259
    Named records[2] = {named(0, longest.c_str()), named(1, fits.c_str())};
    char name[NAME_SIZE] = {};
    EXPECT_FALSE(make_copy_name(records, 2, records[0].name, name));
    ASSERT_TRUE(make_copy_name(records, 2, records[1].name, name));
    EXPECT_EQ(std::string(name), fits + "_1");
}

TEST(display_mode_entries, FollowSensorAndAcquisition) {
    using Entries = std::vector<std::string>;
    // NONE comes first in every list; the first flag adds PROC, the second RAW and ALL, and with
    // both PROC precedes RAW.
    EXPECT_EQ(display_mode_entries(false, false), Entries({"NONE"}));
    EXPECT_EQ(display_mode_entries(true, false), Entries({"NONE", "PROC"}));
    EXPECT_EQ(display_mode_entries(false, true), Entries({"NONE", "RAW", "ALL"}));
    EXPECT_EQ(display_mode_entries(true, true), Entries({"NONE", "PROC", "RAW", "ALL"}));
}

TEST(ListTexts, ShowCodesAsTheListsDo) {
    EXPECT_STREQ(control_mode_text(CYCLE), "CYCLE");
    EXPECT_STREQ(control_mode_text(FMS), "FMS");
    // An unknown control mode or output shows as an empty text, while an unknown acquisition mode
    // shows UNKNOWN.
    EXPECT_STREQ(control_mode_text(0x1234), "");
    EXPECT_STREQ(output_text(OUTPUT_FILE), ".ZRN FILE");
    EXPECT_STREQ(output_text(OUTPUT_TCPIP_FENNIC), "TCPIP: FENNIC");
    EXPECT_STREQ(output_text(OUTPUT_TCPIP_QX), "TCPIP-QX");
    EXPECT_STREQ(output_text(OUTPUT_INTERNAL), "INTERNAL");
    EXPECT_STREQ(output_text(0), "");
    EXPECT_STREQ(acquisition_mode_text(SNGL_3D), "SNGL 3D");
    EXPECT_STREQ(acquisition_mode_text(0x500), "UNKNOWN");
    // The rate text depends on the acquisition mode: rate code 29 reads as 1 Hz for CONT_3D, and a
    // single-shot mode shows N/A whatever the code.
    EXPECT_STREQ(scan_frequency_text(CONT_2D, 5), " 5 Hz");
    EXPECT_STREQ(scan_frequency_text(CONT_3D, 29), " 1 Hz");
    EXPECT_STREQ(scan_frequency_text(SNGL_2D, 0), "N/A");
    EXPECT_STREQ(display_mode_text(DISPLAY_ALL), "ALL");
}

TEST(BoxEntries, MapToCodes) {
    // The code starts at 77 so a refused entry can be seen to leave it untouched.
    std::int32_t code = 77;
    EXPECT_TRUE(output_of_entry("TCPIP: FENNIC", code));
    EXPECT_EQ(code, OUTPUT_TCPIP_FENNIC);
    code = 77;
    EXPECT_FALSE(output_of_entry("TCPIP: GENERAL", code));  // no code of its own
    EXPECT_EQ(code, 77);
    // TCPIP-QX has a text for display but no entry in the output box.
    EXPECT_STREQ(output_entry(OUTPUT_TCPIP_QX), "");
    EXPECT_TRUE(acquisition_mode_of_entry("CONTINUOUS 2D", code));
    EXPECT_EQ(code, CONT_2D);
    // The same text that scan_frequency_text gives for code 29, leading blank included, maps back
    // to 29.
    EXPECT_TRUE(rate_code_of_entry(" 1 Hz", code));
    EXPECT_EQ(code, 29);
    EXPECT_FALSE(rate_code_of_entry("1 Hz", code));  // the entry has a leading blank
    EXPECT_TRUE(control_mode_of_entry("FMS", code));
    EXPECT_EQ(code, FMS);
}

TEST_F(ConfigStateTest, BackupRestoresTheWholeTable) {
    // The backup is taken with one model in the table; after a rename and a second model,
    // restoring brings back the count, the name and a zeroed second slot.
    useModel(0, 4, "Keep");
    take_table_backup();
    copy_string(model_table[0].name, "Changed");
    useModel(1, 5, "Added");
    restore_table_backup();
    EXPECT_EQ(model_count, 1);
    EXPECT_STREQ(model_table[0].name, "Keep");
    EXPECT_EQ(model_table[1].number, 0);
}

TEST_F(ConfigStateTest, ProcessTypesCountTheUsedEntries) {
    static DBShare share;
    // The share is zeroed before the lock is initialised, since zeroing afterwards would wipe the
    // lock; the lock is deleted once copy_process_types has returned.
    std::memset(&share, 0, sizeof share);
    InitializeCriticalSection(&share.lock);
    // NONE_OR_ALL marks an entry as unused; only the first two get real ids.
    for (ProcessTypeEntry& entry : share.process_types) {
        entry.id = NONE_OR_ALL;
    }
    copy_string(share.process_types[0].name, "Default");
    share.process_types[0].id = 0x1000;
    copy_string(share.process_types[1].name, "Calibration");
    share.process_types[1].id = 0x2000;
    copy_process_types(share);
    DeleteCriticalSection(&share.lock);
    EXPECT_EQ(process_type_count, 2);
    EXPECT_STREQ(process_type_name(0x2000), "Calibration");
    EXPECT_STREQ(process_type_name(0x3000), "UNKNOWN");
    EXPECT_EQ(process_type_index(0x1000), 0);
    EXPECT_EQ(process_type_index(NONE_OR_ALL), -1);  // past the used entries
}

TEST_F(ConfigStateTest, ProcessTypesAreTheUsedEntriesWhereverTheGapsAre) {
    struct Case {
        int used[3];  // indexes of the used entries, -1 past the last
        const char* names[3];
    };
    const Case cases[] = {
        {{0, 1, -1}, {"E0", "E1", nullptr}},
        {{0, 2, -1}, {"E0", "E2", nullptr}},  // a gap between
        {{3, 11, -1}, {"E3", "E11", nullptr}},  // gaps before and between
        {{1, 5, 11}, {"E1", "E5", "E11"}},
    };
    static DBShare share;
    for (const Case& c : cases) {
        // Each case zeroes the share, initialises its lock again and deletes it after the copy, so
        // the lock is set up once per case.
        std::memset(&share, 0, sizeof share);
        InitializeCriticalSection(&share.lock);
        for (int k = 0; k < MAX_PROCESS_TYPES; ++k) {
            ProcessTypeEntry& entry = share.process_types[k];
            // Every slot gets the name E followed by its index, so a name read back tells which
            // slot an entry came from.
            copy_string(entry.name, ("E" + std::to_string(k)).c_str());
            entry.id = NONE_OR_ALL;
        }
        int count = 0;
        for (int index : c.used) {
            if (index >= 0) {
                // The id encodes the slot: slot 3 gets 0x400, slot 11 gets 0xC00, and no id is 0.
                share.process_types[index].id = 0x100 * (index + 1);
                ++count;
            }
        }
        copy_process_types(share);
        DeleteCriticalSection(&share.lock);
        // The used entries are gathered in slot order into the first count places of
        // process_types, whatever gaps lay between them.
        ASSERT_EQ(process_type_count, count) << c.names[0];
        for (int k = 0; k < count; ++k) {
            EXPECT_STREQ(process_types[k].name, c.names[k]);
            EXPECT_EQ(process_types[k].id, 0x100 * (c.used[k] + 1));
            EXPECT_STREQ(process_type_name(0x100 * (c.used[k] + 1)), c.names[k]);
            EXPECT_EQ(process_type_index(0x100 * (c.used[k] + 1)), k);
        }
        EXPECT_STREQ(process_type_name(NONE_OR_ALL), "UNKNOWN");
    }
}

TEST_F(ConfigStateTest, RemoveModelKeepsTheOthersInOrderAndFreesTheLastSlot) {
    // The table is emptied first so exactly the four models below are in it; B gets a point so
    // that the freed slot's points can be checked as well.
    freeTable();
    useModel(0, 0, "A");
    ModelRecord& b = useModel(1, 5, "B");
    usePoint(b, 0, 1, "P");
    useModel(2, 7, "C");
    useModel(3, 9, "D");
    // The argument is a table index: index 1 is B, number 5, which find_model then no longer
    // finds.
    remove_model(1);
    ASSERT_EQ(model_count, 3);
    EXPECT_STREQ(model_table[0].name, "A");
    EXPECT_STREQ(model_table[1].name, "C");
    EXPECT_EQ(model_table[1].number, 7);
    EXPECT_STREQ(model_table[2].name, "D");
    // Models after the removed one move down a slot, and the old last slot, index 3, is marked
    // free, the names of its points included.
    EXPECT_TRUE(is_free_name(model_table[3].name));
    EXPECT_TRUE(is_free_name(model_table[3].points[0].name));
    EXPECT_EQ(find_model(5), nullptr);
    // Index 2 is now D, the last model; index 5 lies past model_count.
    remove_model(2);  // the last one
    remove_model(5);  // no model there: nothing
    EXPECT_EQ(model_count, 2);
    EXPECT_STREQ(model_table[1].name, "C");
}

TEST_F(ConfigStateTest, RemoveMapEntryClosesTheGap) {
    PhaseInfo phase{};
    phase.number_of_points = 4;
    const std::int32_t numbers[] = {5, 6, 7, 8};
    std::memcpy(phase.point_numbers, numbers, sizeof numbers);
    // Entries after index 1 move down one place and the vacated last one is zeroed: 5, 6, 7, 8
    // becomes 5, 7, 8, 0.
    remove_map_entry(phase, 1);
    EXPECT_EQ(phase.number_of_points, 3);
    EXPECT_EQ(std::vector<std::int32_t>(phase.point_numbers, phase.point_numbers + 4),
              std::vector<std::int32_t>({5, 7, 8, 0}));
    remove_map_entry(phase, 3);  // past the end: nothing
    EXPECT_EQ(phase.number_of_points, 3);
}
