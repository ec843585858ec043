#include "ModelCollision.h"

#include <gtest/gtest.h>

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

}  // namespace
