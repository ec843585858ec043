/*
 * Helpers for the scripted peers: polling with a deadline, seeded random read delays, waiting
 * until an event's sets are taken, and the words each block adds to its journal entry.
 */
#include "ScriptedPeer.h"

#include <memory>
#include <random>

#include "win32_control.h"

namespace cellpeers {

bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds wait) {
    const auto now = std::chrono::steady_clock::now();
    // For the first 2 ms it yields, to react quickly. After that it sleeps 1 ms per round. The
    // deadline is checked only after done() fails, so a condition that holds exactly at the
    // deadline still returns true.
    const auto spin = now + std::chrono::milliseconds(2);
    const auto deadline = now + wait;
    while (!done()) {
        const auto t = std::chrono::steady_clock::now();
        if (t >= deadline) {
            return false;
        }
        if (t < spin) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

std::function<std::chrono::milliseconds()> random_delay(std::chrono::milliseconds longest,
                                                        unsigned seed) {
    // The engine is shared, so every copy of the returned function advances one sequence. The same
    // seed gives the same delays.
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine, longest] {
        // Both ends are included: a longest of 20 ms draws from 0 to 20.
        std::uniform_int_distribution<long> pick(0, static_cast<long>(longest.count()));
        return std::chrono::milliseconds(pick(*engine));
    };
}

void settle(const std::string& event) {
    // After 2 s it returns even if a set is still pending.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        const win32ctl::ObjectCounts counts = win32ctl::counts(event);
        // Two sets that no wait took between them were one signal: once nothing is
        // pending, every signal was taken.
        if (!counts.signalled || counts.satisfied >= counts.sets ||
            std::chrono::steady_clock::now() >= deadline) {
            // The waiter reads the block after its wait: give it time to do so before
            // the block is written again.
            if (counts.sets > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return;
        }
        // Polls the counts every 200 µs.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

std::vector<std::int32_t> journal_words(const ALShare& block) {
    // The order of the words is what tests compare in the journal.
    return {block.parameter,      block.model_number, block.model.number,
            block.phase.number,   block.point.number, block.point.acquisition_mode,
            block.point.rate_code};
}

std::vector<std::int32_t> journal_words(const MSShare& block) {
    return {block.argument, block.result};
}

std::vector<std::int32_t> journal_words(const LRShare& block) {
    return {block.interrupt_delay, block.sensor_byte_1, block.sensor_byte_2, block.sensor_word};
}

}  // namespace cellpeers
