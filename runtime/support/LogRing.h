#pragma once

#include <cstddef>

#include "ERShareView.h"

// The log ring: the lines waiting for the log file. It keeps at most 99 of them, in
// slots 0 to 98, each in its one-line form (OneLine.h). A line that comes while it is
// full is not kept but counted, in a notice that slot 99 holds; the host sees it as the
// ring's last line ("Log: 21 lines lost while the log file could not be written"), and
// the flush that writes the ring out writes it, stamped, after the kept lines. All of
// it lives in the block, so the run-time libraries, each with its own copy of this code,
// share it. The caller holds the block's lock.

// The number of waiting lines, 0 to 99. A count that someone left out of that range is
// taken as its nearest bound and said once: above 99 in the notice of slot 99, below 0
// as a stamped line of its own, the first of the emptied ring.
int settle_log_count(ERShare& block);

// Stores the one-line form of `line` (NUL-terminated) after the waiting lines; false,
// storing nothing, when the ring is full.
bool store_log_line(ERShare& block, const char* line);

// Counts one more line that the full ring could not keep.
void count_lost_line(ERShare& block);

// What follows the 99 lines of a full ring into the file, in `out`: the notice of slot
// 99 stamped with the current time, or a line that someone else stored there, in its
// one-line form; its length, 0 when slot 99 holds nothing.
std::size_t full_ring_tail(const ERShare& block, char (&out)[ERSHARE_LINE_SIZE]);

// Gives slot `slot` its one-line form, for a line that someone else stored there.
std::size_t settle_log_slot(ERShare& block, int slot);
