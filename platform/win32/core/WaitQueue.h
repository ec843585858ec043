// An intrusive queue of blocked waits: the links live in the waiting thread's wait
// block, so blocking allocates nothing under the kernel lock.
#pragma once

namespace win32core {

struct WaitBlock;

struct WaitLink {
    WaitLink* prev = nullptr;
    WaitLink* next = nullptr;
    WaitBlock* block = nullptr;

    bool linked() const { return next != nullptr; }
    void unlink() {
        if (linked()) {
            prev->next = next;
            next->prev = prev;
            prev = next = nullptr;
        }
    }
};

// Oldest first; guarded by the kernel lock.
class WaitQueue {
  public:
    WaitQueue() { head_.prev = head_.next = &head_; }
    WaitQueue(const WaitQueue&) = delete;
    WaitQueue& operator=(const WaitQueue&) = delete;

    bool empty() const { return head_.next == &head_; }
    WaitLink* front() { return empty() ? nullptr : head_.next; }
    void pushBack(WaitLink& link) {
        link.prev = head_.prev;
        link.next = &head_;
        head_.prev->next = &link;
        head_.prev = &link;
    }

  private:
    WaitLink head_;
};

}  // namespace win32core
