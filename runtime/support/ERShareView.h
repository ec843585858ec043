#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ERShare.h"
#include "ErrorCode.h"
#include "Locked.h"

static_assert(ERSHARE_LINE_SIZE == ERROR_TEXT_SIZE, "a ring slot holds one error line");

// The block opened and mapped for one operation of the channel; unmapped and closed
// when the view goes. Nothing of the block is kept between operations.
class ERShareView {
  public:
    ERShareView();
    ~ERShareView();
    ERShareView(const ERShareView&) = delete;
    ERShareView& operator=(const ERShareView&) = delete;

    // Null when the block does not exist or cannot be mapped.
    ERShare* get() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }
    ERShare* operator->() const { return block_; }
    ERShare& operator*() const { return *block_; }

  private:
    HANDLE mapping_;
    ERShare* block_;
};

// Stores `length` characters of `text` and a terminator in the error ring by the ring
// rule: into the slot whose index is the count, then the count grows unless it is at 99.
// A count outside 0..99 written by someone else is taken as the nearest valid value.
// (The log ring keeps its own rule, LogRing.h.)
void store_in_ring(char (&ring)[ERSHARE_RING_SLOTS][ERSHARE_LINE_SIZE], std::int32_t& count,
                   const char* text, std::size_t length);

// Copies `text` into a line field, cut to 519 characters and terminated.
void copy_line(char (&field)[ERSHARE_LINE_SIZE], const char* text);

// The log ring's count as an index range: 0..99.
int ring_count(std::int32_t count);

// The lines a ring holds with `count`, oldest first: the counted slots and, while the
// count stands at 99, slot 99 as well: in the error ring the newest line, which every
// newer one overwrites; in the log ring the count of the lines it could not keep. Each line is
// taken up to its terminator or the end of its slot. The caller holds the block's lock.
std::vector<std::string> ring_lines(const char (&ring)[ERSHARE_RING_SLOTS][ERSHARE_LINE_SIZE],
                                    std::int32_t count);

// `size` + `bytes`, held within the range of the 32-bit size fields.
std::int32_t add_log_size(std::int32_t size, long long bytes);
