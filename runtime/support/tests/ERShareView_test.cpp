/*
 * Tests ring_lines, which reads a ring's slots into strings using the stored count. A count of 99
 * yields all 100 slots, one below zero is read as 0, and one above 99 is read as 99, as the case
 * table shows. A slot filled to its last byte is still read only up to the slot's end.
 */
#include "ERShareView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A ring whose slot k holds "line k".
std::unique_ptr<ERShare> numbered_ring() {
    auto block = std::make_unique<ERShare>();
    for (int k = 0; k < ERSHARE_RING_SLOTS; ++k) {
        // Each slot holds "line k", so the expected result for any count is simply numbered_lines
        // of the number of slots read.
        std::snprintf(block->error_ring[k], ERSHARE_LINE_SIZE, "line %d", k);
    }
    return block;
}

std::vector<std::string> numbered_lines(int n) {
    std::vector<std::string> lines;
    for (int k = 0; k < n; ++k) {
        lines.push_back("line " + std::to_string(k));
    }
    return lines;
}

}  // namespace

TEST(ring_lines, GivesTheCountedSlotsAndSlot99WhileTheCountStandsAt99) {
    const struct {
        std::int32_t count;
        int lines;
    } cases[] = {
        {0, 0},      // an empty ring
        {3, 3},      //
        {98, 98},    //
        {99, 100},   // slot 99 holds the newest line
        {-1, 0},     // a count written by someone else, taken as 0
        {500, 100},  // taken as 99
    };
    const std::unique_ptr<ERShare> block = numbered_ring();
    for (const auto& c : cases) {
        EXPECT_EQ(ring_lines(block->error_ring, c.count), numbered_lines(c.lines)) << c.count;
    }
}

TEST(ring_lines, TakesALineThatFillsItsSlotWithoutATerminator) {
    const std::unique_ptr<ERShare> block = numbered_ring();
    // Fills the slot's whole ERSHARE_LINE_SIZE bytes with no terminator left, so reading it must
    // stop at the slot's end instead of running into the next slot.
    std::memset(block->error_ring[1], 'x', ERSHARE_LINE_SIZE);
    const std::vector<std::string> lines = ring_lines(block->error_ring, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], std::string(ERSHARE_LINE_SIZE, 'x'));
}
