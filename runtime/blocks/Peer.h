#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Locked.h"
#include "win32.h"

// The one request/reply protocol of the cell. A requester writes its instruction and
// arguments under the peer's block lock, sets the peer's request event, waits for the
// reply event and reads the answer word under the lock. The answer word is reset
// under the same lock as the request, and a reply event left set by an extra answer
// is cleared before the request is sent, so neither an answer nor a reply of an
// earlier exchange is ever taken as this one's. Each block header names its answer
// word with `answer_word`.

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
//
// Both sides use it. The requester asks (`ask`, `notify`); the side that serves
// waits for the requester's event (`await`, or `await_any` over several
// requesters), reads the instruction (`read`) and answers (`answer`, `notify`,
// `signal`), its own event in `request` and the requester's in `reply`.
template <class Block>
struct Peer {
    Block* block = nullptr;
    HANDLE request = nullptr;  // set by this side
    HANDLE reply = nullptr;    // set by the peer
    FailureReport report = nullptr;

    // A request: resets the answer word and runs `write` on the block under the lock,
    // sets the request event, waits (without limit) for the reply and reads the answer.
    template <class Write>
    Reply ask(Write&& write, const Failures& on, int line = __builtin_LINE()) const {
        return ask_within(INFINITE, write, on, line);
    }

    // The same with a bounded wait (the alive checks).
    template <class Write>
    Reply ask_within(DWORD milliseconds, Write&& write, const Failures& on,
                     int line = __builtin_LINE()) const {
        {
            Locked<Block> locked(block);
            answer_word(*locked) = 0;
            write(*locked);
        }
        if (!send()) {
            return failed(Reply::Status::SetFailed, on.source, on.set, line);
        }
        if (WaitForSingleObject(reply, milliseconds) != WAIT_OBJECT_0) {
            return failed(Reply::Status::WaitFailed, on.source, on.wait, line);
        }
        Reply answered;
        answered.answer = answer_word(*Locked<Block>(block));
        return answered;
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
        if (!send()) {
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
        {
            Locked<Block> locked(block);
            write(*locked);
        }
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

    // A reply left set that no exchange took: when it is set, takes it and runs `read`
    // on the block under the lock. False only when the event cannot be waited on.
    template <class Read>
    bool take_left_reply(Read&& read) const {
        const DWORD waited = WaitForSingleObject(reply, 0);
        if (waited == WAIT_OBJECT_0) {
            this->read(std::forward<Read>(read));
        }
        return waited == WAIT_OBJECT_0 || waited == WAIT_TIMEOUT;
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

  private:
    // Clears a reply that an extra answer left set, then sets the request event; false
    // when the set failed. A reply set from here on answers this request.
    bool send() const {
        // A failed clear needs no report of its own: the wait on the same event fails.
        if (reply != nullptr) {
            ResetEvent(reply);
        }
        return SetEvent(request) != FALSE;
    }

    Reply failed(Reply::Status status, const char* source, const char* message, int line) const {
        Reply reply_;
        reply_.status = status;
        if (message != nullptr) {
            reply_.error = report(source, line, message);
        }
        return reply_;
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
