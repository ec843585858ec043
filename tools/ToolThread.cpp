#include "ToolThread.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace KORV {

namespace {

std::size_t pageBytes() {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

}  // namespace

ToolThread::ToolThread(std::function<void()> body) : body_(std::move(body)) {
    // The stack is the thread's own mapping, with a guard page below it, and
    // goes back to the system when the thread is waited for: the C library
    // would keep the stacks of ended threads for later ones.
    const std::size_t guard = pageBytes();
    void* const mapped = ::mmap(nullptr, guard + kStackBytes, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::system_error(errno, std::generic_category(), "cannot start a thread");
    }
    stack_ = mapped;
    stackBytes_ = guard + kStackBytes;
    int error = ::mprotect(stack_, guard, PROT_NONE) == 0 ? 0 : errno;
    pthread_attr_t attributes;
    if (error == 0) {
        error = pthread_attr_init(&attributes);
        if (error == 0) {
            error = pthread_attr_setstack(&attributes, static_cast<char*>(stack_) + guard,
                                          kStackBytes);
            if (error == 0) {
                error = pthread_create(&thread_, &attributes, &ToolThread::run, &body_);
            }
            pthread_attr_destroy(&attributes);
        }
    }
    if (error != 0) {
        ::munmap(stack_, stackBytes_);
        throw std::system_error(error, std::generic_category(), "cannot start a thread");
    }
    joinable_ = true;
}

ToolThread::~ToolThread() {
    join();
}

void ToolThread::join() {
    if (joinable_) {
        pthread_join(thread_, nullptr);
        joinable_ = false;
        ::munmap(stack_, stackBytes_);
    }
}

void* ToolThread::run(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return nullptr;
}

}  // namespace KORV
