#pragma once

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "Locked.h"
#include "win32.h"

// The one request/reply protocol of the cell. A requester writes its instruction and
// arguments under the peer's block lock, sets the peer's request event, waits for the
// reply event and reads the answer word under the lock: the word as the peer left it
// (written, or left as the request left it). Nothing of the requester's own goes into
// that word. Each block header names its answer word with `answer_word`; the server
// side waits with `await` or `await_any`, reads with `read` and answers with `answer`,
// `notify` or `signal`. `Exchange` below is the requester over a peer that also sends
// instructions of its own.

// Reports a failure from `source` at `line` and gives the report's code. Each user of
// the protocol has its own (the run-time libraries their error reporter).
using FailureReport = std::int32_t (*)(const char* source, int line, const char* message);

// What the failed steps of one exchange report, and from which source. A null message
// leaves that failure to the caller.
struct Failures {
    const char* source;
    const char* set;   // the request event could not be set
    const char* wait;  // the wait for the reply failed or timed out
};

// How an exchange ended.
struct Reply {
    enum class Status { Answered, Refused, SetFailed, WaitFailed };
    Status status = Status::Answered;
    std::int32_t answer = 0;  // the answer word, once answered
    std::int32_t error = 0;   // the report's code after a reported failure, else 0

    explicit operator bool() const { return status == Status::Answered; }
};

// What a notice gives when its event could not be set and the failure was left to the
// caller.
constexpr std::int32_t NOT_SENT = -1;

// One side of a peer's channel: the peer's block, the event this side sets and the
// event the peer sets. Failures are reported with `report` at the caller's line.
template <class Block>
struct Peer {
    Block* block = nullptr;
    HANDLE request = nullptr;  // set by this side
    HANDLE reply = nullptr;    // set by the peer
    FailureReport report = nullptr;

    // A request: `write` on the block under the lock, the request event, the wait
    // (without limit) and the answer word after the reply.
    template <class Write>
    Reply ask(Write&& write, const Failures& on, int line = __builtin_LINE()) const {
        return ask_until(INFINITE, write, [](const Block&) { return true; }, on, line);
    }
    template <class Write>
    Reply ask_within(DWORD milliseconds, Write&& write, const Failures& on,
                     int line = __builtin_LINE()) const {
        return ask_until(milliseconds, write, [](const Block&) { return true; }, on, line);
    }

    // The same for an answer whose content names what it answers: a wake after which
    // `answers(block)` is false brought another answer, and the wait goes on, all of it
    // within `milliseconds`.
    template <class Write, class Answers>
    Reply ask_until(DWORD milliseconds, Write&& write, Answers&& answers, const Failures& on,
                    int line = __builtin_LINE()) const {
        {
            Locked<Block> locked(block);
            write(*locked);
        }
        if (SetEvent(request) == FALSE) {
            return failed(Reply::Status::SetFailed, on.source, on.set, line);
        }
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            if (WaitForSingleObject(reply, left_of(milliseconds, start)) != WAIT_OBJECT_0) {
                return failed(Reply::Status::WaitFailed, on.source, on.wait, line);
            }
            Locked<Block> locked(block);
            if (answers(static_cast<const Block&>(*locked))) {
                Reply answered;
                answered.answer = answer_word(*locked);
                return answered;
            }
        }
    }

    // A request whose reply may take as long as the work does (a host's command): waits
    // in steps of `step` milliseconds for as long as `served()` says the peer still
    // runs. A reply set before the peer ended is still taken; a peer gone without
    // replying fails the wait.
    template <class Served, class Write>
    Reply ask_while(Served&& served, DWORD step, Write&& write, const Failures& on,
                    int line = __builtin_LINE()) const {
        Reply first = ask_within(step, write, Failures{on.source, on.set, nullptr}, line);
        while (first.status == Reply::Status::WaitFailed) {
            const bool running = served();
            if (await(running ? step : 0)) {
                Reply answered;
                answered.answer = answer_word(*Locked<Block>(block));
                return answered;
            }
            if (!running) {
                return failed(Reply::Status::WaitFailed, on.source, on.wait, line);
            }
        }
        return first;
    }

    // A request that shares its reply event with other requests (the sensor queue).
    // `write` puts the request into the block under the lock and gives null, or the
    // message of a refusal, which is reported once the lock is left; a refused request
    // is not sent and the answer word stays as it was. Without a reply event the
    // request is not awaited. Otherwise, after each signal of the reply event,
    // `answered` looks at the block under the lock and gives this request's answer
    // once it has one (a std::optional); until then the wait goes on, each wait up to
    // `milliseconds`.
    template <class Write, class Answered>
    Reply ask_shared(DWORD milliseconds, Write&& write, Answered&& answered, const Failures& on,
                     int line = __builtin_LINE()) const {
        const char* refusal = nullptr;
        {
            Locked<Block> locked(block);
            refusal = write(*locked);
            if (refusal == nullptr) {
                answer_word(*locked) = 0;
            }
        }
        if (refusal != nullptr) {
            return failed(Reply::Status::Refused, on.source, refusal, line);
        }
        if (SetEvent(request) == FALSE) {
            return failed(Reply::Status::SetFailed, on.source, on.set, line);
        }
        Reply answer;
        if (reply == nullptr) {
            return answer;
        }
        for (;;) {
            if (WaitForSingleObject(reply, milliseconds) != WAIT_OBJECT_0) {
                return failed(Reply::Status::WaitFailed, on.source, on.wait, line);
            }
            const auto given = answered(static_cast<const Block&>(*Locked<Block>(block)));
            if (given) {
                answer.answer = *given;
                return answer;
            }
        }
    }

    // A notice or an answer: runs `write` under the lock and sets the request event,
    // without waiting. Gives 0, or the report's code when the set failed (NOT_SENT,
    // unreported, when `setFailure` is null).
    template <class Write>
    std::int32_t notify(Write&& write, const char* source, const char* setFailure,
                        int line = __builtin_LINE()) const {
        this->write(write);
        return signal(source, setFailure, line);
    }

    // Answers an instruction of the peer: `value` into the answer word, then the event.
    std::int32_t answer(std::int32_t value, const char* source, const char* setFailure,
                        int line = __builtin_LINE()) const {
        return notify([value](Block& b) { answer_word(b) = value; }, source, setFailure, line);
    }

    // Sets the request event alone; 0, or the report's code when the set failed
    // (NOT_SENT, unreported, when `setFailure` is null).
    std::int32_t signal(const char* source, const char* setFailure,
                        int line = __builtin_LINE()) const {
        if (SetEvent(request) == FALSE) {
            return setFailure != nullptr ? report(source, line, setFailure) : NOT_SENT;
        }
        return 0;
    }

    // Waits for the peer's reply event; true only when it was set.
    bool await(DWORD milliseconds = INFINITE) const {
        return WaitForSingleObject(reply, milliseconds) == WAIT_OBJECT_0;
    }

    // Runs `read` on the block under the lock and gives what it returns.
    template <class Read>
    auto read(Read&& read) const {
        Locked<Block> locked(block);
        return read(static_cast<const Block&>(*locked));
    }

    // Runs `write` on the block under the lock.
    template <class Write>
    void write(Write&& write) const {
        Locked<Block> locked(block);
        write(*locked);
    }

    Reply failed(Reply::Status status, const char* source, const char* message, int line) const {
        Reply reply_;
        reply_.status = status;
        if (message != nullptr) {
            reply_.error = report(source, line, message);
        }
        return reply_;
    }

  private:
    static DWORD left_of(DWORD milliseconds, std::chrono::steady_clock::time_point start) {
        if (milliseconds == INFINITE) {
            return INFINITE;
        }
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        return spent >= milliseconds ? 0 : milliseconds - static_cast<DWORD>(spent);
    }
};

// What await_any gives when no peer's event released the wait.
constexpr int NO_PEER = -1;     // the wait timed out, or named no peer
constexpr int WAIT_ERROR = -2;  // the wait failed

// Waits for the event of the first of `count` peers to set its own (their `reply`),
// the lowest index first when several are set; gives that index, NO_PEER or WAIT_ERROR.
template <class Block>
int await_any(const Peer<Block>* peers, std::size_t count, DWORD milliseconds = INFINITE) {
    HANDLE events[MAXIMUM_WAIT_OBJECTS];
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
        return WAIT_ERROR;
    }
    for (std::size_t k = 0; k < count; ++k) {
        events[k] = peers[k].reply;
    }
    const DWORD result =
        WaitForMultipleObjects(static_cast<DWORD>(count), events, FALSE, milliseconds);
    if (result == WAIT_FAILED) {
        return WAIT_ERROR;
    }
    const DWORD index = result - WAIT_OBJECT_0;
    return index < count ? static_cast<int>(index) : NO_PEER;
}

template <class Block, std::size_t N>
int await_any(const Peer<Block> (&peers)[N], DWORD milliseconds = INFINITE) {
    return await_any(&peers[0], N, milliseconds);
}

// The answer word of a block seen through a const reference.
template <class Block>
std::int32_t answer_of(const Block& block) {
    return answer_word(const_cast<Block&>(block));
}

// What a wait of an Exchange is for, and what a wake brought.
enum class Wait { Answer, Instruction, Signal };
enum class Got { Instruction, Signal, Dropped, TimedOut, Failed };

// The requester's side over a peer that also sends instructions (algorithm and master):
// - After a request's reply event the answer is the answer word as the peer left it.
// - After every wake, and before every request or notice, the instruction word is read:
//   a code of the peer's own (not `ours`) is an instruction, kept with the block until it
//   is taken, never an answer; before a request or notice goes over it, `serve` answers
//   it. Found in an answer's wake, the answer is the word, but 0 where the instruction
//   carries its status in that word (`carries_status`).
// - An instruction found in an answer's wake owes its set. The peer sets it before it
//   can read what this side writes next, so the first wake after that finds the block as
//   this side last left it is that set, and is dropped.
// - While an instruction is awaited, a wake that shows this side's own request or notice
//   is dropped; a peer's code there again is its next instruction, word for word.
// - Two sets of the peer that come before one wake are one: a peer lets this side take
//   one set before it sends the next (the protocol cannot tell them apart).
template <class Block>
class Exchange {
  public:
    using Codes = bool (*)(std::int32_t code);
    using Serve = bool (*)(const Block& instruction);  // false: left kept

    Exchange(Peer<Block>& channel, Codes ours, Codes carriesStatus)
        : peer(channel), ours_(ours), carries_status_(carriesStatus) {}

    Peer<Block>& peer;
    Serve serve = nullptr;

    bool kept() const { return kept_; }
    std::int32_t kept_code() const { return kept_ ? kept_block_.instruction : 0; }
    const Block& kept_block() const { return kept_block_; }
    // The kept instruction, which the caller then answers.
    const Block& take() {
        kept_ = false;
        return kept_block_;
    }

    template <class Write>
    Reply ask(Write&& write, const Failures& on, DWORD milliseconds = INFINITE,
              int line = __builtin_LINE()) {
        if (!before_write()) {
            return peer.failed(Reply::Status::WaitFailed, on.source, on.wait, line);
        }
        this->write(write);
        Got got = Got::Dropped;
        Reply reply = peer.ask_until(
            milliseconds, [](Block&) {},
            [this, &got](const Block& block) {
                got = look(block, Wait::Answer);
                return got != Got::Dropped;
            },
            on, line);
        if (reply && got == Got::Instruction && carries_status_(kept_code())) {
            reply.answer = 0;
        }
        return reply;
    }

    // A notice: goes over the block like a request, is not awaited.
    template <class Write>
    std::int32_t notify(Write&& write, const char* source, const char* setFailure,
                        int line = __builtin_LINE()) {
        before_write();
        this->write(write);
        return peer.signal(source, setFailure, line);
    }

    // Answers the instruction taken: `write` under the lock, then the event (`signal`
    // alone leaves the block as it is).
    template <class Write>
    std::int32_t answer(Write&& write, const char* source, const char* setFailure,
                        int line = __builtin_LINE()) {
        settle_owed();
        this->write(write);
        return peer.signal(source, setFailure, line);
    }
    std::int32_t signal(const char* source, const char* setFailure, int line = __builtin_LINE()) {
        settle_owed();
        return peer.signal(source, setFailure, line);
    }

    // Writes under the lock without an event; the block is as this side left it.
    template <class Write>
    void write(Write&& write) {
        Locked<Block> locked(peer.block);
        write(*locked);
        remember(*locked);
    }

    // The kept instruction, else the next wake that brings one (Wait::Instruction) or
    // any signal (Wait::Signal: a plain wake is Got::Signal).
    Got next(Wait wait, DWORD milliseconds = INFINITE) {
        for (;;) {
            if (kept_) {
                return Got::Instruction;
            }
            const DWORD waited = WaitForSingleObject(peer.reply, milliseconds);
            if (waited == WAIT_TIMEOUT) {
                return Got::TimedOut;
            }
            if (waited != WAIT_OBJECT_0) {
                return Got::Failed;
            }
            const Got got = woke(wait);
            if (got != Got::Dropped || milliseconds == 0) {
                return got == Got::Dropped ? Got::TimedOut : got;
            }
        }
    }

    // What a wake of the reply event that the caller took itself brought.
    Got woke(Wait wait) {
        Locked<Block> locked(peer.block);
        return look(*locked, wait);
    }

  private:
    // Before a request or notice: a set nobody took is seen as a wake; an instruction
    // written and not yet set owes its set; what is kept is served.
    bool before_write() {
        const DWORD left = WaitForSingleObject(peer.reply, 0);
        if (left == WAIT_OBJECT_0) {
            woke(Wait::Instruction);
        } else if (left != WAIT_TIMEOUT) {
            return false;
        } else {
            Locked<Block> locked(peer.block);
            if (!ours_(locked->instruction) && !unchanged(*locked)) {
                keep(*locked);
                owed_ = true;
            }
            remember(*locked);
        }
        if (kept_ && serve != nullptr) {
            serve(kept_block_);
        }
        return true;
    }

    Got look(const Block& block, Wait wait) {
        const bool same = unchanged(block);
        const bool owed = owed_;
        owed_ = false;
        remember(block);
        if (owed && same) {
            return Got::Dropped;
        }
        if (!ours_(block.instruction) && (wait == Wait::Instruction || !same)) {
            keep(block);
            owed_ = wait == Wait::Answer;
            return Got::Instruction;
        }
        return wait == Wait::Instruction ? Got::Dropped : Got::Signal;
    }

    bool unchanged(const Block& block) const {
        return block.instruction == seen_code_ && answer_of(block) == seen_word_;
    }
    void remember(const Block& block) {
        seen_code_ = block.instruction;
        seen_word_ = answer_of(block);
    }
    void keep(const Block& block) {
        if (!kept_) {
            kept_ = true;
            std::memcpy(static_cast<void*>(&kept_block_), &block, sizeof block);
        }
    }
    // An owed set that came before the answer goes out is taken here.
    void settle_owed() {
        if (owed_ && peer.await(0)) {
            owed_ = false;
        }
    }

    Codes ours_;
    Codes carries_status_;
    bool kept_ = false;
    Block kept_block_{};
    bool owed_ = false;
    std::int32_t seen_code_ = 0;
    std::int32_t seen_word_ = 0;
};
