// A request/reply round trip between two threads as the run-time's tasks make it:
// through two auto-reset events and the lock of a shared block, beside the same round
// trip over a bare mutex and condition variables.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "win32.h"
#include "win32_control.h"

namespace {

// A request block as the run-time lays one out: the lock, then the words.
struct RequestBlock {
    // The peer's view of the block named BenchShare reaches these same bytes, and both threads
    // take this lock around every read or write of the three words below.
    CRITICAL_SECTION lock;
    // While it holds kServe the peer keeps answering; any other value, such as kStop, makes the
    // peer answer once more and then leave its loop.
    std::int32_t command;
    std::int32_t argument;
    std::int32_t result;
};

constexpr std::int32_t kServe = 1;
constexpr std::int32_t kStop = 2;

// The peer task: opens the objects by name, answers until told to stop.
void servePeer() {
    // The objects are opened by name, so they must already exist: BM_RoundTripEventsAndBlockLock
    // creates all three before it starts this thread.
    HANDLE request = OpenEvent(EVENT_ALL_ACCESS, FALSE, "BenchRequest");
    HANDLE reply = OpenEvent(EVENT_ALL_ACCESS, FALSE, "BenchReply");
    HANDLE mapping = OpenFileMapping(FILE_MAP_WRITE, FALSE, "BenchShare");
    auto* block = static_cast<RequestBlock*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    for (bool running = true; running;) {
        if (WaitForSingleObject(request, INFINITE) != WAIT_OBJECT_0) {
            break;
        }
        EnterCriticalSection(&block->lock);
        // The decision to stop is taken before the answer is written, so the stop request is still
        // answered. For example, argument 41 gives result 42.
        running = block->command == kServe;
        block->result = block->argument + 1;
        LeaveCriticalSection(&block->lock);
        // The reply is signalled only after the lock is released, so the requester's locked read
        // of result sees the new value.
        SetEvent(reply);
    }
    UnmapViewOfFile(block);
    CloseHandle(mapping);
    CloseHandle(reply);
    CloseHandle(request);
}

std::int32_t requestOnce(RequestBlock* block, HANDLE request, HANDLE reply, std::int32_t command,
                         std::int32_t argument) {
    EnterCriticalSection(&block->lock);
    block->command = command;
    block->argument = argument;
    LeaveCriticalSection(&block->lock);
    // Only one request is ever outstanding, because the caller waits on reply before it writes the
    // next command. This means the peer never finds a command overwritten before it has read it.
    SetEvent(request);
    WaitForSingleObject(reply, INFINITE);
    EnterCriticalSection(&block->lock);
    const std::int32_t result = block->result;
    LeaveCriticalSection(&block->lock);
    return result;
}

void BM_RoundTripEventsAndBlockLock(benchmark::State& state) {
    win32ctl::reset();
    HANDLE request = win32ctl::createEvent("BenchRequest");
    HANDLE reply = win32ctl::createEvent("BenchReply");
    auto* block = static_cast<RequestBlock*>(win32ctl::createBlock("BenchShare", 4096));
    std::thread peer(servePeer);
    std::int32_t argument = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(requestOnce(block, request, reply, kServe, ++argument));
    }
    // This untimed stop request lets servePeer return. Without it, join would wait forever.
    requestOnce(block, request, reply, kStop, 0);
    peer.join();
    win32ctl::reset();
}
BENCHMARK(BM_RoundTripEventsAndBlockLock)->UseRealTime();

// The same exchange with the standard library only.
struct BareChannel {
    // This mutex guards every field below, and both condition variables wait on it.
    std::mutex mutex;
    std::condition_variable requested;
    std::condition_variable replied;
    // The two flags carry each request and reply across, so a notify sent before the other side
    // waits is not lost, and a spurious wakeup finds its flag still false and waits again.
    bool requestPending = false;
    bool replyPending = false;
    std::int32_t command = 0;
    std::int32_t argument = 0;
    std::int32_t result = 0;
};

void serveBare(BareChannel* channel) {
    for (bool running = true; running;) {
        std::unique_lock<std::mutex> lock(channel->mutex);
        channel->requested.wait(lock, [&] { return channel->requestPending; });
        channel->requestPending = false;
        running = channel->command == kServe;
        channel->result = channel->argument + 1;
        channel->replyPending = true;
        // The lock is released before notifying, so the woken requester does not block at once on
        // a mutex that is still held.
        lock.unlock();
        channel->replied.notify_one();
    }
}

std::int32_t requestBare(BareChannel* channel, std::int32_t command, std::int32_t argument) {
    {
        std::lock_guard<std::mutex> lock(channel->mutex);
        channel->command = command;
        channel->argument = argument;
        channel->requestPending = true;
    }
    channel->requested.notify_one();
    std::unique_lock<std::mutex> lock(channel->mutex);
    // The predicate is tested under the lock before sleeping, so a reply already posted returns at
    // once.
    channel->replied.wait(lock, [&] { return channel->replyPending; });
    channel->replyPending = false;
    return channel->result;
}

void BM_RoundTripMutexAndConditionVariable(benchmark::State& state) {
    BareChannel channel;
    std::thread peer(serveBare, &channel);
    std::int32_t argument = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(requestBare(&channel, kServe, ++argument));
    }
    // The stop request ends serveBare's loop, which makes the join below possible.
    requestBare(&channel, kStop, 0);
    peer.join();
}
BENCHMARK(BM_RoundTripMutexAndConditionVariable)->UseRealTime();

// The block lock alone, taken and released by one thread.
void BM_CriticalSectionUncontended(benchmark::State& state) {
    // This is a single thread with no contention: it measures only the enter and leave cost that
    // each round trip pays four times on the requester's side.
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    for (auto _ : state) {
        EnterCriticalSection(&lock);
        LeaveCriticalSection(&lock);
    }
    DeleteCriticalSection(&lock);
}
BENCHMARK(BM_CriticalSectionUncontended);

// This is the standard-library counterpart of the loop above, for the same comparison.
void BM_StdMutexUncontended(benchmark::State& state) {
    std::mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        mutex.unlock();
    }
}
BENCHMARK(BM_StdMutexUncontended);

}  // namespace
