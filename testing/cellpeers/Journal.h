#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace cellpeers {

// One instruction or notice that a peer took from the main task, with the words that
// came with it.
struct Entry {
    std::string peer;  // "DB", "AL", "MS", "LR", "SR"
    std::int32_t code = 0;
    std::vector<std::int32_t> words;  // the arguments, as each peer records them
};

// The instructions that reached the peers, in the order the peers took them. Each
// peer's own entries are in the main task's order; across peers the order is that of
// the main task only where it waited for each answer.
class Journal {
  public:
    void add(Entry entry);
    std::vector<Entry> entries() const;
    std::vector<Entry> of(const std::string& peer) const;
    std::vector<std::int32_t> codes(const std::string& peer) const;
    // Waits, at most `limit`, until `peer` has `count` entries; false when it has not.
    bool await(const std::string& peer, std::size_t count,
               std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
    // "DB:0x220 AL:0xc20 ..." of every entry, for failure messages.
    std::string text() const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable added_;
    std::vector<Entry> entries_;
};

}  // namespace cellpeers
