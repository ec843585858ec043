#include "core/Waits.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/Kernel.h"
#include "posix/ThreadOs.h"

namespace win32core {

namespace {

void detach(WaitBlock& block) {
    for (Waitable* object : block.objects) {
        object->waiters.remove(&block);
    }
    Kernel::instance().blockedWaits.remove(&block);
}

int indexOf(const WaitBlock& block, const Waitable& object) {
    auto it = std::find(block.objects.begin(), block.objects.end(), &object);
    return static_cast<int>(it - block.objects.begin());
}

std::string joinedNames(const std::vector<std::shared_ptr<Waitable>>& objects) {
    std::string names;
    for (const auto& object : objects) {
        if (!names.empty()) {
            names += '|';
        }
        names += object->name();
    }
    return names;
}

void traceWait(const std::string& name, DWORD result) {
    Kernel::instance().instruments.record(win32ctl::TraceKind::Wait, name, result,
                                          win32posix::currentThreadId());
}

DWORD satisfiedBy(const std::vector<std::shared_ptr<Waitable>>& objects, int index) {
    const Waitable& object = *objects[static_cast<std::size_t>(index)];
    if (object.stats() != nullptr) {
        ++object.stats()->counts.satisfied;
    }
    traceWait(object.name(), WAIT_OBJECT_0 + static_cast<DWORD>(index));
    return WAIT_OBJECT_0 + static_cast<DWORD>(index);
}

DWORD timedOut(const std::vector<std::shared_ptr<Waitable>>& objects) {
    for (const auto& object : objects) {
        if (object->stats() != nullptr) {
            ++object->stats()->counts.timeouts;
        }
    }
    traceWait(joinedNames(objects), WAIT_TIMEOUT);
    return WAIT_TIMEOUT;
}

DWORD failed(const std::vector<std::shared_ptr<Waitable>>& objects, Status reason, Status& error) {
    error = reason;
    traceWait(joinedNames(objects), WAIT_FAILED);
    return WAIT_FAILED;
}

}  // namespace

void dispatch(Waitable& object) {
    while (object.signalled() && !object.waiters.empty()) {
        WaitBlock* block = object.waiters.front();
        object.consume();
        block->satisfiedIndex = indexOf(*block, object);
        detach(*block);
        block->wake.notify_one();
    }
}

DWORD waitAny(std::unique_lock<std::mutex>& lock,
              const std::vector<std::shared_ptr<Waitable>>& objects, Deadline deadline,
              Status& error) {
    Kernel& kernel = Kernel::instance();
    for (const auto& object : objects) {
        if (object->stats() != nullptr) {
            ++object->stats()->counts.waits;
        }
    }
    for (const auto& object : objects) {
        Status injected = kOk;
        if (kernel.instruments.takeFault(win32ctl::Operation::Wait, *object, injected)) {
            return failed(objects, injected, error);
        }
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->signalled()) {
            objects[i]->consume();
            return satisfiedBy(objects, static_cast<int>(i));
        }
    }
    if (deadline.poll()) {
        return timedOut(objects);
    }

    const auto watchdogLimit = kernel.instruments.watchdogLimit();
    const bool watched = deadline.infinite() && watchdogLimit.count() > 0;
    const auto until = watched ? Deadline::Clock::now() + watchdogLimit : deadline.at();

    WaitBlock block;
    block.objects.reserve(objects.size());
    for (const auto& object : objects) {
        block.objects.push_back(object.get());
        object->waiters.push_back(&block);
    }
    kernel.blockedWaits.push_back(&block);

    while (!block.done()) {
        if (deadline.infinite() && !watched) {
            block.wake.wait(lock);
        } else if (block.wake.wait_until(lock, until) == std::cv_status::timeout) {
            break;
        }
    }
    if (block.satisfiedIndex >= 0) {
        return satisfiedBy(objects, block.satisfiedIndex);
    }
    if (block.abandoned) {
        return failed(objects, ERROR_INVALID_HANDLE, error);
    }
    detach(block);
    if (!watched) {
        return timedOut(objects);
    }

    win32ctl::WatchdogTrip trip{joinedNames(objects), win32posix::currentThreadId()};
    kernel.instruments.recordTrip(trip);
    win32ctl::WatchdogHandler handler = kernel.instruments.watchdogHandler();
    DWORD result = failed(objects, ERROR_TIMEOUT, error);
    lock.unlock();
    if (handler) {
        handler(trip);
    } else {
        std::fprintf(stderr, "win32: watchdog: thread %u still waits on %s after %lld ms\n",
                     static_cast<unsigned>(trip.threadId), trip.names.c_str(),
                     static_cast<long long>(watchdogLimit.count()));
    }
    return result;
}

void abandonBlockedWaits() {
    Kernel& kernel = Kernel::instance();
    std::list<WaitBlock*> blocked = kernel.blockedWaits;
    for (WaitBlock* block : blocked) {
        block->abandoned = true;
        detach(*block);
        block->wake.notify_one();
    }
}

}  // namespace win32core
