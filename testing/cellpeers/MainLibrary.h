#pragma once

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "win32.h"

namespace cellpeers {

// libmain as the host loads it: a fresh copy of the library file is loaded for each
// instance, so every test starts with the library's state as at load time; MNmain
// runs on a thread of its own with the host window as its parameter.
class MainLibrary {
  public:
    explicit MainLibrary(const std::string& libraryPath);
    ~MainLibrary();
    MainLibrary(const MainLibrary&) = delete;
    MainLibrary& operator=(const MainLibrary&) = delete;

    void start(HWND hostWindow);
    // Waits up to `limit` for MNmain to return; true when it has.
    bool wait(std::chrono::milliseconds limit);
    bool running() const { return thread_.joinable() && !returned(); }
    // True once MNmain has returned (false before it started).
    bool returned() const;
    UINT result() const { return result_; }
    // The id of the thread MNmain ran on.
    DWORD threadId() const { return thread_id_; }
    // Joins the thread; MNmain must have returned or be about to.
    void join();

  private:
    std::string copy_;
    void* handle_ = nullptr;
    UINT (*entry_)(LPVOID) = nullptr;
    std::thread thread_;
    std::promise<void> done_;
    std::shared_future<void> finished_;
    UINT result_ = 0;
    DWORD thread_id_ = 0;
};

}  // namespace cellpeers
