/*
 * Maps window handles to Window records that hold a handler and a message queue. send calls the
 * handler directly under the window's recursive sending mutex, post appends to the queue and
 * notifies, and take and pending read the queue under queueMutex. The table mutex guards only the
 * handle map, and find hands out a shared_ptr, so a window destroyed meanwhile stays alive for the
 * call in progress.
 */
#include "core/WindowTable.h"

#include "win32_sync.h"

namespace win32core {

namespace {

DWORD tickCount() {
    using namespace std::chrono;
    // Steady-clock milliseconds cut to 32 bits, so the value wraps around.
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

WindowTable& WindowTable::instance() {
    static WindowTable* table = new WindowTable();
    return *table;
}

HWND WindowTable::create(win32ctl::WindowHandler handler) {
    auto window = std::make_shared<Window>();
    window->handler = std::move(handler);
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uintptr_t value = next_;
    // Handle numbers step by 2 and are never handed out twice, because clear does not reset next_.
    next_ += 2;
    windows_[value] = std::move(window);
    return reinterpret_cast<HWND>(value);
}

bool WindowTable::destroy(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    return windows_.erase(reinterpret_cast<std::uintptr_t>(window)) > 0;
}

void WindowTable::clear() {
    // Declared before the lock, so the windows, with their handlers, are destroyed after the mutex
    // is unlocked.
    std::map<std::uintptr_t, std::shared_ptr<Window>> released;
    std::lock_guard<std::mutex> lock(mutex_);
    released.swap(windows_);
}

std::shared_ptr<WindowTable::Window> WindowTable::find(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(reinterpret_cast<std::uintptr_t>(window));
    return it == windows_.end() ? nullptr : it->second;
}

Status WindowTable::send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    std::shared_ptr<Window> window = find(handle);
    if (!window) {
        return ERROR_INVALID_WINDOW_HANDLE;
    }
    // A recursive mutex lets a handler send to its own window on the same thread, while sends from
    // other threads wait their turn.
    std::lock_guard<std::recursive_mutex> sending(window->sending);
    if (window->handler) {
        result = window->handler(handle, message, wParam, lParam);
    }
    return kOk;
}

Status WindowTable::post(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Window> window = find(handle);
    if (!window) {
        return ERROR_INVALID_WINDOW_HANDLE;
    }
    {
        std::lock_guard<std::mutex> lock(window->queueMutex);
        window->queue.push_back(MSG{handle, message, wParam, lParam, tickCount(), POINT{0, 0}});
    }
    // Notified after queueMutex is unlocked, so a woken take can lock it at once.
    window->queued.notify_all();
    return kOk;
}

Status WindowTable::take(HWND handle, MSG& message, std::chrono::milliseconds wait) {
    std::shared_ptr<Window> window = find(handle);
    if (!window) {
        return ERROR_INVALID_WINDOW_HANDLE;
    }
    std::unique_lock<std::mutex> lock(window->queueMutex);
    // The predicate handles spurious wakeups; a timeout is returned as the status WAIT_TIMEOUT,
    // with message left untouched.
    if (!window->queued.wait_for(lock, wait, [&] { return !window->queue.empty(); })) {
        return WAIT_TIMEOUT;
    }
    message = window->queue.front();
    window->queue.pop_front();
    return kOk;
}

Status WindowTable::pending(HWND handle, std::size_t& count) {
    std::shared_ptr<Window> window = find(handle);
    if (!window) {
        return ERROR_INVALID_WINDOW_HANDLE;
    }
    std::lock_guard<std::mutex> lock(window->queueMutex);
    count = window->queue.size();
    return kOk;
}

}  // namespace win32core
