/*
 * Loads the main library from a private temporary copy, so each instance's dlopen gets the
 * library's load-time state rather than an already loaded image. start() runs MNmain on its own
 * thread. A promise is fulfilled when MNmain returns, which lets returned() and wait() check
 * without joining. The destructor joins the thread before dlclose and then deletes the copy.
 */
#include "MainLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace cellpeers {

MainLibrary::MainLibrary(const std::string& libraryPath) {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one.
    std::string pattern =
        std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/libmain.XXXXXX";
    // mkstemp fills in XXXXXX in place and creates the file, which reserves a unique name. The
    // descriptor itself is not needed.
    const int file = ::mkstemp(&pattern[0]);
    if (file < 0) {
        throw std::runtime_error("cellpeers: cannot create " + pattern);
    }
    ::close(file);
    copy_ = pattern;
    // overwrite_existing is required because mkstemp already created the file.
    std::filesystem::copy_file(libraryPath, copy_,
                               std::filesystem::copy_options::overwrite_existing);
    handle_ = dlopen(copy_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        throw std::runtime_error(std::string("cellpeers: cannot load libmain: ") + dlerror());
    }
    entry_ = reinterpret_cast<UINT (*)(LPVOID)>(dlsym(handle_, "MNmain"));
    if (entry_ == nullptr) {
        throw std::runtime_error("cellpeers: libmain exports no MNmain");
    }
    // A shared_future can be queried again and again, including from the const returned().
    finished_ = done_.get_future().share();
}

MainLibrary::~MainLibrary() {
    // MNmain's code must stay mapped until its thread has ended.
    join();
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
    std::error_code ignored;
    std::filesystem::remove(copy_, ignored);
}

void MainLibrary::start(HWND hostWindow) {
    thread_ = std::thread([this, hostWindow] {
        thread_id_ = GetCurrentThreadId();
        // result_ is written before set_value, so anyone who sees the future ready also sees the
        // result.
        result_ = entry_(hostWindow);
        done_.set_value();
    });
}

bool MainLibrary::returned() const {
    return finished_.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
}

bool MainLibrary::wait(std::chrono::milliseconds limit) {
    if (!thread_.joinable()) {
        return true;
    }
    // On a timeout the thread stays unjoined, so wait() never blocks past `limit`.
    if (finished_.wait_for(limit) != std::future_status::ready) {
        return false;
    }
    thread_.join();
    return true;
}

void MainLibrary::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace cellpeers
