/*
 * Keeps the lines waiting for the log file in the block's ring, with slot 99 holding a notice of
 * the lines lost while the ring was full. The notice is stored only as text: read_notice parses it
 * and accepts it only when rendering the parsed numbers again gives the same bytes, so slot 99
 * needs no numeric fields of its own. Before any slot is used, settle_log_count brings a damaged
 * count back into range. store_log_line and count_lost_line fill the ring, while full_ring_tail
 * and settle_log_slot prepare its slots for the flush in LogFile.cpp.
 */
#include "LogRing.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LocalClock.h"
#include "OneLine.h"
#include "TextBuffer.h"

namespace {

constexpr const char kNoticeStart[] = "Log: ";
constexpr const char kRangeStart[] = "Log: the count of waiting lines was ";
constexpr const char kTakenAs[] = ", out of range; taken as ";

// What the notice of a full ring says: how many lines it could not keep and, when its
// count was found out of range, that count.
struct Notice {
    long long lost = 0;
    bool out_of_range = false;
    long long count_seen = 0;
    // The count the ring was taken as: 99 for a count above range, 0 for a negative one.
    int bound = ERSHARE_MAX_COUNT;
};

// Example: lost 1 gives "Log: 1 line lost while the log file could not be written\r\n", and lost
// 21 gives "lines". With count 150 out of range and 3 lost, it gives "Log: the count of waiting
// lines was 150, out of range; taken as 99; 3 lines lost ...".
std::size_t notice_text(const Notice& notice, char (&out)[ERSHARE_LINE_SIZE]) {
    TextBuffer text(out, sizeof out);
    char piece[160];
    const char* plural = notice.lost == 1 ? "" : "s";
    if (notice.out_of_range) {
        std::snprintf(piece, sizeof piece, "%s%lld%s%d", kRangeStart, notice.count_seen, kTakenAs,
                      notice.bound);
        text.append(piece);
        if (notice.lost > 0) {
            std::snprintf(piece, sizeof piece,
                          "; %lld line%s lost while the log file could not be written", notice.lost,
                          plural);
            text.append(piece);
        }
    } else {
        std::snprintf(piece, sizeof piece,
                      "%s%lld line%s lost while the log file could not be written", kNoticeStart,
                      notice.lost, plural);
        text.append(piece);
    }
    text.append("\r\n");
    return text.length();
}

bool starts_with(const char* text, const char* start) {
    return std::strncmp(text, start, std::strlen(start)) == 0;
}

// Reads the notice that slot 99 holds; false when it holds anything else. Only a text
// that this code would write for the numbers read is a notice.
bool read_notice(const char (&slot)[ERSHARE_LINE_SIZE], Notice& notice) {
    char text[ERSHARE_LINE_SIZE];
    // Capped at one less than the slot size, so a slot without a terminator is still copied as a
    // terminated text.
    const std::size_t length = strnlen(slot, ERSHARE_LINE_SIZE - 1);
    std::memcpy(text, slot, length);
    text[length] = '\0';

    Notice read;
    if (starts_with(text, kRangeStart)) {
        read.out_of_range = true;
        char* end = nullptr;
        read.count_seen = std::strtoll(text + std::strlen(kRangeStart), &end, 10);
        if (!starts_with(end, kTakenAs)) {
            return false;
        }
        const long long bound = std::strtoll(end + std::strlen(kTakenAs), &end, 10);
        // Only the above-range form is held in slot 99; the bound-0 form goes to slot 0 as a
        // stamped line.
        if (bound != ERSHARE_MAX_COUNT) {
            return false;
        }
        if (starts_with(end, "; ")) {
            read.lost = std::strtoll(end + 2, nullptr, 10);
        }
    } else if (starts_with(text, kNoticeStart)) {
        read.lost = std::strtoll(text + std::strlen(kNoticeStart), nullptr, 10);
    } else {
        return false;
    }
    if (read.lost < 0 || read.count_seen < INT32_MIN || read.count_seen > INT32_MAX) {
        return false;
    }
    char again[ERSHARE_LINE_SIZE];
    // The round trip rejects text that strtoll would still parse, such as "Log: 007 lines ...", a
    // leading "+", or words after the number.
    if (notice_text(read, again) != length || std::memcmp(again, text, length) != 0) {
        return false;
    }
    notice = read;
    return true;
}

// The notice that slot 99 holds; a line that someone else stored there counts as lost.
Notice held_notice(const ERShare& block) {
    Notice notice;
    if (!read_notice(block.log_ring[ERSHARE_MAX_COUNT], notice)) {
        notice = Notice();
        // A foreign line in slot 99 counts as one lost line, because holding the notice overwrites
        // it.
        notice.lost = block.log_ring[ERSHARE_MAX_COUNT][0] != '\0' ? 1 : 0;
    }
    return notice;
}

void hold_notice(ERShare& block, const Notice& notice) {
    notice_text(notice, block.log_ring[ERSHARE_MAX_COUNT]);
}

// The notice as a line of the log, stamped like an error line.
std::size_t stamped_notice(const Notice& notice, char (&out)[ERSHARE_LINE_SIZE]) {
    char text[ERSHARE_LINE_SIZE];
    notice_text(notice, text);
    // Gives "HH:MM:SS MM/DD/YY " followed by the notice text, the same stamp that
    // write_stamped_error puts on error lines.
    const StampText stamp = stamp_text(current_local_time());
    TextBuffer line(out, sizeof out);
    line.append(stamp.time);
    line.append(" ");
    line.append(stamp.date);
    line.append(" ");
    line.append(text);
    return line.length();
}

}  // namespace

int settle_log_count(ERShare& block) {
    const std::int32_t count = block.log_count;
    if (count >= 0 && count <= ERSHARE_MAX_COUNT) {
        return count;
    }
    if (count < 0) {
        // Nothing can be told of the slots: the ring is emptied and starts with the news.
        Notice notice;
        notice.out_of_range = true;
        notice.count_seen = count;
        notice.bound = 0;
        // Slot 0 is overwritten and the count set to 1, so whatever the other slots hold is
        // ignored from now on.
        stamped_notice(notice, block.log_ring[0]);
        block.log_count = 1;
        return block.log_count;
    }
    // Keeps the number of lost lines already held, so a repaired count does not reset it.
    Notice notice = held_notice(block);
    notice.out_of_range = true;
    notice.count_seen = count;
    notice.bound = ERSHARE_MAX_COUNT;
    hold_notice(block, notice);
    block.log_count = ERSHARE_MAX_COUNT;
    return block.log_count;
}

bool store_log_line(ERShare& block, const char* line) {
    const int count = settle_log_count(block);
    // The caller decides what happens to a line that finds the ring full, such as counting it with
    // count_lost_line.
    if (count == ERSHARE_MAX_COUNT) {
        return false;
    }
    one_line(line, std::strlen(line), block.log_ring[count], ERSHARE_LINE_SIZE, LineEnd::Add);
    block.log_count = count + 1;
    if (block.log_count == ERSHARE_MAX_COUNT) {
        // Clearing the slot also drops any notice left from an earlier full ring, so its lost
        // lines are not counted a second time.
        block.log_ring[ERSHARE_MAX_COUNT][0] = '\0';  // full, and nothing lost yet
    }
    return true;
}

void count_lost_line(ERShare& block) {
    Notice notice = held_notice(block);
    // Saturates at LLONG_MAX rather than overflowing.
    if (notice.lost < LLONG_MAX) {
        ++notice.lost;
    }
    hold_notice(block, notice);
}

std::size_t full_ring_tail(const ERShare& block, char (&out)[ERSHARE_LINE_SIZE]) {
    const char(&slot)[ERSHARE_LINE_SIZE] = block.log_ring[ERSHARE_MAX_COUNT];
    const std::size_t length = strnlen(slot, ERSHARE_LINE_SIZE - 1);
    out[0] = '\0';
    if (length == 0) {
        return 0;
    }
    Notice notice;
    // The stamp is the time of the flush, not the time the lines were lost.
    if (read_notice(slot, notice)) {
        return stamped_notice(notice, out);
    }
    return one_line(slot, length, out, sizeof out, LineEnd::Add);
}

std::size_t settle_log_slot(ERShare& block, int slot) {
    char form[ERSHARE_LINE_SIZE];
    const std::size_t length =
        one_line(block.log_ring[slot], strnlen(block.log_ring[slot], ERSHARE_LINE_SIZE - 1), form,
                 sizeof form, LineEnd::Add);
    std::memcpy(block.log_ring[slot], form, length + 1);
    return length;
}
