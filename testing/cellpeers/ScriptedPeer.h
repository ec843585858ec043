#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ALShare.h"
#include "Handles.h"
#include "Journal.h"
#include "LRShare.h"
#include "MSShare.h"
#include "Peer.h"
#include "PeerKit.h"
#include "win32.h"
#include "win32_control.h"

namespace cellpeers {

// Waits, for a while, until no set of the named event is pending (each released a wait,
// or two came before a wait and were one), and a
// little longer for the waiter to read what came with it.
void settle(const std::string& event);

// How long a peer waits for the main task before it gives up on its script.
constexpr std::chrono::milliseconds PEER_WAIT{5000};

// Polls done(), spinning briefly and then every millisecond, until it holds;
// false when it still does not after `wait`.
bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds wait = PEER_WAIT);

// A read delay drawn anew at every wake, evenly from 0 to `longest`, from `seed`, so a
// failing run can be repeated.
std::function<std::chrono::milliseconds()> random_delay(std::chrono::milliseconds longest,
                                                        unsigned seed);

// Ends a peer's script: the main task did not do what the script expected.
class ScriptFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The words a peer's journal entry keeps of its block.
std::vector<std::int32_t> journal_words(const ALShare& block);
std::vector<std::int32_t> journal_words(const MSShare& block);
std::vector<std::int32_t> journal_words(const LRShare& block);

// A peer task that talks with the main task through its block and its event pair, as
// a script on a thread of its own: the algorithm, master-communication and locator
// tasks. `request` is the event the main task sets (MNtoXX), `reply` the one the peer
// sets (XXtoMN). A script that finds something else than it expects, or waits in
// vain, ends with a failure that the test reads from failures().
//
// The peer takes the main task's signals in one of two ways:
// - observed (the default): every set of the request event is seen one by one, on the
//   main task's thread, with the block as the main task wrote it; the peer lets the
//   main task take its earlier signals before it sets its own. The exact sequence of
//   what the main task sends, whatever the timing.
// - as a real task (wakeAndRead): the peer's thread blocks on the request event and
//   reads the block only after it wakes, a settable delay later; two sets that came
//   before it woke are one wake, and what the main task wrote after the set is what
//   it reads. Its own sets go out at once, without looking at the main task.
template <class Block>
class ScriptedPeer {
  public:
    using Script = std::function<void(ScriptedPeer&)>;
    // The time from a wake to the read of the block, asked anew at every wake.
    using ReadDelay = std::function<std::chrono::milliseconds()>;

    ScriptedPeer(std::string name, Block* block, const char* request, const char* reply,
                 Journal& journal)
        : name_(std::move(name)),
          peer_{block, OpenEvent(EVENT_ALL_ACCESS, FALSE, reply),
                OpenEvent(EVENT_ALL_ACCESS, FALSE, request), &peerkit::report_failure},
          request_name_(request),
          reply_name_(reply),
          journal_(journal) {
        if (peer_.request == nullptr || peer_.reply == nullptr) {
            close_events();
            throw std::logic_error("cellpeers: the events of " + name_ + " do not exist");
        }
        win32ctl::observeSets(request_name_, [this] { take(); });
    }
    ~ScriptedPeer() {
        join();
        win32ctl::observeSets(request_name_, {});
        close_events();
    }
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // Makes the peer a real task: from now on it blocks on its request event and reads
    // the block `readDelay()` after each wake (at once without a delay). Call before the
    // main task runs.
    void wakeAndRead(ReadDelay readDelay = {}) {
        win32ctl::observeSets(request_name_, {});
        read_delay_ = std::move(readDelay);
        real_ = true;
    }
    bool real() const { return real_; }

    // A notice wants nothing back (the master reads SINGLE_ACQUISITION and sends
    // nothing). A peer made to acknowledge notices sets its reply event, without a
    // word, for each notice it reads, as a master that does so anyway.
    void acknowledgeNotices(bool acknowledge) { acknowledges_notices_ = acknowledge; }
    bool acknowledgesNotices() const { return acknowledges_notices_; }

    // Runs `script` on the peer's thread.
    void start(Script script) {
        join();
        thread_ = std::thread([this, script = std::move(script)] {
            try {
                script(*this);
            } catch (const std::exception& error) {
                fail(error.what());
            }
        });
    }
    void join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // The block as it stood when the main task set the request event next.
    Block receive(std::chrono::milliseconds limit = PEER_WAIT) {
        Block snapshot;
        if (!tryReceive(snapshot, limit)) {
            throw ScriptFailure(name_ + ": nothing came from the main task");
        }
        return snapshot;
    }
    // Like receive(), but false when nothing came within `limit`.
    bool tryReceive(Block& snapshot, std::chrono::milliseconds limit) {
        if (real_) {
            return wake(snapshot, limit);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        if (!arrived_.wait_for(lock, limit, [this] { return !received_.empty(); })) {
            return false;
        }
        std::memcpy(static_cast<void*>(&snapshot), &received_.front(), sizeof snapshot);
        received_.erase(received_.begin());
        return true;
    }
    // receive(), and the instruction must be `code`.
    Block expect(std::int32_t code, std::chrono::milliseconds limit = PEER_WAIT) {
        Block snapshot = receive(limit);
        if (snapshot.instruction != code) {
            throw ScriptFailure(name_ + ": expected " + hex(code) + ", got " +
                                hex(snapshot.instruction));
        }
        return snapshot;
    }
    // Receives until the block holds `code`: a real task skips what a late read shows
    // again or what it does not wait for (an answer read late shows what came after).
    Block expectUntil(std::int32_t code, std::chrono::milliseconds limit = PEER_WAIT) {
        for (;;) {
            Block snapshot = receive(limit);
            if (snapshot.instruction == code) {
                return snapshot;
            }
        }
    }
    // True when the main task does not signal within `window`.
    bool quiet(std::chrono::milliseconds window) {
        if (real_) {
            return await_any(&peer_, 1, static_cast<DWORD>(window.count())) == NO_PEER;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        return !arrived_.wait_for(lock, window, [this] { return !received_.empty(); });
    }

    // Writes into the block under its lock and sets the reply event once: an answer, or
    // an instruction of the peer's own. A peer first lets the main task take the set it
    // sent before (an auto-reset event would merge two sets into one, which the protocol
    // cannot tell from one): an observed peer for a while, a real task until that set
    // released the main task's wait.
    void post(const std::function<void(Block&)>& change) {
        if (real_) {
            poll_until([this] { return !win32ctl::counts(reply_name_).signalled; });
        } else {
            settle(reply_name_);
        }
        write(change);
        if (peer_.signal(name_.c_str(), nullptr) != 0) {
            throw ScriptFailure(name_ + ": cannot set its reply event");
        }
    }
    void answer(std::int32_t result) {
        post([result](Block& block) { block.result = result; });
    }
    // The forms of an answer the protocol allows: the result word written, the event alone
    // (the word as the request left it), the word as read written back (the request's
    // own -4 echoed at the stop of a stream).
    enum class Form { Written, EventAlone, Echoed };
    // Answers the request whose result word read `seen` in `form`, meaning `meant`; gives
    // the answer the main task reads.
    std::int32_t answerAs(Form form, std::int32_t meant, std::int32_t seen) {
        switch (form) {
            case Form::Written:
                answer(meant);
                return meant;
            case Form::EventAlone:
                signal();
                return seen;
            case Form::Echoed:
                answer(seen);
                return seen;
        }
        return meant;
    }
    void send(std::int32_t instruction) {
        post([instruction](Block& block) { block.instruction = instruction; });
    }
    // Only sets the reply event.
    void signal() {
        post([](Block&) {});
    }
    // Waits (for a while) until the main task has taken every signal the peer set
    // before: the time a real task's work takes, without guessing it, so that its next
    // signal is not one wake with the last.
    void awaitTaken() { settle(reply_name_); }

    // The block under its lock, without any event.
    Block read() const {
        return peer_.read([](const Block& block) {
            Block snapshot;
            std::memcpy(static_cast<void*>(&snapshot), &block, sizeof snapshot);
            return snapshot;
        });
    }
    void write(const std::function<void(Block&)>& change) { peer_.write(change); }

    const std::string& name() const { return name_; }
    std::vector<std::string> failures() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return failures_;
    }

  private:
    void close_events() {
        close_handle(peer_.request);
        close_handle(peer_.reply);
    }
    // A real task's wake: the block is read after the wait and the delay, and what it
    // read goes into the journal.
    bool wake(Block& snapshot, std::chrono::milliseconds limit) {
        if (!peer_.await(static_cast<DWORD>(limit.count()))) {
            return false;
        }
        if (read_delay_) {
            std::this_thread::sleep_for(read_delay_());
        }
        const Block fresh = read();
        std::memcpy(static_cast<void*>(&snapshot), &fresh, sizeof snapshot);
        journal_.add(Entry{name_, snapshot.instruction, journal_words(snapshot)});
        return true;
    }

    // Runs on the main task's thread as it sets the request event, before the event is
    // set: every signal is taken one by one, each with the block as the main task wrote
    // it, even two signals that the auto-reset event would merge.
    void take() {
        const Block snapshot = read();
        journal_.add(Entry{name_, snapshot.instruction, journal_words(snapshot)});
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(snapshot);
        arrived_.notify_all();
    }
    static std::string hex(std::int32_t code) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(code));
        return text;
    }
    void fail(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back(what);
    }

    std::string name_;
    // The peer's side of the channel: it sets the reply event and waits for the main
    // task's request event.
    Peer<Block> peer_;
    std::string request_name_;
    std::string reply_name_;
    Journal& journal_;
    std::atomic<bool> real_{false};
    std::atomic<bool> acknowledges_notices_{false};
    ReadDelay read_delay_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Block> received_;
    std::vector<std::string> failures_;
};

using AlgorithmPeer = ScriptedPeer<ALShare>;
using MasterPeer = ScriptedPeer<MSShare>;
using LocatorPeer = ScriptedPeer<LRShare>;

}  // namespace cellpeers
