/*
 * Sets up the pthread mutex as the adaptive kind, which spins a short while before it sleeps, and
 * destroys it with the object.
 */
#include "posix/AdaptiveMutex.h"

namespace win32posix {

AdaptiveMutex::AdaptiveMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

AdaptiveMutex::~AdaptiveMutex() {
    pthread_mutex_destroy(&mutex_);
}

}  // namespace win32posix
