#pragma once

// Plays the peers of a run-time task in a test: the thread the host starts the task
// on, a requestor that sends requests to the task through a shared block and its two
// events (the cell's own protocol, Peer.h), and a responder that answers the task's own requests as
// a peer task would. Every block begins with the critical section that guards it. Waits are
// bounded, so a task that does not answer fails the test instead of hanging it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "Locked.h"
#include "Peer.h"
#include "win32.h"

namespace peerkit {

using std::chrono::milliseconds;
constexpr milliseconds DEFAULT_WAIT{10000};

// A task entry point, started on a thread of its own as the host starts it.
class TaskThread {
  public:
    using Entry = unsigned int (*)(void*);
    explicit TaskThread(Entry entry, void* parameter = nullptr);
    // Waits for the task to end; a task still running after DEFAULT_WAIT ends the
    // process with a message, since its thread could not be joined.
    ~TaskThread();
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    // True once the entry point has returned, waiting up to `wait` for it.
    bool waitFinished(milliseconds wait = DEFAULT_WAIT);
    bool finished() const { return finished_.load(); }
    // The entry point's result; valid once finished.
    unsigned int result() const { return result_.load(); }

  private:
    std::atomic<bool> finished_{false};
    std::atomic<unsigned int> result_{0};
    std::thread thread_;
};

// Opens an event the host created; throws std::invalid_argument when it does not exist.
HANDLE open_event(const std::string& name);

// Reports a failed step of an exchange on stderr (Peer.h); gives -1.
std::int32_t report_failure(const char* source, int line, const char* message);

// The requestor's side of a request to a task that serves `Block`, over the cell's one
// request protocol (Peer.h): the arguments written under the block's lock, the request
// event set, the reply event awaited, the answer read under the lock. The answer word
// is left as the test wrote it, so that a test sees what the task itself writes there.
template <class Block>
class Requestor {
  public:
    // The events must exist (the host creates them).
    Requestor(Block* block, const std::string& requestEvent, const std::string& replyEvent) {
        peer_.block = block;
        peer_.report = &report_failure;
        peer_.request = open_event(requestEvent);
        try {
            peer_.reply = open_event(replyEvent);
        } catch (...) {
            CloseHandle(peer_.request);
            throw;
        }
    }
    ~Requestor() {
        CloseHandle(peer_.request);
        CloseHandle(peer_.reply);
    }
    Requestor(const Requestor&) = delete;
    Requestor& operator=(const Requestor&) = delete;

    // Runs `write` under the lock, sets the request event and waits up to `wait` for
    // the reply; true when the reply came.
    bool request(const std::function<void()>& write, milliseconds wait = DEFAULT_WAIT) {
        notify(write);
        return waitReply(wait);
    }
    // Only sets the request event, for a request that expects no reply.
    void notify(const std::function<void()>& write) {
        peer_.notify([&write](Block&) { run(write); }, "peerkit", "can't set the request event");
    }
    // Waits for a reply event set later; true when it was set within `wait`.
    bool waitReply(milliseconds wait) { return peer_.await(static_cast<DWORD>(wait.count())); }
    // Runs `read` under the lock.
    void read(const std::function<void()>& read) const {
        peer_.read([&read](const Block&) {
            read();
            return 0;
        });
    }

  private:
    static void run(const std::function<void()>& write) {
        if (write) {
            write();
        }
    }

    Peer<Block> peer_;
};

// A peer task that answers requests, over the cell's one protocol (Peer.h): each time
// the request event is set it runs the handler on the block under its lock and then
// sets the reply event.
template <class Block>
class Responder {
  public:
    Responder(Block* block, const std::string& requestEvent, const std::string& replyEvent,
              std::function<void(Block&)> handler = {})
        : handler_(std::move(handler)) {
        peer_.block = block;
        peer_.report = &report_failure;
        peer_.reply = open_event(requestEvent);
        try {
            peer_.request = open_event(replyEvent);
        } catch (...) {
            CloseHandle(peer_.reply);
            throw;
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Responder() {
        stop_.store(true);
        thread_.join();
        CloseHandle(peer_.request);
        CloseHandle(peer_.reply);
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Requests answered so far.
    int answered() const { return answered_.load(); }

  private:
    void run() {
        while (!stop_.load()) {
            const int woke = await_any(&peer_, 1, 10);
            if (woke == WAIT_ERROR) {
                return;  // the layer was reset under the responder
            }
            if (woke == NO_PEER) {
                continue;
            }
            peer_.notify(
                [this](Block& block) {
                    if (handler_) {
                        handler_(block);
                    }
                },
                "peerkit", "can't set the reply event");
            ++answered_;
        }
    }
    Peer<Block> peer_;
    std::function<void(Block&)> handler_;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

}  // namespace peerkit
