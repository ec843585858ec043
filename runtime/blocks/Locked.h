#pragma once

#include "win32.h"

// Every shared block begins with the critical section that guards the rest of it.
static_assert(sizeof(CRITICAL_SECTION) == 24, "a block reserves 24 bytes for its lock");

// A locked view of a block: holds the block's lock for its scope and gives access to
// the block. The one lock type of every block. The lock is recursive: an operation that
// holds it may call another that takes it again.
template <class Block>
class Locked {
  public:
    explicit Locked(Block* block) : block_(block) { EnterCriticalSection(&block_->lock); }
    ~Locked() { LeaveCriticalSection(&block_->lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    Block* operator->() const { return block_; }
    Block& operator*() const { return *block_; }

  private:
    Block* block_;
};
