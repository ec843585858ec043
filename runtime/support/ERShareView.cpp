/*
 * Opens the shared block by name for writing, maps it for the lifetime of one view, and supplies
 * helpers for its fixed-size line rings. Every ring helper first clamps the stored count through
 * ring_count, so a count written out of range elsewhere still gives a valid slot index.
 */
#include "ERShareView.h"

#include <climits>
#include <cstring>

ERShareView::ERShareView()
    : mapping_(OpenFileMappingA(FILE_MAP_WRITE, FALSE, ERSHARE_NAME)), block_(nullptr) {
    if (mapping_ == nullptr) {
        return;
    }
    // Mapping the exact size fails on a block too small for the fields.
    block_ = static_cast<ERShare*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(ERShare)));
}

ERShareView::~ERShareView() {
    if (block_ != nullptr) {
        UnmapViewOfFile(block_);
    }
    if (mapping_ != nullptr) {
        CloseHandle(mapping_);
    }
}

int ring_count(std::int32_t count) {
    if (count < 0) {
        return 0;
    }
    return count > ERSHARE_MAX_COUNT ? ERSHARE_MAX_COUNT : count;
}

std::vector<std::string> ring_lines(const char (&ring)[ERSHARE_RING_SLOTS][ERSHARE_LINE_SIZE],
                                    std::int32_t count) {
    const int counted = ring_count(count);
    // A count at ERSHARE_MAX_COUNT reads all ERSHARE_RING_SLOTS slots rather than only the counted
    // ones.
    const int shown = counted == ERSHARE_MAX_COUNT ? ERSHARE_RING_SLOTS : counted;
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(shown));
    for (int slot = 0; slot < shown; ++slot) {
        lines.emplace_back(ring[slot], strnlen(ring[slot], ERSHARE_LINE_SIZE));
    }
    return lines;
}

void store_in_ring(char (&ring)[ERSHARE_RING_SLOTS][ERSHARE_LINE_SIZE], std::int32_t& count,
                   const char* text, std::size_t length) {
    const int slot = ring_count(count);
    // A 600-character text keeps 519 characters, leaving the last byte of the 520-byte slot for
    // the terminator.
    const std::size_t n = length < ERSHARE_LINE_SIZE - 1 ? length : ERSHARE_LINE_SIZE - 1;
    std::memcpy(ring[slot], text, n);
    ring[slot][n] = '\0';
    // At the cap the count stays put, so each later line overwrites that same slot.
    count = slot < ERSHARE_MAX_COUNT ? slot + 1 : ERSHARE_MAX_COUNT;
}

void copy_line(char (&field)[ERSHARE_LINE_SIZE], const char* text) {
    const std::size_t n = strnlen(text, ERSHARE_LINE_SIZE - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

std::int32_t add_log_size(std::int32_t size, long long bytes) {
    // Summing in long long keeps the addition from overflowing before the clamp; INT32_MAX - 1
    // plus 10 gives INT32_MAX.
    const long long sum = static_cast<long long>(size) + bytes;
    if (sum > INT32_MAX) {
        return INT32_MAX;
    }
    return sum < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(sum);
}
