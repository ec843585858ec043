/*
 * Records entries from all peers under one mutex. add() wakes anyone blocked in await(). The
 * readers copy the whole list under the lock, so of(), codes() and text() work on a snapshot.
 */
#include "Journal.h"

#include <cstdio>

namespace cellpeers {

void Journal::add(Entry entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
    added_.notify_all();
}

bool Journal::await(const std::string& peer, std::size_t count,
                    std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate recounts on every wake and is checked before the first wait. An already-met
    // count, including a count of 0, returns true at once.
    return added_.wait_for(lock, limit, [&] {
        std::size_t found = 0;
        for (const Entry& entry : entries_) {
            found += entry.peer == peer ? 1 : 0;
        }
        return found >= count;
    });
}

std::vector<Entry> Journal::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

std::vector<Entry> Journal::of(const std::string& peer) const {
    std::vector<Entry> result;
    // Filtering a copy keeps the lock held only for the copy.
    for (const Entry& entry : entries()) {
        if (entry.peer == peer) {
            result.push_back(entry);
        }
    }
    return result;
}

std::vector<std::int32_t> Journal::codes(const std::string& peer) const {
    std::vector<std::int32_t> result;
    for (const Entry& entry : of(peer)) {
        result.push_back(entry.code);
    }
    return result;
}

std::string Journal::text() const {
    std::string result;
    for (const Entry& entry : entries()) {
        char item[48];
        // The space goes only between items. A peer name too long for 48 bytes is cut off by
        // snprintf.
        std::snprintf(item, sizeof item, "%s%s:0x%x", result.empty() ? "" : " ", entry.peer.c_str(),
                      static_cast<unsigned>(entry.code));
        result += item;
    }
    return result;
}

}  // namespace cellpeers
