#include "ModelCollision.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TableFixture.h"

namespace {

using ModelCollisionTest = dbtest::TableTest;

// The collisions that the commands do not reach: a model compared with all but itself
// (renamed in place), free slots, and the whole name.
TEST_F(ModelCollisionTest, ComparesWithEveryOtherUsedModel) {
    freeTable();
    ModelRecord& bracket = useModel(0, 3, "Bracket");
    ModelRecord& freed = useModel(1, 8, "Anvil");
    mark_free(freed.name);
    useModel(2, 9, "Gear");
    struct Case {
        std::int32_t number;
        const char* name;
        const ModelRecord* except;
        bool name_taken, number_taken;
    } cases[] = {
        {3, "BRACKET", &bracket, false, false},  // itself
        {9, "bracket", &bracket, false, true},   // itself by name, Gear by number
        {8, "anvil", nullptr, false, false},     // a free slot holds nothing
        {10, "Gear2", nullptr, false, false},    // the whole name is compared
        {10, "GEAR", nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelCollision collision = find_model_collision(c.number, c.name, c.except);
        EXPECT_EQ(collision.name_taken, c.name_taken);
        EXPECT_EQ(collision.number_taken, c.number_taken);
        EXPECT_EQ(static_cast<bool>(collision), c.name_taken || c.number_taken);
        EXPECT_EQ(collision.text.empty(), !collision);
    }
    EXPECT_TRUE(texts().empty());  // finding reports nothing
}

// The lowest number that no model has: the used slots and the models left out count,
// free slots and numbers that no model can have do not.
TEST_F(ModelCollisionTest, LowestFreeNumberSkipsEveryModelThatHasOne) {
    struct Case {
        std::vector<std::int32_t> table;     // numbers of used slots
        std::vector<std::int32_t> held_out;  // numbers of models left out
        std::int32_t freed;                  // number of a free slot, -1 for none
        std::int32_t lowest;
    };
    std::vector<std::int32_t> all;
    for (std::int32_t n = 0; n < MAX_MODELS; ++n) {
        all.push_back(n);
    }
    const Case cases[] = {
        {{}, {}, -1, 0},
        {{0, 1, 3}, {}, -1, 2},
        {{0, 1, 2}, {3, 4}, -1, 5},        // left out: still taken
        {{0, 2}, {}, 1, 1},                // a free slot holds no number
        {{-3, INT32_MIN, 1}, {-1, 500}, -1, 0},
        {all, {}, -1, 100},                // every number of the dialogs taken
        {std::vector<std::int32_t>(all.begin(), all.end() - 1), {99}, -1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lowest);
        freeTable();
        held_out_models.clear();
        int slot = 0;
        for (const std::int32_t number : c.table) {
            useModel(slot++, number, "M");
        }
        if (c.freed >= 0) {
            mark_free(useModel(slot++, c.freed, "Freed").name);
        }
        for (const std::int32_t number : c.held_out) {
            held_out_models.push_back({number, "Out", FMS, PROCESS_TYPE_DEFAULT, OUTPUT_INTERNAL});
        }
        EXPECT_EQ(lowest_free_model_number(), c.lowest);
    }
    held_out_models.clear();
}

}  // namespace
