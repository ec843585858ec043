// A mutex that spins briefly before it sleeps: the kernel lock is held for a few
// hundred instructions at a time, so a thread that finds it taken usually gets it
// without a trip through the scheduler.
#pragma once

#include <pthread.h>

namespace win32posix {

class AdaptiveMutex {
  public:
    AdaptiveMutex();
    ~AdaptiveMutex();
    AdaptiveMutex(const AdaptiveMutex&) = delete;
    AdaptiveMutex& operator=(const AdaptiveMutex&) = delete;

    void lock() { pthread_mutex_lock(&mutex_); }
    void unlock() { pthread_mutex_unlock(&mutex_); }

  private:
    pthread_mutex_t mutex_;
};

}  // namespace win32posix
