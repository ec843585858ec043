/*
 * Keeps the full name given to each thread, keyed by thread id, once the host has accepted the
 * name; one mutex guards the map, and nameOf gives an empty string for an id that has no name.
 */
#include "core/ThreadNames.h"

#include "posix/ThreadOs.h"

namespace win32core {

ThreadNames& ThreadNames::instance() {
    static ThreadNames* names = new ThreadNames();
    return *names;
}

void ThreadNames::name(DWORD threadId, const std::string& name) {
    // When the host refuses, nothing is stored, so any earlier name of that id stays.
    if (!win32posix::nameThread(threadId, name)) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    names_[threadId] = name;
}

std::string ThreadNames::nameOf(DWORD threadId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = names_.find(threadId);
    return it == names_.end() ? std::string() : it->second;
}

void ThreadNames::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    names_.clear();
}

}  // namespace win32core
