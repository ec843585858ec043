#include "ToolThread.h"

#include <system_error>

namespace KORV {

ToolThread::ToolThread(std::function<void()> body) : body_(std::move(body)) {
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) {
        error = pthread_attr_setstacksize(&attributes, kStackBytes);
        if (error == 0) {
            error = pthread_create(&thread_, &attributes, &ToolThread::run, &body_);
        }
        pthread_attr_destroy(&attributes);
    }
    if (error != 0) {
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
    }
}

void* ToolThread::run(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return nullptr;
}

}  // namespace KORV
