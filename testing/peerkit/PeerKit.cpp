#include "PeerKit.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace peerkit {

namespace {

HANDLE open_event(const std::string& name) {
    HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str());
    if (event == nullptr) {
        throw std::invalid_argument("peerkit: no event " + name);
    }
    return event;
}

DWORD wait_ms(milliseconds wait) {
    return static_cast<DWORD>(wait.count());
}

}  // namespace

TaskThread::TaskThread(Entry entry, void* parameter)
    : thread_([this, entry, parameter] {
          result_.store(entry(parameter));
          finished_.store(true);
      }) {}

TaskThread::~TaskThread() {
    if (!waitFinished(DEFAULT_WAIT)) {
        std::fprintf(stderr, "peerkit: the task did not end; its thread cannot be joined\n");
        std::abort();
    }
    thread_.join();
}

bool TaskThread::waitFinished(milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!finished_.load()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

Requestor::Requestor(void* block, const std::string& requestEvent, const std::string& replyEvent)
    : block_(block), request_(open_event(requestEvent)), reply_(open_event(replyEvent)) {}

Requestor::~Requestor() {
    CloseHandle(request_);
    CloseHandle(reply_);
}

bool Requestor::request(const std::function<void()>& write, milliseconds wait) {
    notify(write);
    return waitReply(wait);
}

void Requestor::notify(const std::function<void()>& write) {
    {
        BlockLock lock(block_);
        if (write) {
            write();
        }
    }
    SetEvent(request_);
}

bool Requestor::waitReply(milliseconds wait) {
    return WaitForSingleObject(reply_, wait_ms(wait)) == WAIT_OBJECT_0;
}

void Requestor::read(const std::function<void()>& read) const {
    BlockLock lock(block_);
    read();
}

Responder::Responder(void* block, const std::string& requestEvent, const std::string& replyEvent,
                     std::function<void()> handler)
    : block_(block),
      request_(open_event(requestEvent)),
      reply_(open_event(replyEvent)),
      handler_(std::move(handler)),
      thread_([this] { run(); }) {}

Responder::~Responder() {
    stop_.store(true);
    thread_.join();
    CloseHandle(request_);
    CloseHandle(reply_);
}

void Responder::run() {
    while (!stop_.load()) {
        const DWORD result = WaitForSingleObject(request_, 10);
        if (result == WAIT_OBJECT_0) {
            if (handler_) {
                BlockLock lock(block_);
                handler_();
            }
            ++answered_;
            SetEvent(reply_);
        } else if (result != WAIT_TIMEOUT) {
            return;  // the layer was reset under the responder
        }
    }
}

}  // namespace peerkit
