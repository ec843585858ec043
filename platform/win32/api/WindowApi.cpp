// API surface of the window messages.
#include "core/Status.h"
#include "core/WindowTable.h"
#include "win32_window.h"

using win32core::failWith;
using win32core::kOk;
using win32core::Status;
using win32core::WindowTable;

// A failed send returns 0 with the table's status as the last error; otherwise it returns the
// result the window table produced.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    Status status = WindowTable::instance().send(window, message, wParam, lParam, result);
    return status == kOk ? result : failWith(status, LRESULT{0});
}

// Posting queues the message for takePosted to pick up. An unknown window gives FALSE with the
// status as the last error.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Status status = WindowTable::instance().post(window, message, wParam, lParam);
    return status == kOk ? TRUE : failWith(status, FALSE);
}
