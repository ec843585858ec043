#pragma once

#include <cstddef>
#include <chrono>
#include <climits>
#include <cstdint>
#include <utility>

#include "Locked.h"
#include "win32.h"

// The one request/reply protocol of the cell. A requester writes its instruction and
// arguments under the peer's block lock, sets the peer's request event, waits for the
// reply event and reads the answer word under the lock. Each block header names its
// answer word with `answer_word`.
//
// A reply is this request's only. A request whose reply writes the answer word (`ask`)
// resets the word to UNANSWERED, a value no peer writes, under the lock it writes the
// request in; a wake that finds the word as the request left it is no answer (an extra
// signal of an earlier exchange): it is dropped, reported once per exchange (a reply
// left set included), and the wait goes on within the same limit. A reply that writes nothing (the alive checks, the
// initialisations, whose status is written on failure only) cannot be told from an
// extra signal: such a request (`ask_signal`) resets the word to 0 and takes any wake.
// A reply event left set before a request is sent is taken and seen like such a wake:
// an extra answer is reported, the late signal of an instruction taken from another
// wake is dropped, and an instruction of the peer's that already took the request's
// place ends the request unsent.
//
// What a side that wakes late may find, per shared event, and how it tells two
// signals apart:
// - DBtoMN, DBReturn, LRtoMN: the answer of the request last sent; a query's and a
//   termination's status replaces UNANSWERED, and a query's entry carries the number
//   asked for, so a second signal of the same answer, or an answer of the request
//   before, is told apart. The alive check and the initialisation answer with the
//   event alone: there a second signal cannot be told from the answer.
// - ALtoMN: an answer (the result word no longer UNANSWERED, nor the NO_MORE_DATA
//   that the request itself wrote), or an instruction of the algorithm task (its
//   code in the instruction word, in place of the main task's last request), or the
//   algorithm's "finished with the point", which writes nothing. The main task reads
//   the instruction word after every wake: a code of the algorithm's own is an
//   instruction, served or kept, whatever the wake was awaited for.
//   An instruction found in the wake of an answer and answered before its own set
//   came owes that set to the next request: it comes before the algorithm can read
//   the answer, so it is that request's left set or first wake that finds the answer
//   word as the request left it.
//   An instruction that took the place of a request before the algorithm read it
//   (the result word still UNANSWERED) is served and the request sent again. A
//   "finished" that follows an instruction found in another wake, before the main task
//   answered that instruction, cannot be told from the instruction's own late set.
// - MNtoAL: a request of the main task (its code in the instruction word, the result
//   word UNANSWERED), an answer to the algorithm's instruction (the result word
//   written), or the acknowledgement of AL_ACQUIRE_* and of a data request, which
//   writes nothing. The first wake after the algorithm sent an instruction is its
//   answer, whatever the instruction word shows: a request that follows the answer
//   before the algorithm wrote its block again carries that answer in the result word.
//   An acknowledgement and the RECEIVE_DATA that follows it may be one wake: the
//   algorithm tells them apart by the instruction word alone (RECEIVE_DATA there means
//   the request came too).
// - MNSENSORtoAL: a frame of the running stream, or its end (the continuous-done flag
//   1). The main task clears it, and the flag, before the next stream is acknowledged.
// - MStoMN: an answer (the result word written; after a request that carried an
//   answer the master had not read, the wake alone), or an instruction of the master
//   (a new code in the instruction word; or, by a set after the main task answered an
//   instruction, that instruction again, word for word), kept and served next. A wake
//   that finds the main task's own request or notice still in the instruction word
//   brings nothing: a set once more, or an acknowledgement of a notice, which the
//   master need not send; it is dropped, never served. Words read without their own
//   set (an instruction read in another set's wake or before a write went over it, a
//   notice a master may acknowledge) owe that set: it comes before the master can read
//   what the main task writes next, so it is the first wake or left set that brings
//   nothing, or it was one wake with another and never comes. It is taken at the
//   latest when that instruction is answered; a set that shows the instruction again
//   after its answer is the master's next one.
// - MNtoMS: a request or an answer of the main task, or a notice (SINGLE_ACQUISITION),
//   which is not awaited: a master that reads later than the next word finds the last
//   word only.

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

// What a reply writes: the answer word, or nothing but its event.
enum class Answers { Word, Signal };

// What a wake of a request brought, as the requester sees it in the block
// (exchange_seeing): the answer, nothing (an extra signal of an earlier exchange), an
// instruction of the peer's own in place of the request, or the late signal of an
// instruction the requester already took from another wake (dropped without a report).
enum class Woke { Answered, Nothing, Replaced, Late };

// The value a request leaves in the answer word until the peer answers; no peer writes
// it.
constexpr std::int32_t UNANSWERED = INT32_MIN;

// What is reported, from the exchange's source, when an extra answer is dropped.
constexpr const char* EXTRA_ANSWER = "extra answer dropped";

// How an exchange ended.
struct Reply {
    // Replaced: an instruction of the peer's own took the request's place before the
    // peer read it (exchange_seeing); the caller serves it and asks again.
    enum class Status { Answered, Refused, SetFailed, WaitFailed, Replaced };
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

    // A request whose reply writes the answer word: resets it to UNANSWERED and runs
    // `write` on the block under the lock, sets the request event, waits (without limit)
    // for a reply that changed the word and reads the answer.
    template <class Write>
    Reply ask(Write&& write, const Failures& on, int line = __builtin_LINE()) const {
        return exchange(Answers::Word, INFINITE, write, on, line);
    }

    // The same with a bounded wait: every wake that brought no answer counts against it.
    template <class Write>
    Reply ask_within(DWORD milliseconds, Write&& write, const Failures& on,
                     int line = __builtin_LINE()) const {
        return exchange(Answers::Word, milliseconds, write, on, line);
    }

    // A request whose reply may write nothing (alive checks, initialisations): the
    // answer word is reset to 0 and the first wake is the reply.
    template <class Write>
    Reply ask_signal(Write&& write, const Failures& on, int line = __builtin_LINE()) const {
        return exchange(Answers::Signal, INFINITE, write, on, line);
    }
    template <class Write>
    Reply ask_signal_within(DWORD milliseconds, Write&& write, const Failures& on,
                            int line = __builtin_LINE()) const {
        return exchange(Answers::Signal, milliseconds, write, on, line);
    }

    // The one exchange under all of them; `answers` tells what the reply writes.
    template <class Write>
    Reply exchange(Answers answers, DWORD milliseconds, Write&& write, const Failures& on,
                   int line = __builtin_LINE()) const {
        return exchange_seeing(
            answers, milliseconds, write,
            [](const Block&, bool changed) { return changed ? Woke::Answered : Woke::Nothing; },
            on, line);
    }

    // The same, with `see(block, changed)` run under the lock after every wake (`changed`:
    // the reply changed the answer word, or it writes none); it tells what the wake
    // brought, for a peer that also sends instructions of its own over the block.
    template <class Write, class See>
    Reply exchange_seeing(Answers answers, DWORD milliseconds, Write&& write, See&& see,
                          const Failures& on, int line = __builtin_LINE()) const {
        const bool word = answers == Answers::Word;
        std::int32_t unanswered = 0;
        {
            Locked<Block> locked(block);
            answer_word(*locked) = word ? UNANSWERED : 0;
            write(*locked);
            // What the request left there (NO_MORE_DATA is a request of its own).
            unanswered = answer_word(*locked);
        }
        // A reply left set before the request goes out is seen as a wake that changed
        // nothing: an extra answer, a late signal the requester is owed, or an
        // instruction of the peer's that took the request's place.
        Woke leftSet = Woke::Nothing;
        bool reported = false;  // an extra answer is said once per exchange
        const auto seeLeft = [&] {
            Locked<Block> locked(block);
            leftSet = see(static_cast<const Block&>(*locked), false);
            return leftSet;
        };
        switch (send(on.source, line, seeLeft, &reported)) {
            case Sent::SetFailed:
                return failed(Reply::Status::SetFailed, on.source, on.set, line);
            case Sent::PollFailed:
                return failed(Reply::Status::WaitFailed, on.source, on.wait, line);
            case Sent::Left: {
                Reply taken;
                taken.answer = unanswered;
                taken.status =
                    leftSet == Woke::Replaced ? Reply::Status::Replaced : Reply::Status::Answered;
                return taken;
            }
            case Sent::Sent:
                break;
        }
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            DWORD left = milliseconds;
            if (milliseconds != INFINITE) {
                const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count();
                left = spent >= milliseconds ? 0 : milliseconds - static_cast<DWORD>(spent);
            }
            if (WaitForSingleObject(reply, left) != WAIT_OBJECT_0) {
                return failed(Reply::Status::WaitFailed, on.source, on.wait, line);
            }
            Reply answered;
            Woke woke = Woke::Nothing;
            {
                Locked<Block> locked(block);
                answered.answer = answer_word(*locked);
                woke = see(static_cast<const Block&>(*locked),
                           !word || answered.answer != unanswered);
            }
            if (woke == Woke::Answered) {
                return answered;
            }
            if (woke == Woke::Replaced) {
                answered.status = Reply::Status::Replaced;
                return answered;
            }
            // The word is as the request left it: a signal of an earlier exchange.
            if (woke == Woke::Nothing && !reported) {
                report(on.source, line, EXTRA_ANSWER);
                reported = true;
            }
        }
    }

    // A request whose reply may take as long as the work does (a host's command): waits
    // in steps of `step` milliseconds for as long as `served()` says the peer still
    // runs. A reply set before the peer ended is still taken; a peer gone without
    // replying fails the wait. Any wake is the reply (some commands write no status).
    template <class Served, class Write>
    Reply ask_while(Served&& served, DWORD step, Write&& write, const Failures& on,
                    int line = __builtin_LINE()) const {
        Reply first = ask_signal_within(step, write, Failures{on.source, on.set, nullptr}, line);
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
        switch (send(on.source, line, [] { return Woke::Nothing; })) {
            case Sent::SetFailed:
                return failed(Reply::Status::SetFailed, on.source, on.set, line);
            case Sent::PollFailed:
                return failed(Reply::Status::WaitFailed, on.source, on.wait, line);
            case Sent::Left:
            case Sent::Sent:
                break;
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
    // Left: a reply left set brought what ends the request before it went out.
    enum class Sent { Sent, SetFailed, PollFailed, Left };

    // Takes a reply left set before the request and asks `seen()` what it brought: an
    // extra answer is reported, a late signal the requester is owed is dropped, and
    // anything else ends the request unsent (Left). Then sets the request event: a
    // reply set from here on is awaited by this request. A poll that fails fails the
    // request like its wait would.
    // `reported` (when given) tells that the extra answer was said.
    template <class Seen>
    Sent send(const char* source, int line, Seen&& seen, bool* reported = nullptr) const {
        if (reply != nullptr) {
            const DWORD left = WaitForSingleObject(reply, 0);
            if (left == WAIT_OBJECT_0) {
                const Woke woke = seen();
                if (woke == Woke::Nothing) {
                    report(source, line, EXTRA_ANSWER);
                    if (reported != nullptr) {
                        *reported = true;
                    }
                } else if (woke != Woke::Late) {
                    return Sent::Left;
                }
            } else if (left != WAIT_TIMEOUT) {
                return Sent::PollFailed;
            }
        }
        return SetEvent(request) != FALSE ? Sent::Sent : Sent::SetFailed;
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
